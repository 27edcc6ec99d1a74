#!/usr/bin/env python3
"""kivo-encoder on a terminal: a real two-pass encode under a pseudo-terminal 80 columns wide.

    live_progress_test.py --program K [unittest arguments]

The live line must show the whole stage text ("Encoding video, pass 1/2"), a frames-per-second
figure and a time-left figure, and never be wider than the terminal; the summary gives the
result's size (checked against the file) and the batch's time (checked against the time the
run took). The result is decoded to check it holds every frame.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ARGS = None
COLUMNS = 80
FRAMES = 600
DEADLINE = 600  # seconds for the whole encode: a loaded 2-core machine took 210

CONFIG = (
    '<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets>'
    '<preset name="slow" suffix="_slow" on="1"><hint quality="1" compression="1" speed="1" streaming="0"/>'
    '<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="2" base_bitrate="400" max_bitrate="0"'
    ' max_width="0" max_height="0" cmd="--preset slow --slow-firstpass"/></preset>'
    '</presets></kivo_encoder>')

# The live line while a video pass runs. An 80-column terminal has no room for the whole
# source name: its middle gives way, never the stage text. Speed and time left follow once
# the pass has run for a second (both passes run at the slow settings, so they last that
# long even on a fast machine).
LIVE = re.compile(r"^\[1/1\] holid\S*\.\.\.\S*\.avi \(slow\) (Encoding video, pass [12]/2)"
                  r"(?: \| (\d+(?:\.\d)?) fps \| (\d+:\d\d) left)?")
UNITS = {"bytes": 1, "kB": 1e3, "MB": 1e6, "GB": 1e9}


def run_on_terminal(argv, deadline):
    """Runs argv with a pseudo-terminal as its output; returns (exit status, output, seconds)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, COLUMNS, 0, 0))
    started = time.monotonic()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, close_fds=True)
    os.close(slave)
    output = b""
    try:
        while True:
            left = started + deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no end within %d s; output so far:\n%r" % (deadline, output[-2000:]))
            ready, _, _ = select.select([master], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: every writer of the terminal has gone
                break
            if not chunk:
                break
            output += chunk
        status = proc.wait(timeout=max(1, started + deadline - time.monotonic()))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
    return status, output.decode("utf-8", "replace"), time.monotonic() - started


def seconds_of(text):
    value = 0
    for part in text.split(":"):
        value = value * 60 + int(part)
    return value


class LiveProgressTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kivo-live-progress-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_line_shows_stage_speed_and_time_left_and_summary_sizes(self):
        source = os.path.join(self.folder, "holiday at the seaside.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=640x360:rate=25:duration=%d" % (FRAMES // 25),
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%d" % (FRAMES // 25),
                        "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le", source], check=True)
        config = os.path.join(self.folder, "test.config.xml")
        with open(config, "w") as f:
            f.write(CONFIG)

        status, output, took = run_on_terminal([ARGS.program, config, source], DEADLINE)
        self.assertEqual(status, 0, output[-2000:])

        lines = re.split(r"[\r\n]", output)
        live = [m for m in (LIVE.match(line) for line in lines) if m]
        stages = {m.group(1) for m in live}
        self.assertEqual(stages, {"Encoding video, pass 1/2", "Encoding video, pass 2/2"},
                         "live lines seen:\n" + "\n".join(l for l in lines if l.startswith("[1/1]")))
        measured = [m for m in live if m.group(2)]
        self.assertTrue(measured, "no line with a speed and a time left")
        for m in measured:
            self.assertGreater(float(m.group(2)), 0)
            self.assertLess(seconds_of(m.group(3)), 3600)
        for line in lines:
            if line.startswith("[1/1]"):
                self.assertLessEqual(len(line), COLUMNS - 1, line)

        result = os.path.join(self.folder, "holiday at the seaside_slow.mp4")
        summary = re.search(re.escape("(slow): " + result) + r" \((\d+(?:\.\d+)?) (bytes|kB|MB|GB)\)", output)
        self.assertIsNotNone(summary, output[-1000:])
        shown = float(summary.group(1)) * UNITS[summary.group(2)]
        actual = os.path.getsize(result)
        self.assertLessEqual(abs(shown - actual), actual * 0.006, (shown, actual))  # 3 digits shown
        elapsed = re.search(r"^1 done, 0 failed in (\d+:\d\d)\r?$", output, re.M)
        self.assertIsNotNone(elapsed, output[-1000:])
        self.assertLessEqual(seconds_of(elapsed.group(1)), took + 1)
        self.assertGreaterEqual(seconds_of(elapsed.group(1)), took - 5)

        frames = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                 "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", result],
                                check=True, capture_output=True, text=True).stdout.strip()
        self.assertEqual(int(frames), FRAMES)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

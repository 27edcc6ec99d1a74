#!/usr/bin/env python3
"""Lip sync, measured with the flash-and-beep check (sync_check.py) as a player sees it.

CheckerTest holds the check itself against files one ffmpeg command makes. The other
groups run sources made per case through the tools and the console program, and want each
beep within TOLERANCE_MS of its flash. Usage (ctest passes the paths):
  sync_test.py --program K --proxy P --aac A --mux M [unittest arguments]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import sync_check  # noqa: E402
from lossless_config import LOSSLESS_CONFIG  # noqa: E402

ARGS = None
WORK = tempfile.TemporaryDirectory(prefix="kivo-sync-test-")
TOLERANCE_MS = 10.0


def work_path(name):
    return os.path.join(WORK.name, name)


class CheckerTest(unittest.TestCase):
    """The check finds every flash and beep and reports their offset, sign included."""

    def test_known_good_and_shifted_files(self):
        source = sync_check.make_source(work_path("check.avi"), ["-c:v", "ffv1", "-c:a", "pcm_s16le"])
        # (name, seconds the audio input is delayed by, expected offset in ms)
        cases = [("same.mp4", 0.0, 0.0), ("late.mp4", 0.04, 40.0), ("early.mp4", -0.06, -60.0)]
        for name, shift, expected in cases:
            with self.subTest(name):
                out = work_path(name)
                sync_check.ffmpeg("-v", "error", "-i", source, "-itsoffset", str(shift), "-i", source,
                                  "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast",
                                  "-c:a", "aac", out)
                flashes, beeps, offsets = sync_check.measure(out)
                self.assertEqual(len(flashes), 2, flashes)
                self.assertEqual(len(offsets), 2, beeps)
                for offset in offsets:
                    self.assertAlmostEqual(offset, expected, delta=2.0)


def stream_durations(path):
    """The duration of each stream as a player shows it (edit lists applied), in seconds."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=duration", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return [float(line) for line in out.split()]


def encode(source):
    """A whole task of the console program; returns the result's path."""
    config = work_path("sync.xml")
    with open(config, "w") as f:
        f.write(LOSSLESS_CONFIG)
    done = subprocess.run([ARGS.program, "encode", config, "--preset", "lossless", source],
                          capture_output=True, timeout=600)
    result = os.path.splitext(source)[0] + "_ll.mp4"
    if done.returncode != 0 or not os.path.exists(result):
        raise AssertionError("the task failed: " + done.stdout.decode(errors="replace")
                             + done.stderr.decode(errors="replace"))
    return result


class ProgramTest(unittest.TestCase):
    """Whole tasks: each beep within TOLERANCE_MS of its flash in the MP4."""

    def assert_in_sync(self, result, flashes_expected):
        flashes, beeps, offsets = sync_check.measure(result)
        self.assertEqual(len(flashes), flashes_expected, flashes)
        self.assertEqual(len(offsets), flashes_expected, beeps)
        for offset in offsets:
            self.assertLessEqual(abs(offset), TOLERANCE_MS, offsets)

    def test_aac_priming_and_padding_are_cut(self):
        # 4 s at 48 kHz is 187.5 AAC frames: the last one is half padding.
        source = sync_check.make_source(work_path("primed.avi"), ["-c:v", "ffv1", "-c:a", "pcm_s16le"],
                                        times=(1.0, 3.0), duration=4.0)
        result = encode(source)
        self.assert_in_sync(result, 2)
        video, audio = stream_durations(result)
        self.assertAlmostEqual(video, 4.0, delta=0.001)
        self.assertAlmostEqual(audio, 4.0, delta=0.001, msg="the audio is as long as the source's")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--proxy")
    parser.add_argument("--aac")
    parser.add_argument("--mux")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()

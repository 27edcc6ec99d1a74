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


def frame_count(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-count_frames",
                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return int(out)


def encode(*sources):
    """Whole tasks of the console program, one per source; returns the results' paths."""
    config = work_path("sync.xml")
    with open(config, "w") as f:
        f.write(LOSSLESS_CONFIG)
    done = subprocess.run([ARGS.program, "encode", config, "--preset", "lossless", *sources],
                          capture_output=True, timeout=900)
    results = [os.path.splitext(source)[0] + "_ll.mp4" for source in sources]
    if done.returncode != 0 or not all(os.path.exists(r) for r in results):
        raise AssertionError("a task failed: " + done.stdout.decode(errors="replace")
                             + done.stderr.decode(errors="replace"))
    return results


X264 = ["-c:v", "libx264", "-preset", "ultrafast"]
LOSSLESS = ["-c:v", "ffv1", "-c:a", "pcm_s16le"]

# name -> (container, ffmpeg output arguments, source chains, the result's audio length in s).
# The clip is 4 s of video at 25 frames per second, flashes and beeps at 1 s and 3 s; a
# stream that "starts late" has its first 0.3 s cut with its time stamps kept.
TIMING_CASES = {
    "avi_video_late": ("avi", LOSSLESS, dict(video_chain=",trim=start=0.32"), 4.0),
    "avi_audio_runs_on": ("avi", LOSSLESS, dict(audio_duration=6), 6.0),
    "mp4_audio_late": ("mp4", X264 + ["-c:a", "aac"], dict(audio_chain=",atrim=start=0.3"), 4.0),
    "mp4_video_late": ("mp4", X264 + ["-c:a", "aac"], dict(video_chain=",trim=start=0.32"), 4.0),
    "mkv_audio_late": ("mkv", X264 + ["-c:a", "aac"], dict(audio_chain=",atrim=start=0.3"), 4.0),
    # Opus carries a codec delay that Matroska stores apart from the time stamps
    "mkv_video_late_opus": ("mkv", X264 + ["-c:a", "libopus"], dict(video_chain=",trim=start=0.32"), 4.0),
    # 0.3 s of audio packets missing between the two beeps
    "mkv_audio_hole": ("mkv", LOSSLESS, dict(audio_chain=",aselect='not(between(t,2,2.3))'"), 4.0),
    "ts_clock_offset": ("ts", X264 + ["-c:a", "aac", "-output_ts_offset", "10000"],
                        dict(audio_chain=",atrim=start=0.3"), 4.0),
    # the 33-bit clock wraps 1.7 s into the clip
    "ts_clock_wraps": ("ts", X264 + ["-c:a", "aac", "-output_ts_offset", "95441"],
                       dict(audio_chain=",atrim=start=0.3"), 4.0),
}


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
        source = sync_check.make_source(work_path("primed.avi"), LOSSLESS, times=(1.0, 3.0), duration=4.0)
        (result,) = encode(source)
        self.assert_in_sync(result, 2)
        video, audio = stream_durations(result)
        self.assertAlmostEqual(video, 4.0, delta=0.001)
        self.assertAlmostEqual(audio, 4.0, delta=0.001, msg="the audio is as long as the source's")

    def test_streams_that_start_apart_or_have_holes(self):
        sources = {}
        for name, (container, output, chains, _) in TIMING_CASES.items():
            sources[name] = sync_check.make_source(work_path(f"{name}.{container}"), output, **chains)
        results = dict(zip(sources, encode(*sources.values())))
        for name, result in results.items():
            with self.subTest(name):
                self.assert_in_sync(result, 2)
                video, audio = stream_durations(result)
                self.assertAlmostEqual(video, 4.0, delta=0.001, msg="every frame, none invented")
                # Decoded AAC sources bring their own end padding (up to one frame).
                self.assertAlmostEqual(audio, TIMING_CASES[name][3], delta=0.025)

    def test_an_edit_list_that_cuts_the_start(self):
        # A cut by stream copy inside a group of pictures: the MP4 keeps the pictures before
        # the cut for decoding, and its edit list hides them.
        full = sync_check.make_source(work_path("uncut.mp4"), ["-c:v", "libx264", "-preset", "fast", "-c:a", "aac"])
        source = work_path("cut.mp4")
        sync_check.ffmpeg("-v", "error", "-ss", "0.52", "-i", full, "-c", "copy", "-f", "mp4", source)
        (result,) = encode(source)
        self.assert_in_sync(result, 2)
        self.assertEqual(frame_count(result), frame_count(source), "the hidden pictures stay hidden")

    def test_variable_frame_rates(self):
        # (name, frames kept of a 50 fps clip, the result's grid, its frame count)
        cases = [
            # a quarter left out: FFmpeg's guess (50) is within 1.5 times the average (37.5)
            ("vfr_gap", "lt(t,1.5)+gte(t,2.5)", "50/1", 200),
            # 2 fps with a burst: the average (5.4) is far below the guess, so the lowest
            # common rate; the last picture at 3.5 s is the last slot (3.5 * 23.976 -> 84)
            ("vfr_sparse", "eq(mod(n,25),0)+eq(n,50)+eq(n,150)+between(n,160,170)", "24000/1001", 85),
        ]
        sources = []
        for name, kept, _, _ in cases:
            sources.append(sync_check.make_source(work_path(name + ".mp4"), X264 + ["-c:a", "aac", "-fps_mode", "vfr"],
                                                  rate="50", video_chain=f",select='{kept}'"))
        for (name, _, grid, frames), result in zip(cases, encode(*sources)):
            with self.subTest(name):
                self.assert_in_sync(result, 2)
                out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-count_frames",
                                      "-show_entries", "stream=avg_frame_rate,nb_read_frames", "-of", "csv=p=0",
                                      result], check=True, capture_output=True, text=True).stdout.split(",")
                self.assertEqual(out[0], grid)
                self.assertEqual(int(out[1]), frames)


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

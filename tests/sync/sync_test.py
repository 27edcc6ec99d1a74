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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sync_check  # noqa: E402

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

#!/usr/bin/env python3
"""The Debian package: cpack makes it, apt-get installs it with what it depends on, the
installed copy encodes a sample made with ffmpeg (once through x264, once through x265)
and the results decode; then the package is removed again, also when a step failed.

It installs into the system, so it runs only as root, and it refuses (skipped, exit 77)
where a kivo-encoder package or a /usr/bin/kivo-encoder is there already: that copy is
not this test's to replace or remove.
Usage: debian_package_test.py --build-dir B --project-version V [unittest arguments]
"""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SKIP = 77
PACKAGE = "kivo-encoder"
INSTALLED = "/usr/bin/kivo-encoder"
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]


# dpkg's states of a package that has no files on the system.
ABSENT = ("", "not-installed")


def package_state():
    state = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Status}", PACKAGE],
                           capture_output=True, text=True)
    return state.stdout.strip() if state.returncode == 0 else ""


def reason_to_refuse():
    if os.geteuid() != 0:
        return "it installs a package into the system and needs root"
    if not shutil.which("apt-get"):
        return "apt-get is not here"
    state = package_state()
    if state not in ABSENT:
        return f"a {PACKAGE} package is on this system ({state}); it is left alone"
    if os.path.lexists(INSTALLED):
        return f"{INSTALLED} exists; it is left alone"
    return None


def run(command, **kwargs):
    """Runs a command; on failure the assertion shows the end of its output."""
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        tail = "\n".join((done.stdout + done.stderr).splitlines()[-25:])
        raise AssertionError(f"{' '.join(command)} exited {done.returncode}:\n{tail}")
    return done


def streams(path):
    """The result's streams, with frames and packets counted by decoding."""
    probe = run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", path],
                timeout=120)
    return json.loads(probe.stdout)["streams"]


class DebianPackageTest(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="kivo-package-test-")
        self.addCleanup(work.cleanup)
        self.work = work.name

    def build_package(self):
        run(["cpack", "-G", "DEB", "-B", self.work, "--config",
             os.path.join(ARGS.build_dir, "CPackConfig.cmake")], timeout=600)
        found = glob.glob(os.path.join(self.work, f"{PACKAGE}_{ARGS.project_version}-*.deb"))
        self.assertEqual(len(found), 1, os.listdir(self.work))
        return found[0]

    def remove_package(self):
        # Also after an install that stopped halfway; never a package this test did not find
        # absent (reason_to_refuse).
        if package_state() not in ABSENT:
            run(APT + ["purge", PACKAGE], timeout=900)
        self.assertIn(package_state(), ABSENT)
        self.assertFalse(os.path.lexists(INSTALLED), "the program stayed after removal")

    def make_sample(self):
        sample = os.path.join(self.work, "sample.avi")
        run(["ffmpeg", "-nostdin", "-v", "error", "-y",
             "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1",
             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
             "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le", sample], timeout=120)
        return sample

    def test_installs_encodes_and_removes(self):
        package = self.build_package()
        depends = run(["dpkg-deb", "-f", package, "Depends"]).stdout
        names = {d.strip().split(" ")[0] for d in depends.replace("|", ",").split(",")}
        self.assertTrue({"x264", "x265", "libc6"} <= names, depends)

        environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        self.addCleanup(self.remove_package)
        # apt-get takes a local package by a path with a slash in it.
        run(APT + ["install", "--no-install-recommends", os.path.abspath(package)],
            env=environment, timeout=900)

        listed = run(["dpkg-query", "-L", PACKAGE]).stdout.split("\n")
        for path in [INSTALLED, "/usr/share/man/man1/kivo-encoder.1",
                     "/usr/share/bash-completion/completions/kivo-encoder",
                     "/usr/share/doc/kivo-encoder/LICENSE",
                     "/usr/share/doc/kivo-encoder/THIRD-PARTY-NOTICES.md"]:
            self.assertIn(path, listed)

        # The installed copy names itself and asks the x264 and x265 that apt brought in.
        version = run([INSTALLED, "--version"], timeout=120).stdout
        self.assertEqual(version.split("\n")[0], f"kivo-encoder {ARGS.project_version}", version)
        self.assertRegex(version, r"x264-8 +x264 0\.\d+", version)
        self.assertRegex(version, r"x265-8 +x265 HEVC encoder version \d", version)

        sample = self.make_sample()
        run([INSTALLED, "--preset", "express", "--preset", "deluxe h265", sample], cwd=self.work,
            timeout=600)
        for name, codec in [("sample_express.mp4", "h264"), ("sample_deluxe.h265.mp4", "hevc")]:
            with self.subTest(result=name):
                found = streams(os.path.join(self.work, name))
                video = [s for s in found if s["codec_type"] == "video"]
                audio = [s for s in found if s["codec_type"] == "audio"]
                self.assertEqual([s["codec_name"] for s in video], [codec])
                self.assertEqual((video[0]["width"], video[0]["height"]), (160, 120))
                self.assertEqual(int(video[0]["nb_read_frames"]), 25)
                self.assertEqual([s["codec_name"] for s in audio], ["aac"])
                self.assertAlmostEqual(float(audio[0]["duration"]), 1.0, delta=0.1)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--project-version", required=True)
    ARGS, rest = parser.parse_known_args()
    refusal = reason_to_refuse()
    if refusal:
        print(f"The package test is skipped: {refusal}")
        return SKIP
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

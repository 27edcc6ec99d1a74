#!/usr/bin/env python3
"""`cmake --install` into a fresh prefix: exactly the program, its manual page, its bash
completion and the licence land there, where man and bash-completion look, and the
installed program runs with the configuration it carries.
Usage: install_tree_test.py --build-dir B --project-version V [unittest arguments]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None

EXPECTED = {
    "bin/kivo-encoder",
    "share/man/man1/kivo-encoder.1",
    "share/bash-completion/completions/kivo-encoder",
    "share/doc/kivo-encoder/LICENSE",
    "share/doc/kivo-encoder/THIRD-PARTY-NOTICES.md",
}


class InstallTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="kivo-install-test-")
        cls.prefix = cls.work.name
        done = subprocess.run(["cmake", "--install", ARGS.build_dir, "--prefix", cls.prefix],
                              capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{done.stdout}{done.stderr}")

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_installs_exactly_the_program_and_its_files(self):
        found = set()
        for folder, _, files in os.walk(self.prefix):
            found |= {os.path.relpath(os.path.join(folder, f), self.prefix) for f in files}
        self.assertEqual(sorted(found), sorted(EXPECTED))
        self.assertTrue(os.access(os.path.join(self.prefix, "bin/kivo-encoder"), os.X_OK))
        with open(os.path.join(self.prefix, "share/man/man1/kivo-encoder.1"), encoding="utf-8") as f:
            title = [line for line in f if line.startswith(".TH ")]
        self.assertEqual(len(title), 1)
        self.assertIn(f'"Kivo Encoder {ARGS.project_version}"', title[0])

    def test_installed_program_runs_with_its_embedded_presets(self):
        program = os.path.join(self.prefix, "bin/kivo-encoder")
        done = subprocess.run([program, "presets", "--json"], capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        listing = json.loads(done.stdout)
        self.assertEqual(listing["source"], "embedded")
        self.assertIn("normal", [p["name"] for p in listing["presets"]])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--project-version", required=True)
    ARGS, rest = parser.parse_known_args()
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

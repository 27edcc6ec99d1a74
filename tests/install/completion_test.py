#!/usr/bin/env python3
"""Bash completion for kivo-encoder, without a terminal: a plain bash sources the script,
sets COMP_WORDS and COMP_CWORD as bash does for a line, calls the completion function and
prints COMPREPLY. Preset names come from the built program.
Usage: completion_test.py --program P --script S [unittest arguments]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

from help_texts import described_options, listed_commands, top_level_options

ARGS = None

# One preset, as the configuration documents write them; NAME is filled in.
CONFIG = """<?xml version="1.0" encoding="utf-8"?>
<kivo_encoder logging="0"><presets>
<preset name="{name}" suffix="_web" on="1"><hint quality="7" compression="7" speed="10" streaming="0"/>
<audio cmd="-q 0.5"/><video tool="x264" bit_depth="8" pass_count="1" max_width="0" max_height="0"
 resize_method="" base_bitrate="1500" max_bitrate="5000" cmd="--preset fast"/></preset>
</presets></kivo_encoder>
"""


def complete(words, folder):
    """COMPREPLY for a line whose words are `words`, the last one being completed; the
    program is the built one."""
    script = (
        'source "$SCRIPT" || exit 9\n'
        'COMP_WORDS=("$PROGRAM" "$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n'
        'COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}\n'
        '_kivo_encoder "$PROGRAM" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"\n'
        'status=$?\n'
        'printf "%s\\0" "${COMPREPLY[@]}"\n'
        'exit $status\n')
    environment = dict(os.environ, SCRIPT=ARGS.script, PROGRAM=ARGS.program)
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", *words],
                          cwd=folder, env=environment, capture_output=True, timeout=60)
    if done.returncode != 0 or done.stderr:
        raise AssertionError(f"completion of {words} exited {done.returncode}: {done.stderr!r}")
    return sorted(item.decode() for item in done.stdout.split(b"\0") if item)


class CompletionTest(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="kivo-completion-test-")
        self.addCleanup(work.cleanup)
        self.folder = work.name
        for name in ["clip.avi", "Film.MKV", "notes.txt", "mine.xml"]:
            open(os.path.join(self.folder, name), "w").close()
        os.mkdir(os.path.join(self.folder, "sub dir"))

    def check(self, cases):
        for words, expected in cases:
            with self.subTest(line=" ".join(words)):
                self.assertEqual(complete(words, self.folder), sorted(expected))

    def test_commands(self):
        self.check([
            (["pr"], ["presets", "probe"]),
            (["enc"], ["encode"]),
            # A source is a first argument too: an encode without the command's name.
            (["cl"], ["clip.avi"]),
        ])

    def test_options(self):
        self.check([
            (["encode", "--no"], ["--no-log"]),
            (["--d"], ["--dry-run"]),
            (["encode", "--dry-run", "--j"], ["--jobs", "--json"]),
            (["encode", "--jo"], ["--jobs"]),
            # the number after --jobs is the user's to type
            (["encode", "--jobs", ""], []),
            (["encode", "-j", ""], []),
            (["presets", "--"], ["--help", "--json"]),
            (["probe", "--h"], ["--help"]),
            (["help", "--"], []),
        ])

    def test_preset_names(self):
        self.check([
            (["--preset", "deluxe\\ h"], ["deluxe h265"]),
            (["--preset", "'normal h"], ["normal h265"]),
            (["encode", "--log", "--preset", "n"], ["normal", "normal h265"]),
            (["--preset", "x"], []),
            # bash splits "--preset=" at the "=", or leaves it whole where "=" breaks no word
            (["--preset", "=", "ex"], ["express"]),
            (["--preset", "="], ["deluxe", "deluxe h265", "express", "lossless", "normal",
                                 "normal h265", "preview"]),
            (["--preset=pre"], ["--preset=preview"]),
        ])

    def test_preset_names_follow_the_configuration_on_the_line(self):
        # A name that JSON escapes, read back as the program wrote it.
        with open(os.path.join(self.folder, "web.xml"), "w", encoding="utf-8") as f:
            f.write(CONFIG.format(name="web &quot;1080\\p&quot; é"))
        self.check([
            (["web.xml", "--preset", "w"], ['web "1080\\p" é']),
            (["web.xml", "--preset", "n"], []),
            (["--preset", "w"], []),
        ])

    def test_offers_every_command_and_option_the_help_lists(self):
        commands = listed_commands(ARGS.program)
        self.assertGreaterEqual(len(commands), 3)
        self.assertEqual(sorted(set(commands) - set(complete([""], self.folder))), [])
        self.assertEqual(sorted(top_level_options(ARGS.program) - set(complete(["-"], self.folder))),
                         [])
        first = set(complete(["-"], self.folder))
        for command in commands:
            with self.subTest(command=command):
                # After the command, or first where its usage puts it (kivo-encoder --version).
                offered = set(complete([command, "-"], self.folder)) | first
                self.assertEqual(sorted(described_options(ARGS.program, command) - offered), [])

    def test_paths(self):
        self.check([
            (["encode", ""], ["clip.avi", "Film.MKV", "mine.xml", "sub dir"]),
            (["probe", ""], ["clip.avi", "Film.MKV", "sub dir"]),
            (["presets", ""], ["mine.xml", "sub dir"]),
            (["encode", "sub\\ "], ["sub dir"]),
            # No source there: any file, rather than nothing.
            (["encode", "no"], ["notes.txt"]),
        ])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--script", required=True)
    ARGS, rest = parser.parse_known_args()
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

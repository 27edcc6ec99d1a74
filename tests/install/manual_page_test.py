#!/usr/bin/env python3
"""The manual page against the program, so the two cannot drift apart.

Every command the program's --help lists has an entry under COMMANDS; every option a
command's --help names is documented under OPTIONS in that command's subsection, and
every option documented there is one the help names; every exit status a help text names
is listed under EXIT STATUS; and groff renders the page without a warning.
Usage: manual_page_test.py --program P --page PAGE [unittest arguments]
"""
import argparse
import re
import shutil
import subprocess
import sys
import unittest

from help_texts import described_options, help_text, listed_commands, top_level_options

ARGS = None

# Documented besides what the help texts list: "-h" is the short --help every command
# takes, "--" ends encode's options.
DOCUMENTED_EXTRAS = {"-h", "--"}


def plain(troff_line):
    """A line of the page without its escapes: fonts, zero-width marks, minus signs."""
    line = re.sub(r"\\f[BIRP]", "", troff_line)
    return line.replace("\\-", "-").replace("\\&", "").replace("\\ ", " ")


class Page:
    """The page's sections (.SH) and subsections (.SS), each with its tag lines (the line
    after each .TP) and its text."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        self.tags = {}
        self.text = {}
        section = None
        for i, line in enumerate(lines):
            if line.startswith(".SH ") or line.startswith(".SS "):
                name = line[4:].strip().strip('"')
                section = name if line.startswith(".SH ") else f"{section.split('/')[0]}/{name}"
                self.tags.setdefault(section, [])
                self.text.setdefault(section, "")
            elif section is not None:
                self.text[section] += plain(line) + "\n"
                if line == ".TP" and i + 1 < len(lines):
                    self.tags[section].append(plain(lines[i + 1]))

    def tag_words(self, section):
        return [word for tag in self.tags.get(section, []) for word in re.split(r"[\s,]+", tag)]

    def tag_options(self, section):
        return {word.split("=")[0] for word in self.tag_words(section) if word.startswith("-")}


class ManualPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.page = Page(ARGS.page)

    def test_every_command_has_an_entry(self):
        commands = listed_commands(ARGS.program)
        self.assertGreaterEqual(len(commands), 3, "the --help text lists no commands")
        documented = set(self.page.tag_words("COMMANDS"))
        for command in commands:
            with self.subTest(command=command):
                self.assertIn(command, documented)
        # The top-level help options are documented with the help command.
        for option in top_level_options(ARGS.program):
            with self.subTest(option=option):
                self.assertIn(option, documented)

    def test_options_match_each_command_help(self):
        for command in listed_commands(ARGS.program):
            with self.subTest(command=command):
                in_help = described_options(ARGS.program, command)
                self.assertTrue(in_help, f"{command} --help names no option")
                # Documented under OPTIONS, or with the command itself ("version, --version").
                in_page = self.page.tag_options(f"OPTIONS/{command}")
                in_page |= {word for tag in self.page.tags["COMMANDS"] if command in tag.split()
                            for word in re.split(r"[\s,]+", tag) if word.startswith("-")}
                self.assertEqual(sorted(in_help - in_page), [], "in the help, not in the page")
                self.assertEqual(sorted(in_page - in_help - DOCUMENTED_EXTRAS), [],
                                 "in the page, not in the help")

    def test_every_exit_status_is_listed(self):
        statuses = set()
        for arguments in [("--help",)] + [(c, "--help") for c in listed_commands(ARGS.program)]:
            text = help_text(ARGS.program, *arguments)
            tail = text.split("exit status:", 1)[1]
            statuses |= set(re.findall(r"(?<![\w.])(\d+) [a-z]", tail))
        self.assertTrue({"0", "1", "2", "3", "130"} <= statuses, statuses)
        self.assertEqual(sorted(statuses - set(self.page.tag_words("EXIT STATUS"))), [])

    def test_configuration_search_order_is_described(self):
        text = " ".join(self.page.text.get("CONFIGURATION", "").split())
        steps = [text.find(".xml"), text.find("Kivo Encoder.config.xml"),
                 text.find("default configuration that the program carries")]
        self.assertNotIn(-1, steps, text)
        self.assertEqual(steps, sorted(steps))

    @unittest.skipUnless(shutil.which("groff"), "groff is not installed (Debian's groff-base)")
    def test_renders_without_warnings(self):
        done = subprocess.run(["groff", "-man", "-ww", "-z", "-Tutf8", ARGS.page],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, ""))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--page", required=True)
    ARGS, rest = parser.parse_known_args()
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

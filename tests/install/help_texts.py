"""What the program's --help texts list, for the tests that keep the manual page and the
bash completion in step with the program."""
import re
import subprocess


def help_text(program, *arguments):
    done = subprocess.run([program, *arguments], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(arguments)} exited {done.returncode}: {done.stderr}")
    return done.stdout


def options_in(text):
    # "--preset NAME", "with --dry-run:", "-h"; not the hyphen inside "kivo-encoder".
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*|--)(?![\w-])", text))


def listed_commands(program):
    section = help_text(program, "--help").split("commands:", 1)[1]
    return re.findall(r"^  ([a-z]+) ", section, re.M)


def top_level_options(program):
    """The options of the program's own usage lines (--help)."""
    return options_in(help_text(program, "--help").split("commands:", 1)[0])


def described_options(program, command):
    """The options a command's help describes, after its usage lines."""
    return options_in(help_text(program, command, "--help").split("\n\n", 1)[1])

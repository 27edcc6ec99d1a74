#!/usr/bin/env python3
"""The description of each Windows architecture (cmake/mingw.cmake) as the tool builds take
it through scripts/win-cross.sh: meson builds with the cross file written from it for that
architecture, and the one import check lets through only files of that architecture whose
non-system DLLs lie beside them (or, for a file that travels alone, that have none). Skipped
(77) where the cross compilers or meson are missing.
Usage: cross_description_test.py --source-dir DIR [unittest arguments]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
# Each architecture's PE format as objdump names it, and its CPU family as meson names it.
ARCHS = {"i686": ("pei-i386", "x86"), "x86_64": ("pei-x86-64", "x86_64")}


def cross(arch, command, *args, cwd=None):
    """Runs `command` (bash) after win-cross.sh has selected `arch`; $1... are `args`."""
    script = f'source "$KIVO_WIN_CROSS" && cross_select "$KIVO_ARCH" && {command}'
    environment = dict(os.environ, KIVO_WIN_CROSS=os.path.join(ARGS.source_dir, "scripts", "win-cross.sh"),
                       KIVO_ARCH=arch)
    return subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "cross-test", *args], cwd=cwd,
                          env=environment, capture_output=True, text=True, timeout=300)


def must(done):
    if done.returncode != 0:
        raise AssertionError(f"exited {done.returncode}:\n{done.stdout}\n{done.stderr}")
    return done.stdout


class CrossDescriptionTest(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="kivo-cross-test-")
        self.addCleanup(work.cleanup)
        self.work = work.name

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def build_program(self, arch, folder):
        """program.exe, importing libkivo-probe.dll (left in `folder` too), for `arch`."""
        with open(os.path.join(folder, "probe.c"), "w") as f:
            f.write("__declspec(dllexport) int probe(void) { return 7; }\n")
        with open(os.path.join(folder, "program.c"), "w") as f:
            f.write("__declspec(dllimport) int probe(void);\nint main(void) { return probe(); }\n")
        must(cross(arch, '"$cross_cc" -shared -o libkivo-probe.dll probe.c && '
                   '"$cross_cc" -o program.exe program.c -L. -lkivo-probe', cwd=folder))

    def test_meson_builds_for_the_architecture_with_its_cross_file(self):
        for arch, (pe_format, cpu_family) in ARCHS.items():
            with self.subTest(arch=arch):
                source = self.folder(f"meson-{arch}")
                with open(os.path.join(source, "meson.build"), "w") as f:
                    f.write("project('probe', 'c')\nexecutable('probe', 'probe.c')\n"
                            "message('host:', host_machine.system(), host_machine.cpu_family(), host_machine.cpu(),"
                            " host_machine.endian())\n")
                with open(os.path.join(source, "probe.c"), "w") as f:
                    f.write("int main(void) { return 0; }\n")
                setup = must(cross(arch, 'write_meson_cross_file cross.txt && meson setup build --cross-file cross.txt',
                                   cwd=source))
                self.assertIn(f"Message: host: windows {cpu_family} {arch} little\n", setup)
                must(cross(arch, "ninja -C build", cwd=source))
                exe = os.path.join(source, "build", "probe.exe")
                self.assertIn(f"file format {pe_format}", must(cross(arch, '"$cross_objdump" -f "$1"', exe)))

    def test_import_check(self):
        built = {}
        for arch in ARCHS:
            built[arch] = self.folder(f"built-{arch}")
            self.build_program(arch, built[arch])
        for arch, (pe_format, _) in ARCHS.items():
            other = next(a for a in ARCHS if a != arch)
            # (options, files in the folder, files checked, passes, a line of the output)
            cases = [
                ([], ["program.exe", "libkivo-probe.dll"], ["program.exe", "libkivo-probe.dll"], True,
                 r"program\.exe: .*\blibkivo-probe\.dll\b"),
                ([], ["program.exe"], ["program.exe"], False,
                 r"program\.exe imports libkivo-probe\.dll, which does not lie beside it"),
                ([], ["program.exe", "libkivo-probe.dll"], ["program.exe", "absent.dll"], False,
                 r"missing: absent\.dll"),
                # A tool that travels alone may not lean on a DLL, even one lying beside it.
                (["--alone"], ["program.exe", "libkivo-probe.dll"], ["program.exe"], False,
                 r"program\.exe imports libkivo-probe\.dll, but it travels alone"),
            ]
            for options, present, checked, passes, says in cases:
                with self.subTest(arch=arch, options=options, present=present, checked=checked):
                    folder = self.folder(f"case-{arch}-{len(options)}-{len(present)}-{checked[-1]}")
                    for name in present:
                        shutil.copy(os.path.join(built[arch], name), folder)
                    done = cross(arch, 'check_dll_imports "$@"', *options, folder, *checked)
                    self.assertEqual(done.returncode == 0, passes, done.stdout + done.stderr)
                    self.assertRegex(done.stdout, re.compile("^" + says + "$", re.MULTILINE))
            with self.subTest(arch=arch, built_for=other):
                done = cross(arch, 'check_dll_imports "$@"', built[other], "program.exe", "libkivo-probe.dll")
                self.assertNotEqual(done.returncode, 0, done.stdout)
                self.assertIn(f"program.exe is not {pe_format}", done.stdout)

    def test_an_unknown_architecture_is_refused(self):
        done = cross("arm64", "true")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no description of the Windows architecture 'arm64'", done.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [tool for tool in ["cmake", "meson", "ninja", "i686-w64-mingw32-gcc-posix",
                                 "x86_64-w64-mingw32-gcc-posix"] if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} missing (scripts/setup installs them)")
        return 77
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

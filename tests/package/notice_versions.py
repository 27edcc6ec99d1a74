#!/usr/bin/env python3
"""THIRD-PARTY-NOTICES.md against what this build really used: each source package the build
took a file from, or built a tool from, is in the notice's table with the version used.

    notice_versions.py --notice FILE [--owned-file PATH]... [--compiler CXX --compiler-file NAME]...
                       [--tool-versions versions.txt] [--changelog debian/changelog]... [--program NAME]...

--owned-file: a file the build reads (a header, a library); the Debian package that installed
  it names the source package and version.
--compiler-file: a library the cross compiler links (-print-file-name), treated the same way.
--tool-versions: a tool cache's versions.txt (source package, version; 'recipe' is ours).
--changelog: a Debian source tree the build compiled from; its first entry is the version.
--program: a program the build runs from PATH (Linux: x264, x265), treated as --owned-file.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

# | Component | Version | Licence | `source package` Debian version |
ROW = re.compile(r'^\|(?P<component>[^|]+)\|(?P<version>[^|]+)\|(?P<licence>[^|]+)\|'
                 r'\s*`(?P<package>[^`]+)`\s+(?P<debian>\S+)\s*\|\s*$')


def without_epoch(version):
    return version.split(':', 1)[-1]


def dpkg_facts(path):
    """(source package, source version, binary version) of the package that owns path."""
    real = os.path.realpath(path)
    owner = subprocess.run(['dpkg', '-S', real], capture_output=True, text=True)
    if owner.returncode != 0:
        raise SystemExit('no Debian package owns %s (%s)' % (real, owner.stderr.strip()))
    package = owner.stdout.split(':', 1)[0].split(',')[0].strip()
    fields = subprocess.run(['dpkg-query', '-W', '-f=${source:Package} ${source:Version} ${Version}', package],
                            capture_output=True, text=True, check=True).stdout.split()
    return fields[0], without_epoch(fields[1]), without_epoch(fields[2])


def read_notice(path):
    """{source package: (upstream version, Debian version)} from the notice's table."""
    rows = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = ROW.match(line.strip())
            if m:
                rows[m.group('package')] = (m.group('version').strip(), m.group('debian'))
    return rows


def used_packages(args):
    """{source package: (Debian source version, the version the upstream number must start)}."""
    used = {}
    paths = list(args.owned_file)
    for name in args.compiler_file:
        printed = subprocess.run([args.compiler, '-print-file-name=' + name], capture_output=True, text=True,
                                 check=True).stdout.strip()
        if not os.path.isabs(printed):
            raise SystemExit('%s does not know %s' % (args.compiler, name))
        paths.append(printed)
    for path in paths:
        source, source_version, binary_version = dpkg_facts(path)
        used[source] = (source_version, binary_version, path)
    for versions in args.tool_versions:
        with open(versions) as f:
            for line in f:
                name, version = line.split()
                if name != 'recipe':
                    used[name] = (version, version, versions)
    for changelog in args.changelog:
        with open(changelog) as f:
            m = re.match(r'(\S+) \((\S+)\)', f.readline())
        used[m.group(1)] = (without_epoch(m.group(2)), without_epoch(m.group(2)), changelog)
    return used


def mismatches(notice, used):
    found = []
    for package, (source_version, binary_version, where) in sorted(used.items()):
        if package not in notice:
            found.append('%s %s (from %s) is not in the notice' % (package, source_version, where))
            continue
        upstream, debian = notice[package]
        if debian != source_version:
            found.append('%s: the notice says %s, the build used %s (from %s)' %
                         (package, debian, source_version, where))
        # The upstream number shown must be the one the package carries (binNMU and Debian
        # revisions follow it; gcc-mingw-w64's own version does not, its binaries' do).
        if not re.match(re.escape(upstream) + r'($|[^0-9.])', binary_version):
            found.append('%s: the notice shows version %s, the package is %s' % (package, upstream, binary_version))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--notice', required=True)
    parser.add_argument('--owned-file', action='append', default=[])
    parser.add_argument('--compiler')
    parser.add_argument('--compiler-file', action='append', default=[])
    parser.add_argument('--tool-versions', action='append', default=[])
    parser.add_argument('--changelog', action='append', default=[])
    parser.add_argument('--program', action='append', default=[], help='a program run from PATH, e.g. x264')
    args = parser.parse_args()
    for program in args.program:
        found = shutil.which(program)
        if not found:
            raise SystemExit('%s is not installed' % program)
        args.owned_file.append(found)

    notice = read_notice(args.notice)
    if not notice:
        raise SystemExit('no table rows in ' + args.notice)
    used = used_packages(args)
    for package, (version, _, where) in sorted(used.items()):
        print('%-16s %-28s %s' % (package, version, where))
    found = mismatches(notice, used)
    for text in found:
        print('MISMATCH: ' + text)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())

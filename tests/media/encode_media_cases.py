#!/usr/bin/env python3
"""Every case of media_cases.py encoded by the console program in one call, each result
checked against its source (frames, pictures, audio length and loudness).

    encode_media_cases.py --program K [--wine] [--work-root DIR]

--wine runs a Windows edition of the program under scripts/wine-run.

Tasks unpack their tools into a folder in the root of the source's drive, which other suites
on this machine use too; a native process's lock (flock) and a Wine one's (share modes, per
wineserver) do not see each other. So the sources lie in a drive of their own: a tmpfs
natively (where mounting is allowed), a drive letter of the Wine prefix under Wine.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'support'))
import media_cases  # noqa: E402
from lossless_config import LOSSLESS_CONFIG  # noqa: E402

WINE_RUN = os.path.join(HERE, '..', '..', 'scripts', 'wine-run')
RESULT_SUFFIX = '_ll.mp4'
# Under Wine, the work folder's drive (the GUI suites use K:).
WINE_DRIVE = 'm:'


class OwnDrive:
    """The work folder as the root of a drive: on enter, the path the program is given for it."""

    def __init__(self, work, wine):
        self.work, self.wine, self.undo = work, wine, None

    def __enter__(self):
        if self.wine:
            subprocess.run([WINE_RUN, 'cmd', '/c', 'exit'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            prefix = os.environ.get('WINEPREFIX') or os.path.join(os.environ['KIVO_WINE_BUILD_DIR'], 'wineprefix')
            link = os.path.join(prefix, 'dosdevices', WINE_DRIVE)
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(self.work, link)
            self.undo = lambda: os.remove(link)
            return WINE_DRIVE.upper() + '\\'
        mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=256m', 'tmpfs', self.work],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if mounted:
            self.undo = lambda: subprocess.run(['umount', '-l', self.work], check=True)
        else:
            print('no tmpfs of its own: the temporary folder is shared with other suites')
        return self.work + os.sep

    def __exit__(self, *exc):
        if self.undo:
            self.undo()


def encode(args, work, root, sources):
    """One call of the program for every source; root is the work folder as it names it."""
    config = os.path.join(work, 'media.xml')
    with open(config, 'w') as f:
        f.write(LOSSLESS_CONFIG)
    named = [root + os.path.relpath(path, work).replace('/', '\\' if args.wine else '/')
             for path in [config] + sources]
    command = [args.program, 'encode', named[0], '--preset', 'lossless', *named[1:]]
    if args.wine:
        command.insert(0, WINE_RUN)
    started = time.monotonic()
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=args.timeout)
    print('%d tasks in %.0f s' % (len(sources), time.monotonic() - started))
    return done.returncode, done.stdout.decode('utf-8', 'replace')


def encode_and_check(args, work):
    """The failures, as texts."""
    failures = []
    with OwnDrive(work, args.wine) as root:
        sources = media_cases.make_sources(work)
        status, output = encode(args, work, root, sources)
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            jobs = [(s, pool.submit(media_cases.check_result, s, os.path.splitext(s)[0] + RESULT_SUFFIX))
                    for s in sources]
            for source, job in jobs:
                try:
                    print(job.result())
                except (media_cases.Mismatch, subprocess.CalledProcessError) as e:
                    result = os.path.splitext(source)[0] + RESULT_SUFFIX
                    failures.append(str(e) + ('' if os.path.exists(result) else log_end(source)))
        if status != 0:
            failures.append('the program exited with %d:\n%s' % (status, output[-2000:]))
    return failures


def log_end(source):
    """The end of a task's log, where a failed task says why."""
    log = os.path.splitext(source)[0] + '_ll.log.txt'
    if not os.path.exists(log):
        return ' (no log)'
    with open(log, 'rb') as f:
        return '\n  ' + f.read().decode('utf-16-le', 'replace').strip()[-600:].replace('\n', '\n  ')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    parser.add_argument('--wine', action='store_true')
    parser.add_argument('--work-root', default=tempfile.gettempdir())
    parser.add_argument('--timeout', type=float, default=600)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='media-cases-', dir=args.work_root)
    try:
        failures = encode_and_check(args, work)
    except subprocess.TimeoutExpired as e:
        failures = ['timed out: %s' % e]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print('FAILED: ' + failure, file=sys.stderr)
    if not failures:
        print('%d media cases: passed' % len(media_cases.CASES))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

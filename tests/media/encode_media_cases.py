#!/usr/bin/env python3
"""Every case of media_cases.py encoded by the console program in one call, each result
checked against its source (frames, pictures, audio length and loudness).

    encode_media_cases.py --program K [--wine] [--work-root DIR]

--wine runs a Windows edition of the program under scripts/wine-run.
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


def win_path(path):
    """Wine's default prefix maps drive Z: to the Unix root."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def encode(args, work, sources):
    config = os.path.join(work, 'media.xml')
    with open(config, 'w') as f:
        f.write(LOSSLESS_CONFIG)
    command = [args.program, 'encode', config, '--preset', 'lossless', *sources]
    if args.wine:
        command = [WINE_RUN, args.program, 'encode', win_path(config), '--preset', 'lossless',
                   *(win_path(s) for s in sources)]
    started = time.monotonic()
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=args.timeout)
    print('%d tasks in %.0f s' % (len(sources), time.monotonic() - started))
    return done.returncode, done.stdout.decode('utf-8', 'replace')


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
    parser.add_argument('--keep', action='store_true', help='leave the sources and results for a look')
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='media-cases-', dir=args.work_root)
    try:
        sources = media_cases.make_sources(work)
        status, output = encode(args, work, sources)
        failures = []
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
    except subprocess.TimeoutExpired as e:
        failures = ['timed out: %s' % e]
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print('FAILED: ' + failure, file=sys.stderr)
    if not failures:
        print('%d media cases: passed' % len(media_cases.CASES))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

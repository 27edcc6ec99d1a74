#!/usr/bin/env python3
"""The two Windows editions' encoders side by side under Wine, on one 720p source.

    python3 bench/wintools/wintools_bench.py [--win32 build/win32] [--win64 build/win64]
                                             [--seconds 4] [--runs 1] [--no-program]

For the default presets "normal" (x264, 8 bits, two passes) and "deluxe h265" (x265, 10 bits),
each edition's console program says with --dry-run which encoder it starts with which
arguments; those encoders (the files its archive carries) then read the same raw frames
through standard input, 32-bit and 64-bit in turn, RUNS times. Prints frames per second of
each edition, pass by pass and for the whole preset, and the 64/32 ratio of the best runs.

Then, unless --no-program, the whole "deluxe h265" task through each edition's console
program, which unpacks its own archive, probes, decodes, encodes 10-bit HEVC and muxes, RUNS
times in turn: the best wall times and their ratio (the 64-bit edition's target: three times
as fast or better).

Both builds must carry the real tools (configured with KIVO_WIN_TOOLS_DIR). Everything runs
in one Wine prefix of the benchmark's own, inside its work folder.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
WINE_RUN = os.path.join(ROOT, 'scripts', 'wine-run')
PRESETS = ['normal', 'deluxe h265']
RATE = 25


def fail(message):
    print('wintools_bench: ' + message, file=sys.stderr)
    sys.exit(2)


class Edition:
    def __init__(self, bits, build):
        self.bits = bits
        self.build = os.path.abspath(build)
        self.program = os.path.join(self.build, 'cli', 'kivo-encoder.exe')
        self.tools = os.path.join(self.build, 'tests', 'wintools', 'tools')
        if not os.path.isfile(self.program):
            fail('no %s: build the win%d preset first' % (self.program, bits))
        if not os.path.isfile(os.path.join(self.tools, 'x265-10.exe')):
            fail('no real tools in %s: configure the win%d preset with KIVO_WIN_TOOLS_DIR' % (self.tools, bits))
        machine = pe_machine(os.path.join(self.tools, 'x265-10.exe'))
        if machine != {32: 0x14c, 64: 0x8664}[bits]:
            fail('%s holds tools for machine 0x%x, not %d-bit ones' % (self.tools, machine, bits))


def pe_machine(path):
    with open(path, 'rb') as f:
        head = f.read(4096)
    at = int.from_bytes(head[0x3c:0x40], 'little')
    return int.from_bytes(head[at + 4:at + 6], 'little')


def wine(args, cwd, stdin=None, capture=True):
    return subprocess.run([WINE_RUN] + args, cwd=cwd, stdin=stdin, check=False,
                          stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                          stderr=subprocess.PIPE if capture else subprocess.DEVNULL)


def encoder_launches(edition, work, source):
    """The preset's encoder launches as the edition's program plans them: [(tool, arguments)]."""
    args = [edition.program, '--dry-run', '--json']
    for name in PRESETS:
        args += ['--preset', name]
    done = wine(args + [source], cwd=work)
    if done.returncode != 0:
        fail('dry run of the %d-bit program failed:\n%s' % (edition.bits, done.stderr.decode(errors='replace')))
    plans = {}
    for entry in json.loads(done.stdout.decode()):
        if entry['error']:
            fail('%d-bit dry run, preset %s: %s' % (edition.bits, entry['preset'], entry['error']))
        plans[entry['preset']] = [(l['tool'], l['arguments']) for l in entry['launches']
                                  if l['tool'].startswith(('x264', 'x265'))]
    return plans


def local_files(arguments, stem):
    """The task's temporary-folder paths replaced by files of the benchmark's work folder."""
    arguments = re.sub(r'--stats "[^"]*"', '--stats "%s.stats"' % stem, arguments)
    return re.sub(r'-o "[^"]*"', '-o "%s.out"' % stem, arguments)


def split_arguments(line):
    """The launch line as an argument list (the program's paths hold no quotes)."""
    return [a.strip('"') for a in re.findall(r'"[^"]*"|\S+', line)]


def time_encoder(edition, work, tool, arguments, raw):
    with open(raw, 'rb') as frames:
        start = time.monotonic()
        done = wine([os.path.join(edition.tools, tool)] + split_arguments(arguments), cwd=work, stdin=frames)
        seconds = time.monotonic() - start
    if done.returncode != 0:
        fail('%d-bit %s failed (%d): %s' % (edition.bits, tool, done.returncode, done.stderr.decode(errors='replace')[-2000:]))
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--win32', default=os.path.join(ROOT, 'build', 'win32'))
    parser.add_argument('--win64', default=os.path.join(ROOT, 'build', 'win64'))
    parser.add_argument('--seconds', type=float, default=4.0, help='length of the 1280x720 source')
    parser.add_argument('--runs', type=int, default=1, help='runs of each encode; the best counts')
    parser.add_argument('--no-program', action='store_true', help='skip the whole task through the programs')
    args = parser.parse_args()
    editions = [Edition(32, args.win32), Edition(64, args.win64)]
    frames = int(round(args.seconds * RATE))

    base = os.environ.get('KIVO_BENCH_DIR') or ('/dev/shm' if os.access('/dev/shm', os.W_OK) else None)
    work = tempfile.mkdtemp(prefix='kivo-wintools-bench-', dir=base)
    try:
        # One prefix for both editions (a 64-bit one runs 32-bit programs too); drive K: is the
        # work folder, so the programs' temporary folder "K:\TEMP Kivo Encoder" lands there.
        os.environ['WINEPREFIX'] = os.path.join(work, 'prefix')
        os.environ['WINEARCH'] = 'win64'
        wine(['cmd', '/c', 'exit'], cwd=work)
        os.symlink(work, os.path.join(work, 'prefix', 'dosdevices', 'k:'))

        subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-f', 'lavfi', '-i',
                        'testsrc2=size=1280x720:rate=%d' % RATE, '-f', 'lavfi', '-i',
                        'sine=frequency=440:sample_rate=48000', '-t', str(frames / RATE), '-c:v', 'mpeg4',
                        '-q:v', '2', '-c:a', 'pcm_s16le', '-ac', '2', os.path.join(work, 'clip.avi')], check=True)
        raw = {}
        for depth, pix_fmt in ((8, 'yuv420p'), (10, 'yuv420p10le')):
            raw[depth] = os.path.join(work, 'frames%d.yuv' % depth)
            subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', os.path.join(work, 'clip.avi'), '-f', 'rawvideo',
                            '-pix_fmt', pix_fmt, raw[depth]], check=True)
        source = 'K:\\clip.avi'
        plans = {e.bits: encoder_launches(e, work, source) for e in editions}
        for name in PRESETS:
            if plans[32][name] != plans[64][name]:
                fail('the editions plan different encoder launches for "%s"' % name)

        print('source: %d frames of 1280x720 at %d/s; Wine %s; best of %d run(s)' %
              (frames, RATE, subprocess.run(['wine', '--version'], stdout=subprocess.PIPE).stdout.decode().strip(), args.runs))
        # Interleaved: each run times every preset's passes with the 32-bit and then the 64-bit encoders.
        best = {}
        for run in range(args.runs):
            for name in PRESETS:
                for e in editions:
                    for i, (tool, arguments) in enumerate(plans[e.bits][name]):
                        depth = 10 if '--input-depth 10' in arguments else 8
                        stem = 'enc%d' % e.bits
                        seconds = time_encoder(e, work, tool, local_files(arguments, stem), raw[depth])
                        key = (name, e.bits, i)
                        best[key] = min(best.get(key, seconds), seconds)

        for name in PRESETS:
            launches = plans[64][name]
            print('\npreset "%s": %s, %d pass(es)' % (name, launches[0][0], len(launches)))
            print('  arguments: %s' % launches[-1][1])
            total = {}
            for e in editions:
                times = [best[(name, e.bits, i)] for i in range(len(launches))]
                total[e.bits] = sum(times)
                passes = ', '.join('pass %d %.2f fps' % (i + 1, frames / t) for i, t in enumerate(times))
                print('  %d-bit: %s; whole %.2f fps (%.1f s)' % (e.bits, passes, frames / total[e.bits], total[e.bits]))
            print('  64/32: %.2f' % (total[32] / total[64]))

        if not args.no_program:
            print('\nwhole task "deluxe h265" through each program, from its own archive:')
            wall = {}
            for run in range(args.runs):
                for e in editions:
                    task_source = os.path.join(work, 'task%d.avi' % e.bits)
                    result = os.path.join(work, 'task%d_deluxe.h265.mp4' % e.bits)
                    shutil.copy(os.path.join(work, 'clip.avi'), task_source)
                    if os.path.exists(result):
                        os.remove(result)
                    start = time.monotonic()
                    done = wine([e.program, '--preset', 'deluxe h265', '--no-log', 'K:\\task%d.avi' % e.bits], cwd=work)
                    seconds = time.monotonic() - start
                    if done.returncode != 0 or not os.path.isfile(result) or not os.path.getsize(result):
                        fail('%d-bit program: exit %d, %s' % (e.bits, done.returncode, done.stderr.decode(errors='replace')[-2000:]))
                    wall[e.bits] = min(wall.get(e.bits, seconds), seconds)
            for e in editions:
                print('  %d-bit: %.1f s (%.2f frames/s)' % (e.bits, wall[e.bits], frames / wall[e.bits]))
            ratio = wall[32] / wall[64]
            print('  64/32: %.2f (target >= 3: %s)' % (ratio, 'met' if ratio >= 3 else 'NOT met'))
    finally:
        subprocess.run(['wineserver', '-k'], env=dict(os.environ), stderr=subprocess.DEVNULL, check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""This build's Windows download as a user gets it: the zip made by scripts/download-archives,
unpacked into a fresh Wine prefix of its own, and its console program run from there. It must
load the built-in presets (not the sample beside it), read the sample as the same presets when
given it, and encode a small source into a result that decodes to the source's frames and
audio length.

    zip_under_wine.py --build BUILD_DIR [--work-root DIR] [--timeout SECONDS]

The source lies on a drive letter mapped to a folder of its own, so the task's temporary
folder ("TEMP Kivo Encoder" at the drive's top) lands there and nowhere else.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SOURCE_DRIVE = 's:'
FRAMES, RATE, SECONDS = 50, 25, 2
PRESET, SUFFIX = 'express', '_express'
# What a user needs besides the console program run below: the window program, the sample,
# and the licences the programs' components ask to travel with them.
SHIPPED = ['Kivo Encoder.exe', 'README.txt', 'Kivo Encoder.config.sample.xml', 'LICENSE.txt',
           'THIRD-PARTY-NOTICES.txt', 'LGPL-2.1.txt']


class Prefix:
    """A Wine prefix in a folder of its own; its wineserver is ended on exit."""

    def __init__(self, folder, deadline):
        self.env = dict(os.environ, WINEPREFIX=os.path.join(folder, 'prefix'), WINEARCH='win64', WINEDEBUG='-all',
                        WINEDLLOVERRIDES='mscoree,mshtml=')
        self.env.pop('DISPLAY', None)
        self.deadline = deadline

    def left(self):
        remaining = self.deadline - time.monotonic()
        if remaining <= 0:
            raise SystemExit('out of time')
        return remaining

    def run(self, command, **kwargs):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=self.left(), **kwargs)

    def __enter__(self):
        started = time.monotonic()
        self.run(['wineboot', '-i'])
        self.run(['wineserver', '-w'])
        print('fresh prefix in %.0f s' % (time.monotonic() - started))
        return self

    def __exit__(self, *exc):
        subprocess.run(['wineserver', '-k'], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)

    def drive_c(self):
        return os.path.join(self.env['WINEPREFIX'], 'drive_c')

    def map_drive(self, letter, folder):
        os.symlink(folder, os.path.join(self.env['WINEPREFIX'], 'dosdevices', letter))


def make_zip(build, out):
    made = subprocess.run([sys.executable, os.path.join(ROOT, 'scripts', 'download-archives'), 'zip', '--build',
                           build, '--out', out], stdout=subprocess.PIPE, text=True, check=True)
    return made.stdout.strip().splitlines()[-1]


def make_source(folder):
    path = os.path.join(folder, 'clip.avi')
    subprocess.run(['ffmpeg', '-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=320x240:rate=%d' % RATE, '-f',
                    'lavfi', '-i', 'sine=frequency=440:sample_rate=48000', '-t', str(SECONDS), '-c:v', 'mpeg4',
                    '-q:v', '3', '-c:a', 'pcm_s16le', path], check=True)
    return path


def probe(path):
    out = subprocess.run(['ffprobe', '-v', 'error', '-count_frames', '-show_entries',
                          'stream=codec_type,codec_name,width,height,nb_read_frames:format=duration', '-of', 'json',
                          path], stdout=subprocess.PIPE, text=True, check=True).stdout
    return json.loads(out)


def decoded_audio_seconds(path):
    pcm = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:a:0', '-f', 's16le', '-ac', '1', '-ar',
                          '48000', '-'], stdout=subprocess.PIPE, check=True).stdout
    return len(pcm) / 2 / 48000


def presets(prefix, program, *args):
    done = prefix.run(['wine', program, 'presets', *args, '--json'])
    if done.returncode != 0:
        raise SystemExit('presets %s exited with %d: %s' % (args, done.returncode, done.stderr.decode()[-800:]))
    return json.loads(done.stdout.decode('utf-8'))


def check_result(result, failures):
    if not os.path.isfile(result):
        failures.append('no result ' + result)
        return
    streams = {s['codec_type']: s for s in probe(result)['streams']}
    video, audio = streams.get('video', {}), streams.get('audio', {})
    if video.get('codec_name') != 'h264' or int(video.get('nb_read_frames', 0)) != FRAMES:
        failures.append('video: expected %d H.264 frames, got %s' % (FRAMES, video))
    if (video.get('width'), video.get('height')) != (320, 240):
        failures.append('video size %sx%s, not 320x240' % (video.get('width'), video.get('height')))
    if audio.get('codec_name') != 'aac':
        failures.append('audio: expected AAC, got %s' % audio)
    else:
        seconds = decoded_audio_seconds(result)
        if abs(seconds - SECONDS) > 0.05:
            failures.append('audio decodes to %.3f s, not %d s' % (seconds, SECONDS))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    parser.add_argument('--work-root', default=None)
    parser.add_argument('--timeout', type=float, default=840)
    args = parser.parse_args()
    deadline = time.monotonic() + args.timeout
    failures = []
    work = tempfile.mkdtemp(prefix='zip-under-wine-', dir=args.work_root)
    try:
        download = make_zip(args.build, os.path.join(work, 'download'))
        with Prefix(work, deadline) as prefix:
            with zipfile.ZipFile(download) as z:
                z.extractall(prefix.drive_c())
                folder = z.namelist()[0].split('/')[0]
                missing = [n for n in SHIPPED if folder + '/' + n not in z.namelist()]
                if missing:
                    failures.append('the zip lacks ' + ', '.join(missing))
            program = 'C:\\%s\\kivo-encoder.exe' % folder
            sample = 'C:\\%s\\Kivo Encoder.config.sample.xml' % folder

            # Beside the program lies only the sample: the built-in presets load, and the
            # sample, given by name, holds the very same ones.
            built_in = presets(prefix, program)
            from_sample = presets(prefix, program, sample)
            if built_in.get('source') != 'embedded':
                failures.append('without arguments the presets came from %s' % built_in.get('source'))
            built_in.pop('source', None)
            from_sample.pop('source', None)
            if built_in != from_sample:
                failures.append('the sample does not hold the built-in presets:\n%s\n%s' % (built_in, from_sample))

            sources = os.path.join(work, 'sources')
            os.mkdir(sources)
            make_source(sources)
            prefix.map_drive(SOURCE_DRIVE, sources)
            started = time.monotonic()
            done = prefix.run(['wine', program, '--preset', PRESET, SOURCE_DRIVE.upper() + '\\clip.avi'])
            print('encoded in %.0f s' % (time.monotonic() - started))
            if done.returncode != 0:
                said = (done.stdout + done.stderr).decode('utf-8', 'replace')
                failures.append('encode exited with %d:\n%s' % (done.returncode, said[-1500:]))
            check_result(os.path.join(sources, 'clip' + SUFFIX + '.mp4'), failures)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print('FAILED: ' + failure)
    if not failures:
        print('%s: runs from a fresh prefix and encodes' % os.path.basename(download))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

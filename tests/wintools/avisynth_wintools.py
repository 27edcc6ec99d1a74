#!/usr/bin/env python3
"""AviSynth scripts under Wine: the Windows proxy and console program against the AviSynth.dll
of scripts/build-avisynth, installed into the prefix's system folder for its kind (32- or
64-bit, as the edition under test) as an installer would place it (never beside our tools).

    avisynth_wintools.py proxy --tools DIR --avisynth DIR ...
    avisynth_wintools.py program --program EXE --avisynth DIR ...

--avisynth names the folder printed by scripts/build-avisynth (AviSynth.dll with its runtime
DLLs, and libavisynth.so for the references). Without it the cases say
so in one line and exit with 77, which ctest counts as skipped.

The frames are compared with what Debian's x264, reading the same script through the native
AviSynth+, encodes losslessly; a script that opens an uncompressed AVI with AviSource (read by
Wine's AVIFile) with what ffmpeg decodes from that AVI.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, os.pardir, 'support'))
import wintools as wt  # noqa: E402  (Wine and proxy protocol helpers)
from lossless_config import LOSSLESS_CONFIG  # noqa: E402

SKIP = 77
check = wt.check
BARS = 'ColorBars(width=160, height=120, pixel_type="YV12").Trim(0, 11)'


def is_64_bit_dll(path):
    """True for an x86_64 DLL, from the machine field of its PE header."""
    with open(path, 'rb') as f:
        head = f.read(4096)
    at = int.from_bytes(head[0x3c:0x40], 'little')
    return int.from_bytes(head[at + 4:at + 6], 'little') == 0x8664


def prefix_system_folder(dll_64_bit):
    """The running prefix's system folder for DLLs of that kind, made first if need be."""
    build = os.environ.get('KIVO_WINE_BUILD_DIR', os.getcwd())
    prefix = os.environ.get('WINEPREFIX') or os.path.join(build, 'wineprefix')
    windows = os.path.join(prefix, 'drive_c', 'windows')
    if not os.path.isdir(windows):
        wt.run_wine('cmd', ['/c', 'exit'], timeout=300)
    # A 64-bit prefix keeps 64-bit DLLs in system32 and 32-bit ones in syswow64.
    syswow64 = os.path.join(windows, 'syswow64')
    if dll_64_bit or not os.path.isdir(syswow64):
        return os.path.join(windows, 'system32')
    return syswow64


def install_avisynth(avisynth):
    folder = prefix_system_folder(is_64_bit_dll(os.path.join(avisynth, 'AviSynth.dll')))
    dlls = sorted(name for name in os.listdir(avisynth) if name.lower().endswith('.dll'))
    for name in dlls:
        shutil.copyfile(os.path.join(avisynth, name), os.path.join(folder, name))
    print('installed %s into %s' % (', '.join(dlls), folder))


def native_env(avisynth):
    env = dict(os.environ)
    env['LD_LIBRARY_PATH'] = avisynth
    return env


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, 'w') as f:
        f.write(text + '\n')
    return path


def x264_reference(avisynth, script, work):
    """The script's frames as Debian's x264 encodes them losslessly, decoded to I420."""
    out = os.path.join(work, os.path.basename(script) + '.264')
    subprocess.run(['x264', '--quiet', '--qp', '0', '--preset', 'ultrafast', '-o', out, script], check=True,
                   env=native_env(avisynth), capture_output=True)
    return subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', out, '-pix_fmt', 'yuv420p', '-f', 'rawvideo',
                           '-'], check=True, capture_output=True).stdout


def probe(proxy, path, cwd=None):
    done = wt.run_wine(proxy, [], stdin=wt.proxy_request(wt.PROBE, path), cwd=cwd)
    check(done.returncode == 0, 'probe of %s exited with %d: %r' % (path, done.returncode, done.stderr[-400:]))
    v, a = struct.unpack_from('<II', done.stdout)
    check(len(done.stdout) == 8 + wt.VIDEO_SIZE * v + 24 * a, 'reply of %d bytes' % len(done.stdout))
    size = wt.VIDEO_SIZE
    return [done.stdout[8 + size * i:8 + size * (i + 1)] for i in range(v)], \
           [done.stdout[8 + size * v + 24 * i:32 + size * v + 24 * i] for i in range(a)]


def transfer_video(proxy, path, record, space, sub, cwd=None):
    fields = wt.VIDEO_RECORD.unpack_from(record)
    settings = wt.SETTINGS.pack(fields[2], fields[3], 8, space, sub, 0, 1, 1, 2)
    done = wt.run_wine(proxy, [], stdin=wt.proxy_request(wt.VIDEO, path, record + settings), cwd=cwd)
    check(done.returncode == 0, 'video transfer of %s exited with %d: %r' % (path, done.returncode, done.stderr[-400:]))
    wt.check_progress(path + ' video', done.stderr)
    return done.stdout


def test_proxy(args, work):
    proxy = os.path.join(args.tools, 'zizivav.exe')

    # A script of AviSynth's own sources, given as the program gives it: the bare link name,
    # the proxy started in the script's folder.
    folder = os.path.join(work, 'bars')
    os.mkdir(folder)
    write(folder, 'parts.avsi', 'function Bars() { return %s }' % BARS)
    script = write(folder, 'bars.avs', 'Import("parts.avsi")\nBars()')
    os.link(script, os.path.join(folder, '~kivo_encoder.tmp.avs'))
    videos, audios = probe(proxy, '~kivo_encoder.tmp.avs', cwd=folder)
    check((len(videos), len(audios)) == (1, 1), 'bars: %d video, %d audio streams' % (len(videos), len(audios)))
    got = wt.VIDEO_RECORD.unpack_from(videos[0])
    check(got == (1001, 30000, 160, 120, 8, wt.YCBCR, wt.S420, 0, 0, 12), 'bars: video record %r' % (got,))
    frames = transfer_video(proxy, '~kivo_encoder.tmp.avs', videos[0], wt.YCBCR, wt.S420, cwd=folder)
    check(frames == x264_reference(args.avisynth, script, work), 'bars: frames differ from what AviSynth renders')
    done = wt.run_wine(proxy, [], stdin=wt.proxy_request(wt.AUDIO, '~kivo_encoder.tmp.avs', audios[0]), cwd=folder)
    check(done.returncode == 0, 'bars: audio transfer exited with %d' % done.returncode)
    channels, rate, align, offset = wt.wav_layout(done.stdout)
    samples = wt.AUDIO_RECORD.unpack(audios[0])[7]
    check((channels, rate, align) == (2, 48000, 8) and len(done.stdout) - offset == samples * align,
          'bars: WAV of %d channels at %d Hz, %d bytes for %d samples' % (channels, rate, len(done.stdout) - offset,
                                                                        samples))
    print('bars: 12 frames as AviSynth renders them, %d audio samples' % samples)

    # AviSource: an uncompressed AVI beside the script, opened by its bare name through AVIFile.
    avi = os.path.join(folder, 'src.avi')
    wt.ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=160x120:rate=25', '-f', 'lavfi', '-i',
              'sine=frequency=440:sample_rate=48000', '-t', '0.8', '-map', '0:v', '-map', '1:a',
              '-c:v', 'rawvideo', '-pix_fmt', 'bgr24', '-c:a', 'pcm_s16le', '-ac', '2', avi)
    opened = write(folder, 'opened.avs', 'AviSource("src.avi")')
    videos, audios = probe(proxy, wt.win_path(opened), cwd=folder)
    got = wt.VIDEO_RECORD.unpack_from(videos[0])
    check(got == (1, 25, 160, 120, 8, wt.RGB, wt.S444, 0, 0, 20), 'AviSource: video record %r' % (got,))
    frames = transfer_video(proxy, wt.win_path(opened), videos[0], wt.RGB, wt.S444, cwd=folder)
    reference = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', avi, '-map', '0:v', '-pix_fmt', 'rgb24',
                                '-f', 'rawvideo', '-'], check=True, capture_output=True).stdout
    check(frames == reference, 'AviSource: frames differ from the AVI')
    check(len(audios) == 1, 'AviSource: %d audio streams' % len(audios))
    done = wt.run_wine(proxy, [], stdin=wt.proxy_request(wt.AUDIO, wt.win_path(opened), audios[0]), cwd=folder)
    pcm = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', avi, '-map', '0:a', '-f', 's16le', '-'],
                         check=True, capture_output=True).stdout
    offset = wt.wav_layout(done.stdout)[3]
    check(done.returncode == 0 and done.stdout[offset:] == pcm, 'AviSource: the samples differ from the AVI')
    print('AviSource: 20 RGB frames and %d samples as the AVI holds them' % (len(pcm) // 4))

    # AviSynth's own message for a failing script; without the DLL, the name looked for.
    failing = write(folder, 'failing.avs', 'BlankClip()\nFoo()')
    done = wt.run_wine(proxy, [], stdin=wt.proxy_request(wt.PROBE, wt.win_path(failing)), cwd=folder)
    check(done.returncode != 0 and done.stdout == b'' and b"There is no function named 'Foo'" in done.stderr
          and b'line 2' in done.stderr, 'failing script: exit %d, %r' % (done.returncode, done.stderr[-300:]))
    env = dict(os.environ, WINEDLLOVERRIDES='mscoree,mshtml,avisynth=')
    done = subprocess.run([wt.WINE_RUN, proxy], input=wt.proxy_request(wt.PROBE, wt.win_path(script)),
                          capture_output=True, env=env, timeout=300)
    check(done.returncode != 0 and b'avisynth.dll' in done.stderr,
          'without AviSynth: exit %d, %r' % (done.returncode, done.stderr[-300:]))
    print('failing script and missing AviSynth: clear messages')


def test_program(args, work):
    script = write(work, 'clip.avs', BARS)
    config = write(work, 'avisynth.xml', LOSSLESS_CONFIG)
    done = wt.run_wine(args.program, ['encode', wt.win_path(config), '--preset', 'lossless', wt.win_path(script)],
                       timeout=600)
    check(done.returncode == 0, 'the program failed (%d):\n%s' % (done.returncode,
                                                                  done.stderr.decode('utf-8', 'replace')[-800:]))
    result = os.path.join(work, 'clip_ll.mp4')
    video, audio = wt.ffprobe_streams(result, count_frames=True)['streams']
    got = (video['codec_name'], video['width'], video['height'], int(video['nb_read_frames']), audio['codec_name'])
    check(got == ('h264', 160, 120, 12, 'aac'), 'clip_ll.mp4: %r' % (got,))
    decoded = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', result, '-map', '0:v', '-pix_fmt', 'yuv420p',
                              '-f', 'rawvideo', '-'], check=True, capture_output=True).stdout
    check(decoded == x264_reference(args.avisynth, script, work), 'clip_ll.mp4: frames differ from AviSynth\'s')
    print('clip_ll.mp4: 12 frames as AviSynth renders them, AAC')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('case', choices=['proxy', 'program'])
    parser.add_argument('--tools')
    parser.add_argument('--program')
    parser.add_argument('--avisynth', default='')
    parser.add_argument('--work-root', default=os.getcwd())
    args, _ = parser.parse_known_args()
    if not args.avisynth or not os.path.isfile(os.path.join(args.avisynth, 'AviSynth.dll')):
        print('AviSynth+ is not built here (scripts/build-avisynth): the script tests under Wine are skipped')
        return SKIP
    work = tempfile.mkdtemp(prefix='avisynth-%s-' % args.case, dir=args.work_root)
    try:
        install_avisynth(args.avisynth)
        {'proxy': test_proxy, 'program': test_program}[args.case](args, work)
    except (wt.Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        print('FAILED: %s' % e, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('avisynth %s: passed' % args.case)
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""AVIs of the codecs the Windows proxy used to refuse, probed and transferred by zizivav.exe
under Wine: video decoders (Cinepak, MPEG-2, MS-MPEG-4 v3, Ut Video, WMV2) and audio ones
(Microsoft and IMA ADPCM, MPEG audio layer II, A-law, WMA v2) of FFmpeg's RIFF tables.

    avi_codecs.py --tools DIR [--work-root DIR]

Each source is made here with Debian's ffmpeg and checked as wintools.py checks its sources:
the stream records against ffprobe, the frames against what ffmpeg decodes (exactly, where the
picture needs no conversion), the audio's sample count and WAV layout.
"""
import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import wintools as wt  # noqa: E402

RGB, YCBCR, S444, S422, S420 = wt.RGB, wt.YCBCR, wt.S444, wt.S422, wt.S420
INT, FLOAT = wt.INT, wt.FLOAT

# name, rate, size, ffmpeg options, expected video (bits, colour space, subsampling, fps
# num, fps den, width, height), expected audio (rate, channels, kind, bits) per stream, and
# for the DCT decoders the rounding difference allowed against ffmpeg's decode on Linux.
AVI_CODECS = [
    ('cinepak_adpcm_ms', '25', '160x120',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'cinepak', '-c:a', 'adpcm_ms', '-ac', '2', '-ar', '22050'],
     (8, RGB, S444, 25, 1, 160, 120), [(22050, 2, INT, 16)]),
    ('mpeg2_mp2', '25', '320x240',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'mpeg2video', '-q:v', '4', '-c:a', 'mp2', '-ac', '2', '-ar', '48000'],
     (8, YCBCR, S420, 25, 1, 320, 240), [(48000, 2, INT, 16)], 1),
    ('msmpeg4v3_adpcm_ima', '30000/1001', '320x240',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'msmpeg4', '-q:v', '4', '-c:a', 'adpcm_ima_wav', '-ac', '1',
      '-ar', '44100'],
     (8, YCBCR, S420, 30000, 1001, 320, 240), [(44100, 1, INT, 16)], 1),
    ('utvideo_alaw', '24', '320x240',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'utvideo', '-pix_fmt', 'yuv422p', '-c:a', 'pcm_alaw', '-ac', '1',
      '-ar', '8000'],
     (8, YCBCR, S422, 24, 1, 320, 240), [(8000, 1, INT, 16)]),
    ('wmv2_wmav2', '25', '320x240',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'wmv2', '-q:v', '4', '-c:a', 'wmav2', '-ac', '2', '-ar', '44100'],
     (8, YCBCR, S420, 25, 1, 320, 240), [(44100, 2, FLOAT, 32)], 1),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--tools', required=True)
    parser.add_argument('--proxy', help='another proxy to check, e.g. the Linux one')
    parser.add_argument('--work-root', default=os.getcwd())
    args, _ = parser.parse_known_args()
    proxy = args.proxy or os.path.join(args.tools, 'zizivav.exe')
    work = tempfile.mkdtemp(prefix='avi-codecs-', dir=args.work_root)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            jobs = [pool.submit(wt.check_proxy_source, proxy, work, *spec) for spec in AVI_CODECS]
            for job in jobs:
                print(job.result())
    except (wt.Failure, wt.subprocess.CalledProcessError, wt.subprocess.TimeoutExpired) as e:
        print('FAILED: %s' % e, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('avi codecs: passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())

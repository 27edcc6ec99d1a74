#!/usr/bin/env python3
"""The real Windows tools under Wine, checked from the Linux side with ffmpeg/ffprobe.

    wintools.py encoders --tools DIR ...   each encoder answers and writes the right profile
    wintools.py proxy --tools DIR ...      the proxy's probe and transfers on generated AVIs
    wintools.py chain --tools DIR --chain EXE ...
                                           proxy -> encoder -> AAC -> MP4 through ChildProcess
    wintools.py program --tools DIR --program EXE ...
                                           the console program encodes with its own archive
    wintools.py version --tools DIR --program EXE --edition N --project-version V
                                           its --version names the edition and what the
                                           carried tools say of themselves

--tools names a folder that holds the eleven tool files side by side, as a task's
temporary folder does. Sources are generated here with the ffmpeg command-line tool.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, '..', '..', 'scripts', 'wine-run')


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def win_path(path):
    """Wine's default prefix maps drive Z: to the Unix root."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def run_wine(exe, args, stdin=None, timeout=300, cwd=None):
    """Runs a Windows program; stdin may be bytes or an open file. Returns CompletedProcess."""
    kwargs = {'stdout': subprocess.PIPE, 'stderr': subprocess.PIPE, 'timeout': timeout, 'cwd': cwd}
    if isinstance(stdin, (bytes, bytearray)):
        kwargs['input'] = bytes(stdin)
    elif stdin is not None:
        kwargs['stdin'] = stdin
    else:
        kwargs['stdin'] = subprocess.DEVNULL
    return subprocess.run([WINE_RUN, exe] + list(args), **kwargs)


def ffmpeg(*args):
    subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-y'] + list(args), check=True)


def ffprobe_streams(path, count_frames=False):
    cmd = ['ffprobe', '-v', 'error', '-of', 'json', '-show_streams', '-show_format']
    if count_frames:
        cmd.append('-count_frames')
    out = subprocess.run(cmd + [path], check=True, stdout=subprocess.PIPE).stdout
    return json.loads(out)


def raw_frames(size, rate, frames, pix_fmt):
    """Test-pattern frames as raw bytes, as the proxy would deliver them."""
    return subprocess.run(
        ['ffmpeg', '-v', 'error', '-nostdin', '-f', 'lavfi', '-i', 'testsrc2=size=%s:rate=%s' % (size, rate),
         '-frames:v', str(frames), '-pix_fmt', pix_fmt, '-f', 'rawvideo', '-'],
        check=True, stdout=subprocess.PIPE).stdout


# ---------------------------------------------------------------------------------------
# Encoders

ENCODERS = [
    # file, version text, input depth, raw pixel format, expected profile, expected pix_fmt, suffix
    ('x264-8.exe', b'x264 0.164', 8, 'yuv420p', 'High', 'yuv420p', '.264'),
    ('x264-10.exe', b'x264 0.164', 10, 'yuv420p10le', 'High 10', 'yuv420p10le', '.264'),
    ('x265-8.exe', b'HEVC encoder version 3.5', 8, 'yuv420p', 'Main', 'yuv420p', '.265'),
    ('x265-10.exe', b'HEVC encoder version 3.5', 10, 'yuv420p10le', 'Main 10', 'yuv420p10le', '.265'),
]


def test_encoders(args, work):
    frames = 12
    for name, version, depth, raw_fmt, profile, pix_fmt, suffix in ENCODERS:
        exe = os.path.join(args.tools, name)
        answer = run_wine(exe, ['--version'], timeout=120)
        text = answer.stdout + answer.stderr
        check(answer.returncode == 0, '%s --version exited with %d' % (name, answer.returncode))
        check(version in text, '%s --version says %r' % (name, text[:300]))

        out = os.path.join(work, name + suffix)
        data = raw_frames('320x240', 25, frames, raw_fmt)
        encoder_args = ['--fps', '25/1', '--input-res', '320x240', '--input-depth', str(depth),
                        '--input-csp', 'i420', '--preset', 'superfast', '-o', win_path(out), '-']
        if name.startswith('x264'):
            encoder_args[0:0] = ['--quiet']
        done = run_wine(exe, encoder_args, stdin=data)
        check(done.returncode == 0, '%s failed (%d): %s' % (name, done.returncode, done.stderr[-600:]))
        info = ffprobe_streams(out, count_frames=True)['streams'][0]
        check(info.get('profile') == profile, '%s wrote profile %r, not %r' % (name, info.get('profile'), profile))
        check(info.get('pix_fmt') == pix_fmt, '%s wrote %r, not %r' % (name, info.get('pix_fmt'), pix_fmt))
        check((info['width'], info['height']) == (320, 240), '%s wrote %dx%d' % (name, info['width'], info['height']))
        check(int(info['nb_read_frames']) == frames,
              '%s wrote %s frames, not %d' % (name, info['nb_read_frames'], frames))
        print('%s: %s, %s, %d frames' % (name, profile, pix_fmt, frames))


# ---------------------------------------------------------------------------------------
# Media proxy

PROBE, AUDIO, VIDEO = 0, 1, 2
VIDEO_RECORD = struct.Struct('<IIIIBBBBIQ')  # the head of the record; the rest describes the pictures
VIDEO_SIZE = 80
AUDIO_RECORD = struct.Struct('<IIBBBBIQ')
SETTINGS = struct.Struct('<IIBBBBBBBx')
RGB, YCBCR = 0, 1
S444, S422, S420 = 0, 1, 2
INT, FLOAT = 1, 2

# name, ffmpeg options after the inputs, expected video (bits, colour space, subsampling,
# fps num, fps den, width, height), expected audio (rate, channels, kind, bits) per stream.
PROXY_SOURCES = [
    ('raw_i420', '30000/1001', '320x240',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'rawvideo', '-pix_fmt', 'yuv420p',
      '-c:a', 'pcm_s16le', '-ac', '2', '-ar', '48000'],
     (8, YCBCR, S420, 30000, 1001, 320, 240), [(48000, 2, INT, 16)]),
    ('mjpeg_422_two_audio', '25', '320x240',
     ['-map', '0:v', '-map', '1:a', '-map', '1:a', '-c:v', 'mjpeg', '-pix_fmt', 'yuvj422p', '-q:v', '4',
      '-c:a:0', 'pcm_f32le', '-ac:a:0', '1', '-ar:a:0', '44100', '-c:a:1', 'ac3', '-ac:a:1', '2', '-ar:a:1', '48000'],
     (8, YCBCR, S422, 25, 1, 320, 240), [(44100, 1, FLOAT, 32), (48000, 2, FLOAT, 32)]),
    ('ffv1_rgb_odd', '24', '321x241',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'ffv1', '-pix_fmt', 'bgr0', '-c:a', 'libmp3lame', '-ac', '2', '-ar', '44100'],
     (8, RGB, S444, 24, 1, 321, 241), [(44100, 2, FLOAT, 32)]),
    ('ffv1_422_10bit', '25', '320x240',
     ['-map', '0:v', '-c:v', 'ffv1', '-pix_fmt', 'yuv422p10le'],
     (16, YCBCR, S422, 25, 1, 320, 240), []),
    ('h264_bframes_aac', '25', '320x240',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'libx264', '-preset', 'ultrafast', '-bf', '2', '-pix_fmt', 'yuv420p',
      '-c:a', 'aac', '-ac', '2', '-ar', '48000'],
     (8, YCBCR, S420, 25, 1, 320, 240), [(48000, 2, FLOAT, 32)]),
]

# Lossy audio decoders may pad or trim a frame's worth of samples at either end.
LOSSY_SLACK = 2048


def make_source(work, name, rate, size, options, seconds=1.2):
    path = os.path.join(work, name + '.avi')
    # testsrc, not testsrc2: the latter rounds odd sizes down.
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=%s:rate=%s' % (size, rate),
           '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000',
           '-t', str(seconds), *options, path)
    return path


def proxy_request(kind, path, payload=b''):
    units = path.encode('utf-16-le')
    return struct.pack('<BI', kind, len(units) // 2) + units + struct.pack('<I', len(payload)) + payload


def run_tool(exe, args, stdin=None, timeout=300):
    """Windows programs under Wine, native ones directly (to check these tests against the
    Linux proxy with the same expectations)."""
    if exe.endswith('.exe'):
        return run_wine(exe, args, stdin=stdin, timeout=timeout)
    return subprocess.run([exe] + list(args), input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)


def source_path_for(exe, path):
    return win_path(path) if exe.endswith('.exe') else path


def progress_of(stderr):
    """The 0xFF-marked percentages in order, and the log text without them."""
    values, text, i = [], bytearray(), 0
    while i < len(stderr):
        if stderr[i] == 0xFF and i + 1 < len(stderr):
            values.append(stderr[i + 1])
            i += 2
        else:
            text.append(stderr[i])
            i += 1
    return values, bytes(text)


def check_progress(what, stderr):
    values, _ = progress_of(stderr)
    check(values, '%s: no progress markers' % what)
    check(all(v <= 100 for v in values) and values == sorted(values),
          '%s: progress runs %r' % (what, values))
    check(values[-1] == 100, '%s: progress ends at %d' % (what, values[-1]))


def decoded_sample_count(path, index):
    pcm = subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-i', path, '-map', '0:%d' % index,
                          '-ac', '1', '-f', 'f32le', '-'], check=True, stdout=subprocess.PIPE).stdout
    return len(pcm) // 4


def wav_layout(data):
    """(channels, rate, block align, data offset) of a WAV stream with unknown lengths."""
    check(data[:4] == b'RIFF' and data[8:12] == b'WAVE', 'the audio transfer is not WAV: %r' % data[:16])
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack_from('<I', data, pos + 4)[0]
        if chunk == b'fmt ':
            fmt = struct.unpack_from('<HHIIH', data, pos + 8)
        elif chunk == b'data':
            check(fmt is not None, 'WAV data before its format')
            return fmt[1], fmt[2], fmt[4], pos + 8
        pos += 8 + size + (size & 1)
    raise Failure('no data chunk in the WAV stream')


def check_proxy_source(proxy, work, name, rate, size, options, video, audio, tolerance=0):
    """tolerance: the largest difference allowed between a transferred sample and FFmpeg's own
    decode on Linux (DCT decoders may round differently in 32-bit and 64-bit x86 code)."""
    path = make_source(work, name, rate, size, options)
    probe_info = ffprobe_streams(path, count_frames=True)
    src = source_path_for(proxy, path)

    done = run_tool(proxy, [], stdin=proxy_request(PROBE, src))
    check(done.returncode == 0, '%s: probe exited with %d: %s' % (name, done.returncode, done.stderr[-400:]))
    reply = done.stdout
    check(len(reply) >= 8, '%s: probe reply of %d bytes' % (name, len(reply)))
    v_count, a_count = struct.unpack_from('<II', reply)
    check((v_count, a_count) == (1, len(audio)), '%s: probe found %d video, %d audio streams'
          % (name, v_count, a_count))
    check(len(reply) == 8 + VIDEO_SIZE * v_count + 24 * a_count, '%s: reply of %d bytes' % (name, len(reply)))
    v_raw = reply[8:8 + VIDEO_SIZE]
    (fden, fnum, width, height, bits, space, sub, _, number, frames) = VIDEO_RECORD.unpack_from(v_raw)
    bits_e, space_e, sub_e, fnum_e, fden_e, w_e, h_e = video
    # A repeated picture is an empty AVI chunk: the frame count is the header's length
    # (right in files FFmpeg writes), which may exceed the pictures stored.
    stream0 = probe_info['streams'][0]
    frames_e = int(stream0['nb_frames'])
    stored = int(stream0['nb_read_frames'])
    got = (bits, space, sub, fnum, fden, width, height, number, frames)
    want = (bits_e, space_e, sub_e, fnum_e, fden_e, w_e, h_e, 0, frames_e)
    check(got == want, '%s: video record %r, expected %r' % (name, got, want))

    # Same size, same format: the frames must come out exactly as FFmpeg decodes them.
    out_depth = 10 if bits == 16 else 8
    settings = SETTINGS.pack(width, height, out_depth, space, sub, 0, 0, 0, 2)
    done = run_tool(proxy, [], stdin=proxy_request(VIDEO, src, v_raw + settings))
    check(done.returncode == 0, '%s: video transfer exited with %d: %s'
          % (name, done.returncode, done.stderr[-400:]))
    check_progress(name + ' video', done.stderr)
    sample_bytes = 2 if out_depth == 10 else 1
    planes = {S444: 3, S422: 2, S420: 1.5}[sub]
    frame_bytes = int(width * height * planes) * sample_bytes
    check(len(done.stdout) == frames * frame_bytes,
          '%s: video transfer gave %d bytes for %d frames of %d' % (name, len(done.stdout), frames, frame_bytes))
    compared = space == YCBCR and stored == frames and 'mjpeg' not in name
    if compared:
        # Same size and format from a source without repeats: exactly FFmpeg's pictures.
        pix_fmt = {S420: 'yuv420p', S422: 'yuv422p', S444: 'yuv444p'}[sub]
        pix_fmt += '10le' if out_depth == 10 else ''
        reference = subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-i', path, '-map', '0:v',
                                    '-vsync', 'passthrough', '-pix_fmt', pix_fmt, '-f', 'rawvideo', '-'],
                                   check=True, stdout=subprocess.PIPE).stdout
        same = done.stdout == reference or (
            tolerance > 0 and len(done.stdout) == len(reference) and
            max(abs(a - b) for a, b in zip(done.stdout, reference)) <= tolerance)
        check(same, '%s: transferred frames differ from the decoded source' % name)

    # Scaled down to 4:2:0, 8 bits: only the byte count is certain.
    settings = SETTINGS.pack(160, 120, 8, YCBCR, S420, 1, 0, 0, 5)
    if space == YCBCR:
        done = run_tool(proxy, [], stdin=proxy_request(VIDEO, src, v_raw + settings))
        check(done.returncode == 0 and len(done.stdout) == frames * 160 * 120 * 3 // 2,
              '%s: scaled transfer exited %d with %d bytes' % (name, done.returncode, len(done.stdout)))

    for k, (rate_e, channels_e, kind_e, bits_e) in enumerate(audio):
        a_raw = reply[8 + VIDEO_SIZE + 24 * k:8 + VIDEO_SIZE + 24 * (k + 1)]
        (rate_a, _, channels, kind, a_bits, _, number, samples) = AUDIO_RECORD.unpack(a_raw)
        got = (rate_a, channels, kind, a_bits, number)
        want = (rate_e, channels_e, kind_e, bits_e, k + 1)
        check(got == want, '%s: audio record %d is %r, expected %r' % (name, k, got, want))
        expected_samples = decoded_sample_count(path, k + 1)
        slack = 0 if 'pcm' in probe_info['streams'][k + 1]['codec_name'] else LOSSY_SLACK
        check(abs(samples - expected_samples) <= slack,
              '%s: audio %d has %d samples, FFmpeg decodes %d' % (name, k, samples, expected_samples))

        done = run_tool(proxy, [], stdin=proxy_request(AUDIO, src, a_raw))
        check(done.returncode == 0, '%s: audio transfer %d exited with %d: %s'
              % (name, k, done.returncode, done.stderr[-400:]))
        check_progress('%s audio %d' % (name, k), done.stderr)
        channels_w, rate_w, align, offset = wav_layout(done.stdout)
        check((channels_w, rate_w, align) == (channels, rate_a, channels * a_bits // 8),
              '%s: WAV says %d channels at %d Hz, block %d' % (name, channels_w, rate_w, align))
        check(len(done.stdout) - offset == samples * align,
              '%s: audio %d transferred %d bytes for %d samples' % (name, k, len(done.stdout) - offset, samples))
    return ('%s: %d frames%s, %d audio streams: probe and transfers as expected'
            % (name, frames, ' (pictures compared)' if compared else '', len(audio)))


def test_proxy(args, work):
    proxy = args.proxy or os.path.join(args.tools, 'zizivav.exe')
    # Wine takes a while to start each program: the sources are checked side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        jobs = [pool.submit(check_proxy_source, proxy, work, *spec) for spec in PROXY_SOURCES]
        for job in jobs:
            print(job.result())

    # The encoder dies half-way: the proxy notices on its next write and ends, nonzero.
    path = make_source(work, 'reader_gone', '25', '640x480', ['-map', '0:v', '-c:v', 'rawvideo', '-pix_fmt', 'yuv420p'],
                       seconds=4)
    src = source_path_for(proxy, path)
    v_raw = run_tool(proxy, [], stdin=proxy_request(PROBE, src)).stdout[8:8 + VIDEO_SIZE]
    check(len(v_raw) == VIDEO_SIZE, 'reader_gone: no video record')
    command = [WINE_RUN, proxy] if proxy.endswith('.exe') else [proxy]
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        child.stdin.write(proxy_request(VIDEO, src, v_raw + SETTINGS.pack(640, 480, 8, YCBCR, S420, 0, 0, 0, 2)))
        child.stdin.flush()
        got = len(child.stdout.read(100000))
        child.stdout.close()
        code = child.wait(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    check(got == 100000 and code != 0, 'reader_gone: the proxy exited with %d after its reader left' % code)
    print('reader_gone: the proxy stopped with exit code %d' % code)

    # A missing source: a clear nonzero exit, nothing on standard output.
    done = run_tool(proxy, [], stdin=proxy_request(PROBE, source_path_for(proxy, os.path.join(work, 'none.avi'))))
    check(done.returncode != 0 and done.stdout == b'', 'probe of a missing file exited with %d' % done.returncode)


# ---------------------------------------------------------------------------------------
# The whole chain through ChildProcess

# name, rate, size, ffmpeg options, encoder row, passes, bit depth, max size,
# expected codec, profile, pixel format, picture size, audio channels
CHAINS = [
    ('x264-8_two_passes', '30000/1001', '320x240',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'rawvideo', '-pix_fmt', 'yuv420p', '-c:a', 'pcm_s16le', '-ac', '2'],
     0, 2, 8, (1280, 720), 'h264', 'High', 'yuv420p', (320, 240), 2),
    ('x265-10_scaled', '25', '640x360',
     ['-map', '0:v', '-map', '1:a', '-c:v', 'mjpeg', '-pix_fmt', 'yuvj420p', '-c:a', 'ac3', '-ac', '2'],
     3, 1, 10, (320, 180), 'hevc', 'Main 10', 'yuv420p10le', (320, 180), 2),
]


def chain_report(stdout):
    report = {'command': [], 'exit': {}, 'timing': {}}
    for line in stdout.decode('utf-8', 'replace').splitlines():
        key, _, rest = line.partition(' ')
        if key == 'command':
            row, _, arguments = rest.partition(' ')
            report['command'].append((int(row), ' ' + arguments if arguments else ''))
        elif key == 'exit':
            what, code = rest.split()
            report['exit'][what] = int(code)
        elif key == 'timing':
            what, units, ms = rest.split()
            report['timing'][what] = (int(units), int(ms))
        elif key in ('settings', 'source-frames', 'output'):
            report[key] = rest
    return report


def test_chain(args, work):
    check(args.chain, '--chain names the ChildProcess driver program')
    tools = win_path(args.tools) + '\\'
    for (name, rate, size, options, row, passes, depth, max_size, codec, profile, pix_fmt,
         picture, channels) in CHAINS:
        folder = os.path.join(work, name)
        os.mkdir(folder)
        source = make_source(folder, 'src', rate, size, options)
        done = run_wine(args.chain, [tools, win_path(source), win_path(folder) + '\\', str(row), str(passes),
                                     str(depth), str(max_size[0]), str(max_size[1])], timeout=600)
        output = done.stdout.decode('utf-8', 'replace')
        check(done.returncode == 0, '%s: the chain failed (%d):\n%s%s' % (name, done.returncode, output,
                                                                         done.stderr.decode('utf-8', 'replace')[-800:]))
        report = chain_report(done.stdout)
        frames = int(report['source-frames'])

        # The encoder saw the engine's exact command lines: one per pass, pass options in order,
        # the first of several passes writing only statistics.
        video_lines = [a for r, a in report['command'] if r == row]
        check(len(video_lines) == passes, '%s: %d encoder launches' % (name, len(video_lines)))
        fps = rate if '/' in rate else rate + '/1'
        for i, line in enumerate(video_lines):
            # The source's colour description, where it states one, goes between the two.
            check(' --sar 1:1 ' in line and
                  ' --fps %s --input-res %dx%d --input-depth %d' % (fps, picture[0], picture[1], depth) in line,
                  '%s: encoder line %r' % (name, line))
            if passes > 1:
                check((' --pass %d ' % (1 if i == 0 else 2)) in line, '%s: pass option in %r' % (name, line))
            check(line.endswith(' -o NUL -') == (passes > 1 and i == 0), '%s: output of %r' % (name, line))

        mp4 = os.path.join(folder, 'out.mp4')
        info = ffprobe_streams(mp4, count_frames=True)
        kinds = [s['codec_type'] for s in info['streams']]
        check(kinds == ['video', 'audio'], '%s: MP4 streams %r' % (name, kinds))
        video, audio = info['streams']
        got = (video['codec_name'], video.get('profile'), video['pix_fmt'], (video['width'], video['height']))
        check(got == (codec, profile, pix_fmt, picture), '%s: video %r' % (name, got))
        if codec == 'hevc':
            check(video['codec_tag_string'] == 'hvc1', '%s: HEVC sample entry %r' % (name, video['codec_tag_string']))
        check(int(video['nb_read_frames']) == frames,
              '%s: MP4 has %s frames, the source %d' % (name, video['nb_read_frames'], frames))
        check(video['avg_frame_rate'] == fps, '%s: MP4 rate %s, not %s' % (name, video['avg_frame_rate'], fps))
        check((audio['codec_name'], audio['channels']) == ('aac', channels), '%s: audio %s with %d channels'
              % (name, audio['codec_name'], audio['channels']))
        num, den = (int(x) for x in fps.split('/'))
        duration = float(video['duration'])
        check(abs(duration - frames * den / num) < 0.01, '%s: video lasts %.3f s for %d frames' % (name, duration, frames))
        for what, (units, ms) in sorted(report['timing'].items()):
            print('%s %s: %d in %d ms' % (name, what, units, ms))
        print('%s: %s %s %dx%d, %d frames, AAC %d channels' % (name, codec, profile, picture[0], picture[1],
                                                             frames, channels))


# ---------------------------------------------------------------------------------------
# The Windows program itself, with the real tools in its archive

PROGRAM_CONFIG = """<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="1"><presets>
<preset name="wt264" suffix="_wt264" on="1"><hint quality="5" compression="5" speed="5" streaming="1"/>
<audio cmd="-q 0.4"/><video tool="x264" bit_depth="8" pass_count="2" max_width="160" max_height="120"
resize_method="spline" base_bitrate="300" max_bitrate="600" cmd="--preset superfast"/>
<muxing container="mp4" cmd="--optimize-pd"/></preset>
<preset name="wt265" suffix="_wt265" on="1"><hint quality="5" compression="5" speed="5" streaming="0"/>
<audio cmd="-q 0.4"/><video tool="x265" bit_depth="10" pass_count="1" max_width="0" max_height="0"
resize_method="spline" base_bitrate="0" max_bitrate="0" cmd="--preset ultrafast"/>
<muxing container="mp4" cmd=""/></preset>
</presets></kivo_encoder>
"""

# suffix, codec, profile, pixel format, picture size
PROGRAM_RESULTS = [
    ('_wt264', 'h264', 'High', 'yuv420p', (160, 120)),
    ('_wt265', 'hevc', 'Main 10', 'yuv420p10le', (320, 240)),
]


def test_program(args, work):
    check(args.program, '--program names the console program')
    source = make_source(work, 'clip', '25', '320x240',
                         ['-map', '0:v', '-map', '1:a', '-c:v', 'mjpeg', '-pix_fmt', 'yuvj420p',
                          '-c:a', 'pcm_s16le', '-ac', '2'], seconds=1)
    frames = int(ffprobe_streams(source, count_frames=True)['streams'][0]['nb_frames'])
    config = os.path.join(work, 'wintools.xml')
    with open(config, 'w') as f:
        f.write(PROGRAM_CONFIG)
    # Both tasks at once, each in a temporary folder of its own.
    done = run_wine(args.program, ['encode', win_path(config), '--preset', 'wt264', '--preset', 'wt265',
                                   '--jobs', '2', win_path(source)], timeout=600)
    out = done.stdout.decode('utf-8', 'replace')
    check(done.returncode == 0, 'the program failed (%d):\n%s%s' % (done.returncode, out,
                                                                   done.stderr.decode('utf-8', 'replace')[-800:]))
    second_started = out.find('[2/2] clip.avi')
    first_done = out.find('[1/2] clip.avi (wt264) done')
    check(0 <= second_started < first_done, 'the second task did not start before the first ended:\n' + out)
    summary = out[out.find('\nsummary:\n'):]
    check(summary.find('[1] ') < summary.find('[2] ') and '2 done, 0 failed' in summary,
          'the summary is not in queue order:\n' + summary)
    # The source's drive is Z:, the host's root.
    leftovers = [name for name in os.listdir('/') if name.startswith('TEMP Kivo Encoder')]
    check(not leftovers, 'temporary folders left: %r' % leftovers)
    for suffix, codec, profile, pix_fmt, picture in PROGRAM_RESULTS:
        result = os.path.join(work, 'clip%s.mp4' % suffix)
        check(os.path.exists(result), 'no result %s' % result)
        video, audio = ffprobe_streams(result, count_frames=True)['streams']
        got = (video['codec_name'], video.get('profile'), video['pix_fmt'], (video['width'], video['height']),
               int(video['nb_read_frames']), audio['codec_name'])
        want = (codec, profile, pix_fmt, picture, frames, 'aac')
        check(got == want, '%s: %r, expected %r' % (suffix, got, want))
        log = open(os.path.join(work, 'clip%s.log.txt' % suffix), 'rb').read().decode('utf-16-le')
        check('task finished' in log, '%s: the log does not end the task:\n%s' % (suffix, log[-600:]))
        print('clip%s.mp4: %s %s %dx%d, %d frames, AAC' % (suffix, codec, profile, picture[0], picture[1], frames))


# ---------------------------------------------------------------------------------------
# The console program's --version against the carried tools themselves

OWN_TOOLS = ['neroAAC.exe', 'lsmash.exe', 'zizivav.exe']
FFMPEG_DLLS = ['avcodec-59.dll', 'avformat-59.dll', 'avutil-57.dll', 'swscale-6.dll']


def version_rows(text):
    """{tool file name: what its row says} from the lines '  NAME   TEXT'."""
    rows = {}
    for line in text.splitlines():
        if line.startswith('  '):
            name, _, rest = line.strip().partition(' ')
            rows[name] = rest.strip()
    return rows


def dll_version_strings(path):
    """The FileVersion and ProductVersion of a DLL's version resource (UTF-16 pairs)."""
    data = open(path, 'rb').read()
    found = {}
    for key in ('FileVersion', 'ProductVersion'):
        pattern = key.encode('utf-16-le') + rb'\x00\x00(?:\x00\x00)*((?:[0-9A-Za-z.+~-]\x00)+)'
        match = re.search(pattern, data)
        check(match, '%s has no %s in its version resource' % (path, key))
        found[key] = match.group(1).decode('utf-16-le')
    return found


def test_version(args, work):
    check(args.program and args.edition and args.project_version,
          '--program, --edition and --project-version are needed')
    done = run_wine(args.program, ['--version'], timeout=300)
    text = done.stdout.decode('utf-8', 'replace')
    check(done.returncode == 0, '--version exited with %d:\n%s%s' % (
        done.returncode, text, done.stderr.decode('utf-8', 'replace')[-800:]))
    lines = text.splitlines()
    bits = args.edition
    want_head = ['kivo-encoder %s' % args.project_version,
                 'edition %s: Kivo Encoder %s, for %s-bit Windows' % (bits, bits, bits)]
    check(lines[:2] == want_head, 'the text starts %r, not %r' % (lines[:2], want_head))
    rows = version_rows(text)

    # Each encoder as a task runs it: its own answer, asked here directly.
    for name in [e[0] for e in ENCODERS]:
        answer = run_wine(os.path.join(args.tools, name), ['--version'], timeout=120)
        said = (answer.stdout.decode('utf-8', 'replace') or answer.stderr.decode('utf-8', 'replace'))
        first = said.strip().splitlines()[0].strip().replace(' [info]:', '')
        check(rows.get(name) == first, '%s: the row says %r, the encoder %r' % (name, rows.get(name), first))
    for name in OWN_TOOLS:
        want = '%s, built with the program' % args.project_version
        check(rows.get(name) == want, '%s: %r, not %r' % (name, rows.get(name), want))
    for name in FFMPEG_DLLS:
        found = dll_version_strings(os.path.join(args.tools, name))
        want = '%s (FFmpeg %s)' % (found['FileVersion'], found['ProductVersion'])
        check(rows.get(name) == want, '%s: %r, the DLL says %r' % (name, rows.get(name), want))
    check('system' not in text, 'the Windows text speaks of the system\'s encoders:\n%s' % text)
    print(text, end='')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('case', choices=['encoders', 'proxy', 'chain', 'program', 'version'])
    parser.add_argument('--tools', required=True)
    parser.add_argument('--chain')
    parser.add_argument('--program', help='the console program with the real tools in its archive')
    parser.add_argument('--proxy', help='another proxy to check, e.g. the Linux one')
    parser.add_argument('--edition', help='the edition the program was built as: 32 or 64')
    parser.add_argument('--project-version', help='the version the build gave the program')
    parser.add_argument('--work-root', default=os.getcwd())
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='wintools-%s-' % args.case, dir=args.work_root)
    try:
        cases = {'encoders': test_encoders, 'proxy': test_proxy, 'chain': test_chain, 'program': test_program,
                 'version': test_version}
        cases[args.case](args, work)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        print('FAILED: %s' % e, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('%s: passed' % args.case)
    return 0


if __name__ == '__main__':
    sys.exit(main())

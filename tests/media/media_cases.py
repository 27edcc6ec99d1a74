"""One small source per container the program reads and per codec family Debian's ffmpeg can
encode, families paired so the table stays short. The native and Wine suites encode the same
table (encode_media_cases.py) and check each result with check_result():

- the result holds exactly the source's frames (as ffprobe decodes them), after the slots its
  video leaves before its first frame when the audio starts earlier (encoder delays make several
  muxers start the video 25-46 ms late): the program fills those with the first picture so that
  sound and picture stay together,
- each frame looks like the source's at its time (RGB thumbnails, so a picture decoded or
  converted with the wrong depth, range, matrix or plane order shows),
- its audio ends where the source's decoded audio ends on the source's clock (within
  AUDIO_SLACK_S), and is as loud. The clock starts at the earliest stream; a decoder that
  delays its output (WMA by a frame) starts the sound later on it, as a player plays it.
"""
import concurrent.futures
import json
import math
import os
import struct
import subprocess

SECONDS = 1
X264 = ['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p']
X265 = ['-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params', 'log-level=error']
STEREO_48K = ['-ac', '2', '-ar', '48000']

# file name (unique stems: results are named after them), frame rate, picture size, ffmpeg
# output options. Containers: all sixteen extensions; video: H.264, HEVC 8 and 10 bit, VP8,
# VP9, AV1, MPEG-1, MPEG-2, MPEG-4 Part 2, ProRes, DNxHR, WMV7/8, Theora, MJPEG, Sorenson
# Spark; audio: AAC, MP3, MP2, AC-3, E-AC-3, DTS, FLAC, Opus, Vorbis, ALAC, WMA 1/2, PCM.
CASES = [
    ('h264_aac.mp4', '30', '160x120', X264 + ['-c:a', 'aac'] + STEREO_48K),
    ('hevc8_alac.m4v', '25', '160x120',
     X265 + ['-pix_fmt', 'yuv420p', '-tag:v', 'hvc1', '-c:a', 'alac', '-f', 'mp4'] + STEREO_48K),
    ('prores_pcm16be.mov', '25', '160x120', ['-c:v', 'prores_ks', '-profile:v', '3', '-c:a', 'pcm_s16be'] + STEREO_48K),
    ('dnxhr_pcm24.mov', '24000/1001', '256x144',
     ['-c:v', 'dnxhd', '-profile:v', 'dnxhr_lb', '-pix_fmt', 'yuv422p', '-c:a', 'pcm_s24le'] + STEREO_48K),
    # a phone's kind: mono AAC at a low rate
    ('mpeg4_aac16k.3gp', '15', '176x144', ['-c:v', 'mpeg4', '-q:v', '4', '-c:a', 'aac', '-ac', '1', '-ar', '16000']),
    ('hevc10_flac.mkv', '25', '160x120', X265 + ['-pix_fmt', 'yuv420p10le', '-c:a', 'flac'] + STEREO_48K),
    ('mjpeg_dts.mkv', '25', '160x120',
     ['-c:v', 'mjpeg', '-pix_fmt', 'yuvj422p', '-q:v', '4', '-c:a', 'dca', '-strict', '-2'] + STEREO_48K),
    ('av1_opus.mkv', '25', '160x120',
     ['-c:v', 'libaom-av1', '-cpu-used', '8', '-usage', 'realtime', '-crf', '30', '-c:a', 'libopus'] + STEREO_48K),
    ('vp8_vorbis.webm', '25', '160x120',
     ['-c:v', 'libvpx', '-deadline', 'realtime', '-cpu-used', '8', '-b:v', '400k', '-c:a', 'libvorbis'] + STEREO_48K),
    ('vp9_opus.webm', '30', '160x120',
     ['-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-cpu-used', '8', '-b:v', '400k', '-c:a', 'libopus']
     + STEREO_48K),
    ('mpeg2_mp2.ts', '25', '160x120', ['-c:v', 'mpeg2video', '-q:v', '4', '-c:a', 'mp2'] + STEREO_48K),
    ('h264_eac3.m2ts', '30000/1001', '160x120',
     X264 + ['-c:a', 'eac3', '-f', 'mpegts', '-mpegts_m2ts_mode', '1'] + STEREO_48K),
    ('h264_ac3.mts', '30000/1001', '160x120',
     X264 + ['-c:a', 'ac3', '-f', 'mpegts', '-mpegts_m2ts_mode', '1'] + STEREO_48K),
    ('mpeg1_mp2.mpg', '25', '160x120', ['-c:v', 'mpeg1video', '-q:v', '4', '-c:a', 'mp2'] + STEREO_48K),
    ('mpeg2_mp3.mpeg', '30000/1001', '160x120',
     ['-c:v', 'mpeg2video', '-q:v', '4', '-c:a', 'libmp3lame', '-f', 'mpeg'] + STEREO_48K),
    ('mpeg2_ac3.vob', '25', '160x120', ['-c:v', 'mpeg2video', '-q:v', '4', '-c:a', 'ac3', '-f', 'vob'] + STEREO_48K),
    ('flv1_mp3.flv', '25', '160x120', ['-c:v', 'flv', '-q:v', '4', '-c:a', 'libmp3lame', '-ac', '2', '-ar', '44100']),
    ('wmv2_wmav2.wmv', '25', '160x120', ['-c:v', 'wmv2', '-q:v', '4', '-c:a', 'wmav2', '-ac', '2', '-ar', '44100']),
    ('wmv1_wmav1.asf', '25', '160x120', ['-c:v', 'wmv1', '-q:v', '4', '-c:a', 'wmav1', '-ac', '2', '-ar', '44100']),
    ('theora_vorbis.ogv', '25', '160x120', ['-c:v', 'libtheora', '-q:v', '7', '-c:a', 'libvorbis'] + STEREO_48K),
]

# A decoded lossy source may carry up to a codec frame of padding at its end (1152 samples
# of MP2/MP3, 2048 of WMA), which the result may keep or not.
AUDIO_SLACK_S = 0.030
# Thumbnails' mean difference, in 8-bit steps, between a result frame and the source's (the
# preset is lossless: what differs comes from rounding in the conversions).
PICTURE_SLACK = 3.0
LOUDNESS_SLACK_DB = 1.0
THUMB = (32, 24)


class Mismatch(Exception):
    pass


def _run(command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


def make_source(work, name, rate, size, options):
    path = os.path.join(work, name)
    _run(['ffmpeg', '-v', 'error', '-nostdin', '-y',
          '-f', 'lavfi', '-i', 'testsrc2=size=%s:rate=%s' % (size, rate),
          '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000',
          '-t', str(SECONDS), '-map', '0:v', '-map', '1:a', *options, path])
    return path


def make_sources(work, jobs=2):
    """Every case's source in work, in the table's order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda case: make_source(work, *case), CASES))


def _stream(path, kind):
    out = _run(['ffprobe', '-v', 'error', '-select_streams', kind + ':0', '-count_frames',
                '-show_entries', 'stream=codec_name,sample_rate,nb_read_frames,duration,start_time,avg_frame_rate',
                '-of', 'json', path])
    streams = json.loads(out)['streams']
    if not streams:
        raise Mismatch('%s: no %s stream' % (os.path.basename(path), kind))
    return streams[0]


def _thumbnails(path):
    """Each frame as decoded, in presentation order, as RGB at THUMB size."""
    raw = _run(['ffmpeg', '-v', 'error', '-nostdin', '-i', path, '-map', '0:v:0', '-fps_mode', 'passthrough',
                '-vf', 'scale=%d:%d:flags=area,format=rgb24' % THUMB, '-f', 'rawvideo', '-'])
    size = THUMB[0] * THUMB[1] * 3
    return [raw[i:i + size] for i in range(0, len(raw), size)]


def _audio(path, rate):
    """Decoded first audio stream, mixed to mono at its own rate: (seconds, loudness in dBFS)."""
    pcm = _run(['ffmpeg', '-v', 'error', '-nostdin', '-i', path, '-map', '0:a:0', '-ac', '1', '-ar', str(rate),
                '-f', 'f32le', '-'])
    samples = struct.unpack('<%df' % (len(pcm) // 4), pcm)
    power = sum(s * s for s in samples) / max(len(samples), 1)
    return len(samples) / rate, 10 * math.log10(power) if power > 0 else -200.0


def _first_audio_time(path):
    out = _run(['ffprobe', '-v', 'error', '-select_streams', 'a:0',
                '-show_entries', 'frame=best_effort_timestamp_time', '-of', 'csv=p=0', path])
    return float(out.split()[0].strip(b','))


def check_result(source, result):
    """Raises Mismatch naming what differs; returns a one-line summary."""
    name = os.path.basename(source)
    if not os.path.exists(result):
        raise Mismatch('%s: no result' % name)
    src_video, res_video = _stream(source, 'v'), _stream(result, 'v')
    src_audio = _stream(source, 'a')
    src_frames, res_frames = int(src_video['nb_read_frames']), int(res_video['nb_read_frames'])
    num, den = (int(x) for x in res_video['avg_frame_rate'].split('/'))
    video_start = float(src_video['start_time'])
    earliest = min(video_start, float(src_audio['start_time']))
    # Audio that leads by whole frames gets that many slots showing the first picture; what
    # leads by less is cut, so the result's clock starts at `origin`.
    leading = math.floor((video_start - earliest) * num / den + 1e-6)
    origin = video_start - leading * den / num
    if res_frames != src_frames + leading:
        raise Mismatch('%s: %d frames in the result, %d in the source after %d empty slots'
                       % (name, res_frames, src_frames, leading))
    src_pictures, res_pictures = _thumbnails(source), _thumbnails(result)
    src_pictures = src_pictures[:1] * leading + src_pictures
    if len(res_pictures) != len(src_pictures):
        raise Mismatch('%s: %d pictures decoded from the result, %d expected'
                       % (name, len(res_pictures), len(src_pictures)))
    worst = max(sum(abs(a - b) for a, b in zip(s, r)) / len(s) for s, r in zip(src_pictures, res_pictures))
    if worst > PICTURE_SLACK:
        raise Mismatch('%s: the pictures differ from the source\'s (mean difference %.1f)' % (name, worst))

    rate = int(src_audio['sample_rate'])
    decoded_seconds, src_db = _audio(source, rate)
    src_seconds = _first_audio_time(source) - origin + decoded_seconds
    # The result's own clock: its edit list hides the AAC encoder's priming and padding.
    res_seconds = float(_stream(result, 'a')['duration'])
    _, res_db = _audio(result, rate)
    if abs(res_seconds - src_seconds) > AUDIO_SLACK_S:
        raise Mismatch('%s: %.3f s of audio in the result, the source\'s ends at %.3f s'
                       % (name, res_seconds, src_seconds))
    if abs(res_db - src_db) > LOUDNESS_SLACK_DB:
        raise Mismatch('%s: the audio is at %.1f dBFS, the source\'s at %.1f' % (name, res_db, src_db))
    return ('%s (%s, %s): %d frames (%d filled in), pictures within %.1f, %.3f s of audio (source %.3f s)'
            % (name, src_video['codec_name'], src_audio['codec_name'], res_frames, leading, worst, res_seconds,
               src_seconds))

#!/usr/bin/env python3
"""The bundled tools driven the way the pipeline drives them.

Sources are made at test time with the ffmpeg command-line tool in a temporary folder;
expected values come from ffprobe. Usage (ctest passes the tool paths):
  tools_test.py --proxy P --aac A --mux M --x264-8 ... [unittest arguments]
"""
import argparse
import json
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOLS = {}
WORK = tempfile.TemporaryDirectory(prefix="kivo-tools-test-")
_SOURCES = {}

# name -> (file name, ffmpeg arguments after the inputs are chosen)
SOURCE_RECIPES = {
    # rawvideo I420 with 16-bit PCM, 29.97 frames per second
    "raw": ("raw.avi", ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=3",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                        "-ac", "2", "-c:v", "rawvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"]),
    # MJPEG (full-range 4:2:0) with float audio
    "mjpeg": ("mjpeg.avi", ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2",
                            "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=2",
                            "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_f32le"]),
    # FFV1 10-bit 4:2:2 with two audio streams (24-bit stereo, 8-bit mono)
    "ffv1_422": ("ffv1_422.avi", ["-f", "lavfi", "-i", "testsrc2=size=322x240:rate=25:duration=2",
                                  "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=2",
                                  "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=22050:duration=2",
                                  "-map", "0", "-map", "1", "-map", "2", "-ac:1", "2",
                                  "-c:v", "ffv1", "-pix_fmt", "yuv422p10le",
                                  "-c:a:0", "pcm_s24le", "-c:a:1", "pcm_u8"]),
    # FFV1 RGB with an odd width, MP3 audio (counted by decoding)
    "ffv1_rgb": ("ffv1_rgb.avi", ["-f", "lavfi", "-i", "testsrc=size=161x120:rate=24:duration=2",
                                  "-f", "lavfi", "-i", "sine=sample_rate=44100:duration=2",
                                  "-c:v", "ffv1", "-pix_fmt", "bgr0", "-c:a", "libmp3lame", "-ac", "2"]),
    # Matroska stores no frame count: the proxy must count
    "mkv": ("nocount.mkv", ["-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30000/1001:duration=1",
                            "-c:v", "ffv1", "-pix_fmt", "yuv420p"]),
    # a picture left out: the AVI marks its slot by an empty chunk, the previous one repeats
    "gap": ("gap.avi", ["-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                        "-vf", "select='not(eq(n,1))'", "-vsync", "passthrough", "-c:v", "ffv1"]),
    # small, for the slow encoder presets
    "tiny": ("tiny.avi", ["-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30000/1001:duration=1",
                          "-f", "lavfi", "-i", "sine=sample_rate=44100:duration=1",
                          "-c:v", "rawvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"]),
}


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


def ffprobe(path, *args):
    out = subprocess.run(["ffprobe", "-v", "error", "-of", "json", *args, path],
                         check=True, capture_output=True).stdout
    return json.loads(out)


def source(name):
    if name not in _SOURCES:
        file_name, args = SOURCE_RECIPES[name]
        path = os.path.join(WORK.name, file_name)
        ffmpeg(*args, path)
        _SOURCES[name] = path
    return _SOURCES[name]


def work_path(name):
    return os.path.join(WORK.name, name)


# ---- the proxy's protocol -------------------------------------------------------------

VIDEO_FORMAT = "<IIIIBBBBIQ" + "IIHBBBBBB" + "8HIIHHI"
VIDEO_SIZE = struct.calcsize(VIDEO_FORMAT)
AUDIO_FORMAT = "<IIBBBBIQ"
VIDEO_FIELDS = ("fpsDenominator", "fpsNumerator", "width", "height", "bitsPerSample",
                "colorSpace", "subsampling", "reserved", "streamNumber", "frameCount",
                "sarNumerator", "sarDenominator", "rotation", "fieldOrder", "colourPrimaries",
                "colourTransfer", "colourMatrix", "colourRange", "hdrFlags",
                *(f"mastering{i}" for i in range(8)), "masteringMaxLuminance",
                "masteringMinLuminance", "maxContentLight", "maxFrameAverageLight", "reserved2")
AUDIO_FIELDS = ("sampleRate", "reserved0", "channels", "sampleKind", "bitsPerSample",
                "reserved1", "streamNumber", "sampleCount")


def request(kind, path, payload=b""):
    units = path.encode("utf-16-le")
    return bytes([kind]) + struct.pack("<I", len(units) // 2) + units + \
        struct.pack("<I", len(payload)) + payload


def video_request(path, video, width, height, depth=8, color_space=1, subsampling=2,
                  standard=0, input_range=0, output_range=0, resize=6):
    info = struct.pack(VIDEO_FORMAT, *(video[f] for f in VIDEO_FIELDS))
    settings = struct.pack("<IIBBBBBBBB", width, height, depth, color_space, subsampling,
                           standard, input_range, output_range, resize, 0)
    return request(2, path, info + settings)


def audio_request(path, audio):
    return request(1, path, struct.pack(AUDIO_FORMAT, *(audio[f] for f in AUDIO_FIELDS)))


def run_proxy(req, timeout=120, stdout=subprocess.PIPE):
    """Runs the proxy with the request on a standard input that stays open, as the
    program leaves it; returns (exit code, stdout bytes, stderr bytes)."""
    proc = subprocess.Popen([TOOLS["proxy"]], stdin=subprocess.PIPE, stdout=stdout,
                            stderr=subprocess.PIPE)
    proc.stdin.write(req)
    proc.stdin.flush()
    chunks = {"out": [], "err": []}

    def drain(stream, key):
        while True:
            block = stream.read(1 << 16)
            if not block:
                return
            chunks[key].append(block)
    readers = [threading.Thread(target=drain, args=(proc.stderr, "err"))]
    if stdout == subprocess.PIPE:
        readers.append(threading.Thread(target=drain, args=(proc.stdout, "out")))
    for r in readers:
        r.start()
    try:
        rc = proc.wait(timeout=timeout)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for r in readers:
            r.join()
        for stream in (proc.stdin, proc.stdout, proc.stderr):
            if stream:
                stream.close()
    return rc, b"".join(chunks["out"]), b"".join(chunks["err"])


def probe(path):
    rc, out, err = run_proxy(request(0, path))
    if rc != 0:
        raise AssertionError(f"probe of {path} failed with {rc}: {err!r}")
    v, a = struct.unpack_from("<II", out)
    assert len(out) == 8 + VIDEO_SIZE * v + 24 * a, "reply length"
    videos = [dict(zip(VIDEO_FIELDS, struct.unpack_from(VIDEO_FORMAT, out, 8 + VIDEO_SIZE * i)))
              for i in range(v)]
    audios = [dict(zip(AUDIO_FIELDS, struct.unpack_from(AUDIO_FORMAT, out, 8 + VIDEO_SIZE * v + 24 * i)))
              for i in range(a)]
    return videos, audios


def progress_values(err):
    values = []
    i = err.find(b"\xff")
    while 0 <= i < len(err) - 1:
        values.append(err[i + 1])
        i = err.find(b"\xff", i + 2)
    return values


def frame_size(width, height, depth, color_space, subsampling):
    bytes_per = 2 if depth == 10 else 1
    if color_space == 0:
        return width * height * 3 * bytes_per
    cw = width // 2 if subsampling >= 1 else width
    ch = height // 2 if subsampling == 2 else height
    return (width * height + 2 * cw * ch) * bytes_per


def parse_wav(data):
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    pos = 12
    fmt = None
    while True:
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if tag == b"data":
            return fmt, data[pos + 8:], size
        if tag == b"fmt ":
            tag_, channels, rate, _, align, bits = struct.unpack_from("<HHIIHH", data, pos + 8)
            if tag_ == 0xFFFE:
                tag_ = struct.unpack_from("<H", data, pos + 8 + 24)[0]
            fmt = {"tag": tag_, "channels": channels, "rate": rate, "align": align, "bits": bits}
        pos += 8 + size + (size & 1)


# pix_fmt -> (bitsPerSample, colorSpace, subsampling)
PICTURE_CLASSES = {"yuv420p": (8, 1, 2), "yuvj420p": (8, 1, 2), "yuv422p10le": (16, 1, 1),
                   "bgr0": (8, 0, 0), "rgb32": (8, 0, 0), "bgra": (8, 0, 0)}


def sample_class(stream):
    fmt = stream["sample_fmt"].rstrip("p")
    if fmt in ("flt", "dbl"):
        return 2, 32
    raw = int(stream.get("bits_per_raw_sample", 0) or 0)
    return 1, {"u8": 8, "s16": 16, "s32": 24 if 0 < raw <= 24 else 32, "s64": 32}[fmt]


def frame_slots(path, stream):
    """The frame slots a video stream's packets span at its frame rate."""
    packets = ffprobe(path, "-select_streams", str(stream["index"]), "-show_entries", "packet=pts,dts")
    stamps = [int(p.get("pts", p.get("dts"))) for p in packets["packets"]]
    num, den = map(int, stream["time_base"].split("/"))
    rate_num, rate_den = map(int, stream["r_frame_rate"].split("/"))
    span = (max(stamps) - min(stamps)) * num * rate_num
    return (2 * span + den * rate_den) // (2 * den * rate_den) + 1


def decoded_samples(path, index):
    frames = ffprobe(path, "-select_streams", str(index), "-show_entries", "frame=nb_samples")
    return sum(int(f["nb_samples"]) for f in frames["frames"])


class ProbeTest(unittest.TestCase):
    def check_against_ffprobe(self, path, header_is_right=True):
        videos, audios = probe(path)
        streams = ffprobe(path, "-count_packets", "-show_streams")["streams"]
        want_v = [s for s in streams if s["codec_type"] == "video"]
        want_a = [s for s in streams if s["codec_type"] == "audio"]
        self.assertEqual(len(videos), len(want_v))
        self.assertEqual(len(audios), len(want_a))
        for got, want in zip(videos, want_v):
            self.assertEqual(got["streamNumber"], want["index"])
            self.assertEqual((got["width"], got["height"]), (want["width"], want["height"]))
            self.assertEqual(f'{got["fpsNumerator"]}/{got["fpsDenominator"]}', want["r_frame_rate"])
            self.assertEqual(got["frameCount"], frame_slots(path, want))
            if path.endswith(".avi") and header_is_right:
                self.assertEqual(got["frameCount"], int(want["nb_frames"]))
            self.assertEqual((got["bitsPerSample"], got["colorSpace"], got["subsampling"]),
                             PICTURE_CLASSES[want["pix_fmt"]], want["pix_fmt"])
        for got, want in zip(audios, want_a):
            self.assertEqual(got["streamNumber"], want["index"])
            self.assertEqual(got["sampleRate"], int(want["sample_rate"]))
            self.assertEqual(got["channels"], want["channels"])
            self.assertEqual((got["sampleKind"], got["bitsPerSample"]), sample_class(want),
                             want["sample_fmt"])
            self.assertEqual(got["sampleCount"], decoded_samples(path, want["index"]))
        return videos, audios

    def test_sources_match_ffprobe(self):
        for name in ("raw", "mjpeg", "ffv1_422", "ffv1_rgb", "mkv", "gap"):
            with self.subTest(source=name):
                self.check_against_ffprobe(source(name))

    def test_values_of_known_sources(self):
        videos, audios = probe(source("raw"))
        self.assertEqual((videos[0]["fpsNumerator"], videos[0]["fpsDenominator"]), (30000, 1001))
        self.assertEqual(videos[0]["frameCount"], 90)
        self.assertEqual(probe(source("gap"))[0][0]["frameCount"], 25)   # 24 pictures, 25 slots
        self.assertEqual((audios[0]["sampleCount"], audios[0]["channels"]), (132300, 2))
        videos, audios = probe(source("ffv1_422"))
        self.assertEqual([a["streamNumber"] for a in audios], [1, 2])
        self.assertEqual([a["bitsPerSample"] for a in audios], [24, 8])
        self.assertEqual(videos[0]["bitsPerSample"], 16)
        videos, audios = probe(source("ffv1_rgb"))
        self.assertEqual((videos[0]["width"], videos[0]["colorSpace"]), (161, 0))

    def test_truncated_file_is_counted(self):
        # Half an AVI: no index, a header that promises more frames than there are.
        with open(source("raw"), "rb") as f:
            whole = f.read()
        path = work_path("truncated.avi")
        with open(path, "wb") as f:
            f.write(whole[:len(whole) // 2])
        videos, audios = self.check_against_ffprobe(path, header_is_right=False)
        self.assertLess(videos[0]["frameCount"], 90)
        rc, out, err = run_proxy(video_request(path, videos[0], 320, 240))
        self.assertEqual((rc, len(out)), (0, videos[0]["frameCount"] * 320 * 240 * 3 // 2))
        self.assertGreater(videos[0]["frameCount"], 10)


class VideoTransferTest(unittest.TestCase):
    def transfer(self, path, video, *settings, **named):
        rc, out, err = run_proxy(video_request(path, video, *settings, **named))
        self.assertEqual(rc, 0, err)
        return out, err

    def test_same_format_is_the_decoded_picture(self):
        path = source("raw")
        video = probe(path)[0][0]
        out, err = self.transfer(path, video, 320, 240)
        want = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                               "-pix_fmt", "yuv420p", "-"], capture_output=True, check=True).stdout
        self.assertEqual(len(out), 90 * 320 * 240 * 3 // 2)
        self.assertTrue(out == want, "frames differ from ffmpeg's decoding")
        marks = progress_values(err)
        self.assertEqual(marks[-1], 100)
        self.assertEqual(marks, sorted(marks))
        self.assertTrue(all(m <= 100 for m in marks))

    def test_byte_counts_for_every_output_format(self):
        cases = [  # source, width, height, depth, colour space, subsampling, resize
            ("raw", 160, 120, 8, 1, 2, 6), ("raw", 320, 240, 10, 1, 2, 6),
            ("raw", 320, 240, 8, 1, 1, 6), ("raw", 320, 240, 10, 1, 0, 2),
            ("mjpeg", 320, 240, 8, 1, 2, 5), ("ffv1_422", 322, 240, 10, 1, 1, 6),
            ("ffv1_422", 160, 120, 8, 1, 1, 0), ("ffv1_rgb", 161, 120, 8, 0, 0, 6),
            ("ffv1_rgb", 161, 120, 10, 0, 0, 6), ("ffv1_rgb", 161, 121, 8, 1, 0, 1),
            ("ffv1_rgb", 80, 60, 8, 1, 2, 3), ("mkv", 100, 76, 8, 1, 2, 4),
        ]
        for name, w, h, depth, cs, ss, resize in cases:
            with self.subTest(source=name, size=(w, h), depth=depth, cs=cs, ss=ss):
                path = source(name)
                video = probe(path)[0][0]
                out, _ = self.transfer(path, video, w, h, depth=depth, color_space=cs,
                                       subsampling=ss, resize=resize)
                self.assertEqual(len(out), video["frameCount"] * frame_size(w, h, depth, cs, ss))
                if depth == 10:
                    words = struct.unpack(f"<{len(out) // 2}H", out)
                    self.assertLess(max(words), 1024)    # 10-bit values in 16-bit words
                    self.assertGreater(max(words), 255)

    def test_every_resize_method(self):
        path = source("raw")
        video = probe(path)[0][0]
        video["frameCount"] = 5
        sizes = set()
        for method in range(7):
            out, _ = self.transfer(path, video, 96, 72, resize=method)
            self.assertEqual(len(out), 5 * 96 * 72 * 3 // 2)
            sizes.add(out)
        self.assertGreater(len(sizes), 3, "the resize methods make no difference")

    def test_exactly_the_promised_frame_count(self):
        path = source("raw")
        video = probe(path)[0][0]
        one = 320 * 240 * 3 // 2
        for count in (1, 10, 95):
            with self.subTest(frames=count):
                video["frameCount"] = count
                out, _ = self.transfer(path, video, 320, 240)
                self.assertEqual(len(out), count * one)
        # padding repeats the last picture
        self.assertEqual(out[89 * one:90 * one], out[94 * one:95 * one])

    def test_ranges_and_standard_change_the_picture(self):
        path = source("raw")
        video = dict(probe(path)[0][0], frameCount=1)
        luma = 320 * 240
        tv, _ = self.transfer(path, video, 320, 240)
        pc, _ = self.transfer(path, video, 320, 240, output_range=1)
        # TV to PC range stretches luma: 16..235 becomes 0..255
        errors = [abs(p - (t - 16) * 255 / 219) for t, p in zip(tv[:luma], pc[:luma])]
        self.assertLess(sum(errors) / luma, 1.0)
        back, _ = self.transfer(path, video, 320, 240, input_range=1)   # source read as PC
        errors = [abs(b - (16 + t * 219 / 255)) for t, b in zip(tv[:luma], back[:luma])]
        self.assertLess(sum(errors) / luma, 1.0)
        rgb601, _ = self.transfer(path, video, 320, 240, color_space=0, subsampling=0)
        rgb709, _ = self.transfer(path, video, 320, 240, color_space=0, subsampling=0, standard=1)
        self.assertNotEqual(rgb601, rgb709)

    def test_a_left_out_picture_repeats_the_previous_one(self):
        path = source("gap")
        video = dict(probe(path)[0][0], frameCount=4)
        out, _ = self.transfer(path, video, 160, 120, color_space=0, subsampling=0)
        pictures = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vsync", "passthrough",
                                   "-frames:v", "3", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                                  capture_output=True, check=True).stdout
        n = 160 * 120 * 3
        frames = [out[i * n:(i + 1) * n] for i in range(4)]
        self.assertEqual(frames, [pictures[:n], pictures[:n], pictures[n:2 * n], pictures[2 * n:]])


class AudioTransferTest(unittest.TestCase):
    def transfer(self, path, audio):
        rc, out, err = run_proxy(audio_request(path, audio))
        self.assertEqual(rc, 0, err)
        self.assertEqual(progress_values(err)[-1], 100)
        return parse_wav(out)

    def test_pcm_comes_through_unchanged(self):
        path = source("raw")
        audio = probe(path)[1][0]
        fmt, data, size = self.transfer(path, audio)
        self.assertEqual(size, 0xFFFFFFFF)
        self.assertEqual((fmt["tag"], fmt["channels"], fmt["rate"], fmt["bits"]), (1, 2, 44100, 16))
        want = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"],
                              capture_output=True, check=True).stdout
        self.assertTrue(data == want)

    def test_sample_formats_and_lengths(self):
        for name in ("mjpeg", "ffv1_422", "ffv1_rgb"):
            path = source(name)
            for audio in probe(path)[1]:
                with self.subTest(source=name, stream=audio["streamNumber"]):
                    fmt, data, _ = self.transfer(path, audio)
                    self.assertEqual(fmt["bits"], audio["bitsPerSample"])
                    self.assertEqual(fmt["tag"], 3 if audio["sampleKind"] == 2 else 1)
                    self.assertEqual(fmt["channels"], audio["channels"])
                    self.assertEqual(len(data), audio["sampleCount"] * audio["channels"] *
                                     audio["bitsPerSample"] // 8)

    def test_feeds_the_aac_encoder(self):
        path = source("ffv1_422")
        audio = probe(path)[1][0]
        out = work_path("from_proxy.aac")
        proxy = subprocess.Popen([TOOLS["proxy"]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        proxy.stdin.write(audio_request(path, audio))
        proxy.stdin.flush()
        aac = subprocess.run([TOOLS["aac"], "-q", "0.5", "-if", "-", "-of", out],
                             stdin=proxy.stdout, capture_output=True)
        proxy.stdout.close()
        self.assertEqual(proxy.wait(timeout=60), 0)
        proxy.stdin.close()
        self.assertEqual(aac.returncode, 0, aac.stderr)
        info = ffprobe(out, "-show_streams", "-show_format")
        self.assertEqual(info["format"]["format_name"], "aac")
        self.assertEqual(info["streams"][0]["profile"], "LC")
        self.assertEqual(info["streams"][0]["channels"], 2)
        self.assertAlmostEqual(decoded_samples(out, 0) / 48000, 2.0, delta=0.05)


class BadInputTest(unittest.TestCase):
    def assert_fails(self, req, what, timeout=30):
        start = time.monotonic()
        proc = subprocess.run([TOOLS["proxy"]], input=req, capture_output=True, timeout=timeout)
        self.assertNotEqual(proc.returncode, 0, what)
        self.assertGreater(len(proc.stderr.strip()), 0, what)
        self.assertLess(time.monotonic() - start, timeout)
        return proc

    def test_malformed_requests(self):
        good = video_request(source("raw"), probe(source("raw"))[0][0], 320, 240)
        for cut in (0, 1, 3, 5, 20, len(good) - 48, len(good) - 1):
            with self.subTest(cut=cut):
                self.assert_fails(good[:cut], f"request cut at {cut}")
        self.assert_fails(b"\x03" + good[1:], "unknown request byte")
        self.assert_fails(b"\x00" + good[1:], "probe with a payload")
        self.assert_fails(request(0, ""), "empty path")

    def test_incomplete_request_on_an_open_pipe_ends(self):
        start = time.monotonic()
        rc, _, err = run_proxy(request(0, source("raw"))[:9], timeout=60)
        self.assertNotEqual(rc, 0)
        self.assertIn(b"request", err)
        self.assertLess(time.monotonic() - start, 40)

    def test_bad_sources_and_streams(self):
        missing = work_path("does-not-exist.avi")
        corrupt = work_path("corrupt.avi")
        with open(corrupt, "wb") as f:
            f.write(b"RIFF\x10\x00\x00\x00AVI LIST" + os.urandom(4000))
        script = work_path("clip.avs")
        with open(script, "w") as f:
            f.write("BlankClip()\n")
        raw = source("raw")
        video, audio = probe(raw)[0][0], probe(raw)[1][0]
        for path in (missing, corrupt, script):
            for req in (request(0, path), video_request(path, video, 320, 240),
                        audio_request(path, audio)):
                with self.subTest(path=os.path.basename(path), kind=req[0]):
                    self.assert_fails(req, path)
        proc = self.assert_fails(request(0, script), "script")
        self.assertIn(b"AviSynth", proc.stderr)
        out_of_range = dict(video, streamNumber=99)
        self.assert_fails(video_request(raw, out_of_range, 320, 240), "stream 99")
        self.assert_fails(audio_request(raw, dict(audio, streamNumber=0)), "audio from the video stream")
        self.assert_fails(video_request(raw, dict(video, streamNumber=1), 320, 240), "video from audio")
        self.assert_fails(video_request(raw, video, 321, 240), "odd 4:2:0 width")
        self.assert_fails(video_request(raw, dict(video, frameCount=0), 320, 240), "no frames")

    def test_stops_when_its_reader_dies(self):
        raw = source("raw")
        video = dict(probe(raw)[0][0], frameCount=1000000)
        for req in (video_request(raw, video, 320, 240),):
            proc = subprocess.Popen([TOOLS["proxy"]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
            proc.stdin.write(req)
            proc.stdin.flush()
            proc.stdout.read(1 << 20)
            proc.stdout.close()
            start = time.monotonic()
            try:
                rc = proc.wait(timeout=20)
            finally:
                proc.kill()
                proc.wait()
                proc.stdin.close()
                proc.stderr.close()
            self.assertNotEqual(rc, 0)
            self.assertLess(time.monotonic() - start, 10)


# ---- the encoders ------------------------------------------------------------------------

# The video commands of the default presets.
PRESETS = {
    "preview": " --preset placebo --no-mbtree --ratetol 100.0 --keyint 60 --ref 3 --bitrate 500"
               " --level 4.1 --vbv-bufsize 50000 --vbv-maxrate 62500",
    "normal": " --preset placebo --no-mbtree --ratetol 100.0 --keyint 60 --ref 4 --level 4.1"
              " --vbv-bufsize 50000 --vbv-maxrate 62500",
    "normal_h265": " --preset slow --bframes 4 --ref 4",
    "deluxe_h265": " --crf 12 --preset slow",
    "express": " --preset fast --deblock 1:0 --bframes 4 --b-adapt 1 --rc-lookahead 36 --ref 3"
               " --level 4.1 --vbv-bufsize 50000 --vbv-maxrate 62500",
    "lossless": " --crf 0 --preset placebo --log-level none --quiet",
}


def video_command(cmd, x264, passes, pass_no, first, video, width, height, depth10,
                  output_range, csp, stats, logging, output, bitrate=0):
    """The argument string the pipeline gives a video encoder."""
    s = cmd
    if bitrate:
        s += f" --bitrate {bitrate}"
    if passes > 1:
        s += " --pass " + ("1" if first else "2" if pass_no >= passes else "3")
    s += " --sar 1:1"
    s += f' --fps {video["fpsNumerator"]}/{video["fpsDenominator"]}'
    s += f" --input-res {width}x{height}"
    s += " --input-depth " + ("10" if depth10 else "8")
    if x264:
        s += " --input-range " + ("pc" if output_range else "tv")
    s += " --input-csp " + csp
    if passes > 1:
        s += f' --stats "{stats}"'
    s += " --log-level debug" if logging else " --log-level none"
    if x264 and not logging:
        s += " --quiet"
    s += " -o NUL" if (first and passes > 1) else f' -o "{output}"'
    s += " -"
    return s


def encode(tool, req, args, cwd):
    proxy = subprocess.Popen([TOOLS["proxy"]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    proxy.stdin.write(req)
    proxy.stdin.flush()
    enc = subprocess.run([TOOLS[tool], *shlex.split(args)], stdin=proxy.stdout,
                         capture_output=True, cwd=cwd)
    proxy.stdout.close()
    proxy_rc = proxy.wait(timeout=120)
    proxy.stdin.close()
    return proxy_rc, enc


def run_passes(test, tool, preset, passes, name, depth10=False, csp="i420", color_space=1,
               subsampling=2, src="tiny", logging=False, bitrate=0, frames=None):
    path = source(src)
    video = probe(path)[0][0]
    if frames:
        video["frameCount"] = frames
    w, h = video["width"], video["height"]
    cwd = tempfile.mkdtemp(dir=WORK.name)
    x264 = tool.startswith("x264")
    output = os.path.join(cwd, name + (".264" if x264 else ".hevc"))
    stats = os.path.join(cwd, "srs.stats")
    req = video_request(path, video, w, h, depth=10 if depth10 else 8, color_space=color_space,
                        subsampling=subsampling)
    for p in range(1, passes + 1):
        args = video_command(PRESETS.get(preset, preset), x264, passes, p, p == 1, video, w, h,
                             depth10, 0, csp, stats, logging, output, bitrate)
        proxy_rc, enc = encode(tool, req, args, cwd)
        test.assertEqual(enc.returncode, 0, f"{tool} pass {p}: {args}\n{enc.stderr[-2000:]!r}")
        test.assertEqual(proxy_rc, 0)
    test.assertFalse(os.path.exists(os.path.join(cwd, "NUL")), "a first pass wrote a file NUL")
    return output, video


class EncodeTest(unittest.TestCase):
    def check_stream(self, path, profile, frames, pix_fmt):
        info = ffprobe(path, "-count_frames", "-show_streams")["streams"][0]
        self.assertEqual(info["profile"], profile)
        self.assertEqual(int(info["nb_read_frames"]), frames)
        self.assertEqual(info["pix_fmt"], pix_fmt)

    def test_x264_slots_and_passes(self):
        for tool, preset, passes, depth10, profile, pix in (
                ("x264-8", "express", 1, False, "High", "yuv420p"),
                ("x264-8", "preview", 2, False, "High", "yuv420p"),
                ("x264-8", "normal", 3, False, "High", "yuv420p"),
                ("x264-10", "express", 2, True, "High 10", "yuv420p10le"),
                ("x264-10", "express", 1, False, "High 10", "yuv420p10le")):  # 8-bit input, 10-bit slot
            with self.subTest(tool=tool, preset=preset, passes=passes):
                # two-pass encoding needs a bitrate (the pipeline passes one unless the
                # preset's command has its own)
                out, video = run_passes(self, tool, preset, passes, "v0", depth10=depth10,
                                        bitrate=300 if passes > 1 and preset != "preview" else 0)
                self.check_stream(out, profile, video["frameCount"], pix)

    def test_x265_slots_and_passes(self):
        for tool, preset, passes, depth10, profile, pix in (
                ("x265-8", "normal_h265", 2, False, "Main", "yuv420p"),
                ("x265-10", "deluxe_h265", 1, True, "Main 10", "yuv420p10le"),
                ("x265-10", " --preset ultrafast", 3, True, "Main 10", "yuv420p10le")):
            with self.subTest(tool=tool, preset=preset, passes=passes):
                out, video = run_passes(self, tool, preset, passes, "v0", depth10=depth10,
                                        bitrate=200 if passes > 1 else 0, frames=12)
                self.check_stream(out, profile, 12, pix)

    def test_logging_and_other_subsamplings(self):
        out, video = run_passes(self, "x264-8", " --preset ultrafast --output-csp i422", 1, "v1",
                                csp="i422", subsampling=1, src="ffv1_422", logging=True)
        self.check_stream(out, "High 4:2:2", video["frameCount"], "yuv422p")
        out, video = run_passes(self, "x265-10", " --preset ultrafast", 1, "v2", depth10=True,
                                csp="i444", subsampling=0, src="ffv1_rgb")
        self.check_stream(out, "Rext", video["frameCount"], "yuv444p10le")  # Main 4:4:4 10

    def test_rgb_frames_keep_their_colours(self):
        # Lossless RGB through x264: the decoded result must equal the source's pixels, which
        # fails if the proxy's byte order is not what x264 reads as "rgb".
        for depth10 in (False, True):
            with self.subTest(depth10=depth10):
                tool = "x264-10" if depth10 else "x264-8"
                out, video = run_passes(self, tool, " --qp 0 --preset ultrafast --output-csp rgb", 1,
                                        "rgb", depth10=depth10, csp="rgb", color_space=0,
                                        subsampling=0, src="ffv1_rgb", frames=3)
                pix = "rgb48le" if depth10 else "rgb24"
                got = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-frames:v", "1", "-f", "rawvideo",
                                      "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
                want = subprocess.run(["ffmpeg", "-v", "error", "-i", source("ffv1_rgb"), "-frames:v", "1",
                                       "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                                      capture_output=True, check=True).stdout
                self.assertEqual(len(got), len(want))
                diff = max(abs(a - b) for a, b in zip(got, want))
                self.assertLessEqual(diff, 1, pix)


class MuxTest(unittest.TestCase):
    def encoded(self, tool, preset):
        out, video = run_passes(self, tool, preset, 1, "v0")
        return out, video

    def aac(self):
        path = source("tiny")
        audio = probe(path)[1][0]
        out = work_path("tiny.aac")
        if not os.path.exists(out):
            rc, data, err = run_proxy(audio_request(path, audio))
            self.assertEqual(rc, 0)
            enc = subprocess.run([TOOLS["aac"], "-br", "96000", "-if", "-", "-of", out], input=data,
                                 capture_output=True)
            self.assertEqual(enc.returncode, 0, enc.stderr)
        return out

    def frame_hashes(self, path):
        out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"],
                             capture_output=True, check=True, text=True).stdout
        return [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]

    def check_mp4(self, mp4, stream, video, tag):
        info = ffprobe(mp4, "-show_streams")["streams"]
        v = [s for s in info if s["codec_type"] == "video"][0]
        self.assertEqual(v["codec_tag_string"], tag)
        self.assertEqual(v["r_frame_rate"], f'{video["fpsNumerator"]}/{video["fpsDenominator"]}')
        # the same pictures in the same order
        self.assertEqual(self.frame_hashes(mp4), self.frame_hashes(stream))
        frames = ffprobe(mp4, "-select_streams", "v", "-show_entries", "frame=pts,pkt_duration")["frames"]
        self.assertEqual(len(frames), video["frameCount"])
        tb = v["time_base"].split("/")
        step = int(tb[1]) * video["fpsDenominator"] // (int(tb[0]) * video["fpsNumerator"])
        self.assertEqual([int(f["pts"]) for f in frames], [k * step for k in range(len(frames))])
        return info

    def test_h264_with_b_frames_and_audio(self):
        stream, video = self.encoded("x264-8", "express")
        mp4 = work_path("h264.mp4")
        rate = f'?fps={video["fpsNumerator"]}/{video["fpsDenominator"]}'
        for index_first in (True, False):
            args = ["--optimize-pd"] if index_first else []
            mux = subprocess.run([TOOLS["mux"], *args, "-i", stream + rate, "-i", self.aac(), "-o", mp4],
                                 capture_output=True)
            self.assertEqual(mux.returncode, 0, mux.stderr)
            info = self.check_mp4(mp4, stream, video, "avc1")
            self.assertEqual([s["codec_name"] for s in info], ["h264", "aac"])
            with open(mp4, "rb") as f:
                data = f.read()
            self.assertEqual(data.find(b"moov") < data.find(b"mdat"), index_first)

    def test_hevc_gets_hvc1(self):
        stream, video = self.encoded("x265-8", "normal_h265")
        mp4 = work_path("hevc.mp4")
        rate = f'?fps={video["fpsNumerator"]}/{video["fpsDenominator"]}'
        mux = subprocess.run([TOOLS["mux"], "-i", stream + rate, "-o", mp4], capture_output=True)
        self.assertEqual(mux.returncode, 0, mux.stderr)
        self.check_mp4(mp4, stream, video, "hvc1")

    def test_display_order_across_keyframes_and_open_gops(self):
        # Order counts restart at every IDR picture, run on across open-GOP key pictures
        # (H.264 recovery points, HEVC CRA with its skipped leading pictures), and go
        # below an HEVC IDR's for its decodable leading pictures.
        for tool, args in (
                ("x264-8", " --preset fast --keyint 7 --min-keyint 1 --bframes 3 --b-pyramid normal"),
                ("x264-8", " --preset fast --keyint 10 --open-gop --bframes 3"),
                ("x264-8", " --preset fast --bframes 0"),
                ("x265-8", " --preset ultrafast --keyint 8 --bframes 4"),
                ("x265-8", " --preset fast --keyint 12 --no-open-gop --radl 2 --bframes 4"),
                ("x265-8", " --preset fast --keyint 6 --b-pyramid --bframes 5")):
            with self.subTest(tool=tool, args=args):
                stream, video = run_passes(self, tool, args, 1, "order")
                mp4 = work_path("order.mp4")
                rate = f'?fps={video["fpsNumerator"]}/{video["fpsDenominator"]}'
                mux = subprocess.run([TOOLS["mux"], "-i", stream + rate, "-o", mp4], capture_output=True)
                self.assertEqual(mux.returncode, 0, mux.stderr)
                self.check_mp4(mp4, stream, video, "avc1" if tool.startswith("x264") else "hvc1")

    def test_failure_leaves_no_output(self):
        mp4 = work_path("failed.mp4")
        garbage = work_path("garbage.264")
        with open(garbage, "wb") as f:
            f.write(os.urandom(5000))
        for args in (["-i", work_path("missing.264?fps=25/1")], ["-i", garbage + "?fps=25/1"],
                     ["-i", self.aac(), "--bogus"]):
            with self.subTest(args=args):
                mux = subprocess.run([TOOLS["mux"], *args, "-o", mp4], capture_output=True)
                self.assertNotEqual(mux.returncode, 0)
                self.assertGreater(len(mux.stderr), 0)
                self.assertFalse(os.path.exists(mp4))
                self.assertFalse(os.path.exists(mp4 + ".partial"))


class AacTest(unittest.TestCase):
    def wav(self, name, *args):
        path = work_path(name)
        ffmpeg("-f", "lavfi", "-i", "sine=sample_rate=32000:duration=1.5", *args, path)
        return path

    def test_formats_lengths_and_stdin(self):
        cases = [("s16.wav", ["-ac", "2"], [], False), ("u8.wav", ["-c:a", "pcm_u8"], [], False),
                 ("s24.wav", ["-c:a", "pcm_s24le", "-ac", "6"], ["-cbr", "256000"], False),
                 ("f32.wav", ["-c:a", "pcm_f32le"], ["-br", "60000"], True),
                 ("f64.wav", ["-c:a", "pcm_f64le"], ["-q", "0.2", "-ignorelength"], True)]
        for name, make, options, piped in cases:
            with self.subTest(wav=name):
                wav = self.wav(name, *make)
                out = work_path(name + ".aac")
                if piped:   # through a pipe, the way ffmpeg writes an unseekable WAV
                    data = subprocess.run(["ffmpeg", "-v", "error", "-i", wav, "-c", "copy", "-f", "wav", "-"],
                                          capture_output=True, check=True).stdout
                    run = subprocess.run([TOOLS["aac"], *options, "-if", "-", "-of", out], input=data,
                                         capture_output=True)
                else:
                    run = subprocess.run([TOOLS["aac"], *options, "-if", wav, "-of", out], capture_output=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                info = ffprobe(out, "-show_streams")["streams"][0]
                self.assertEqual((info["codec_name"], info["profile"]), ("aac", "LC"))
                self.assertEqual(int(info["sample_rate"]), 32000)
                self.assertAlmostEqual(decoded_samples(out, 0) / 32000, 1.5, delta=0.05)

    def test_refusals_leave_no_output(self):
        wav = self.wav("plain.wav")
        out = work_path("refused.aac")
        not_wav = work_path("not.wav")
        with open(not_wav, "wb") as f:
            f.write(b"OggS" + bytes(100))
        for args in (["-he", "-if", wav], ["-hev2", "-if", wav], ["-x", "-if", wav],
                     ["-q", "2", "-if", wav], ["-if", not_wav], ["-if", work_path("none.wav")]):
            with self.subTest(args=args):
                run = subprocess.run([TOOLS["aac"], *args, "-of", out], capture_output=True)
                self.assertNotEqual(run.returncode, 0)
                self.assertGreater(len(run.stderr), 0)
                self.assertFalse(os.path.exists(out))
                self.assertFalse(os.path.exists(out + ".partial"))
        run = subprocess.run([TOOLS["aac"], "-he", "-if", wav, "-of", out], capture_output=True)
        self.assertIn(b"LC", run.stderr)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    for name in ("proxy", "aac", "mux", "x264-8", "x264-10", "x265-8", "x265-10"):
        parser.add_argument("--" + name, required=True)
    known, rest = parser.parse_known_args()
    TOOLS.update({k.replace("_", "-"): v for k, v in vars(known).items()})
    try:
        unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
    finally:
        WORK.cleanup()


if __name__ == "__main__":
    main()

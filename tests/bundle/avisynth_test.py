#!/usr/bin/env python3
"""AviSynth scripts through the proxy and the console program, against a real AviSynth+.

    avisynth_test.py --proxy P --program K --avisynth-lib DIR [unittest arguments]

DIR holds libavisynth.so (scripts/build-avisynth); it is put on the library path of the
programs under test only, as a user's installed AviSynth would be found. Without it the tests
say so in one line and exit with 77, which ctest counts as skipped.

Fixtures are scripts made of AviSynth's own sources (ColorBars, BlankClip, Tone), so no media
file is needed. The frames the proxy delivers are compared with what Debian's x264, reading the
same script through the same library, encodes losslessly; the audio with the tone it must be.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
import tools_test as tt  # noqa: E402  (the proxy's protocol helpers)
from lossless_config import LOSSLESS_CONFIG  # noqa: E402

SKIP = 77
ARGS = None
WORK = tempfile.TemporaryDirectory(prefix="kivo-avisynth-test-")
RGB, YCBCR = 0, 1
S444, S422, S420 = 0, 1, 2
INT, FLOAT = 1, 2


def with_avisynth(env=None):
    env = dict(os.environ if env is None else env)
    env["LD_LIBRARY_PATH"] = ARGS.avisynth_lib + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    return env


def run_proxy(req, cwd=None, env=None):
    proc = subprocess.run([ARGS.proxy], input=req, capture_output=True, cwd=cwd,
                          env=with_avisynth() if env is None else env, timeout=300)
    return proc.returncode, proc.stdout, proc.stderr


def write_script(name, text, folder=None):
    folder = folder or WORK.name
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text + "\n")
    return path


def probe(path, cwd=None):
    rc, out, err = run_proxy(tt.request(0, path), cwd=cwd)
    if rc != 0:
        raise AssertionError(f"probe of {path} failed with {rc}: {err!r}")
    v, a = struct.unpack_from("<II", out)
    assert len(out) == 8 + tt.VIDEO_SIZE * v + 24 * a, "reply length"
    videos = [dict(zip(tt.VIDEO_FIELDS, struct.unpack_from(tt.VIDEO_FORMAT, out, 8 + tt.VIDEO_SIZE * i))) for i in range(v)]
    audios = [dict(zip(tt.AUDIO_FIELDS, struct.unpack_from(tt.AUDIO_FORMAT, out, 8 + tt.VIDEO_SIZE * v + 24 * i)))
              for i in range(a)]
    return videos, audios


def x264_reference(script, x264_args, pix_fmt):
    """The script's frames as Debian's x264 encodes them losslessly, decoded to pix_fmt."""
    out = os.path.join(WORK.name, os.path.basename(script) + ".264")
    subprocess.run(["x264", "--quiet", "--qp", "0", "--preset", "ultrafast", *x264_args, "-o", out, script],
                   check=True, env=with_avisynth(), capture_output=True)
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", out, "-pix_fmt", pix_fmt,
                           "-f", "rawvideo", "-"], check=True, capture_output=True).stdout


CLIP = "ColorBars(width=160, height=120, pixel_type=\"{fmt}\").Trim(0, 11)"

# script, expected video record (bits, colour space, subsampling) or None, expected audio
# (kind, bits) or None, and for comparing frames: the reference script (None: the same one),
# the x264 arguments that keep it lossless, the pixel format of the proxy's raw frames and the
# factor between the reference's samples and the proxy's (ColorBars at 10 bits is the 8-bit
# bars times four; Debian's x264 reads neither high depths nor planar RGB from scripts).
RGB24_BARS = CLIP.format(fmt="RGB24")
YV12_BARS = CLIP.format(fmt="YV12")
PROBES = [
    ("yv12_audio", YV12_BARS, (8, YCBCR, S420), (FLOAT, 32), (None, [], "yuv420p", 1)),
    ("yv12_16bit_audio", YV12_BARS + ".ConvertAudioTo16bit()", (8, YCBCR, S420), (INT, 16),
     (None, [], "yuv420p", 1)),
    ("yv16", CLIP.format(fmt="YV16") + ".KillAudio()", (8, YCBCR, S422), None,
     (None, ["--output-csp", "i422"], "yuv422p", 1)),
    ("yuy2_24bit_audio", CLIP.format(fmt="YUY2") + ".ConvertAudioTo24bit()", (8, YCBCR, S422), (INT, 24),
     (None, ["--output-csp", "i422"], "yuv422p", 1)),
    ("yv24_32bit_audio", CLIP.format(fmt="YV24") + ".ConvertAudioTo32bit()", (8, YCBCR, S444), (INT, 32),
     (None, ["--output-csp", "i444"], "yuv444p", 1)),
    ("yv411", CLIP.format(fmt="YV411") + ".KillAudio()", (8, YCBCR, S420), None, None),
    ("grey_8bit_audio", YV12_BARS + ".ConvertToY().ConvertAudioTo8bit()", (8, YCBCR, S444), (INT, 8),
     (YV12_BARS, [], "grey", 1)),
    ("rgb24", RGB24_BARS, (8, RGB, S444), (FLOAT, 32), (None, ["--output-csp", "rgb"], "rgb24", 1)),
    ("rgb32", CLIP.format(fmt="RGB32"), (8, RGB, S444), (FLOAT, 32), (None, ["--output-csp", "rgb"], "rgb24", 1)),
    ("planar_rgb", CLIP.format(fmt="RGBP"), (8, RGB, S444), (FLOAT, 32),
     (RGB24_BARS, ["--output-csp", "rgb"], "rgb24", 1)),
    ("yuv420_10bit", CLIP.format(fmt="YUV420P10"), (16, YCBCR, S420), (FLOAT, 32), (YV12_BARS, [], "yuv420p", 4)),
    ("yuv422_12bit", CLIP.format(fmt="YUV422P12"), (16, YCBCR, S422), (FLOAT, 32), None),
    ("yuv444_14bit", CLIP.format(fmt="YUV444P14"), (16, YCBCR, S444), (FLOAT, 32), None),
    ("yuv420_16bit", CLIP.format(fmt="YUV420P16"), (16, YCBCR, S420), (FLOAT, 32), None),
    ("grey_16bit", YV12_BARS + ".ConvertToY().ConvertBits(16).KillAudio()", (16, YCBCR, S444), None, None),
    ("rgb48", CLIP.format(fmt="RGB48"), (16, RGB, S444), (FLOAT, 32), None),
    ("planar_rgb_10bit", CLIP.format(fmt="RGBP10"), (16, RGB, S444), (FLOAT, 32), None),
    # no conversion for floating-point pictures: reported with 32 bits, which the program drops
    ("yuv420_float", CLIP.format(fmt="YUV420PS"), (32, YCBCR, S420), (FLOAT, 32), None),
    ("audio_only", "Tone(length=0.5, frequency=1000, samplerate=44100, channels=1)", None, (FLOAT, 32), None),
]


class ProbeAndTransferTest(unittest.TestCase):
    def test_each_colour_family_and_depth(self):
        for name, text, video, audio, lossless in PROBES:
            with self.subTest(name=name):
                script = write_script(name + ".avs", text)
                videos, audios = probe(script)
                self.assertEqual(len(videos), 1 if video else 0)
                self.assertEqual(len(audios), 1 if audio else 0)
                if video:
                    v = videos[0]
                    self.assertEqual((v["bitsPerSample"], v["colorSpace"], v["subsampling"]), video)
                    self.assertEqual((v["width"], v["height"], v["streamNumber"], v["frameCount"]), (160, 120, 0, 12))
                    self.assertEqual((v["fpsNumerator"], v["fpsDenominator"]), (30000, 1001))
                if audio:
                    a = audios[0]
                    self.assertEqual((a["sampleKind"], a["bitsPerSample"]), audio)
                    self.assertEqual(a["streamNumber"], 1 if video else 0)
                if lossless:
                    self.check_frames(script, videos[0], *lossless)
                elif video and video[0] in (8, 16):
                    self.check_scaled(script, videos[0])

    def check_frames(self, script, video, reference_text, x264_args, pix_fmt, factor):
        space, sub = video["colorSpace"], video["subsampling"]
        depth = 10 if video["bitsPerSample"] == 16 else 8
        rc, out, err = run_proxy(tt.video_request(script, video, 160, 120, depth=depth, color_space=space,
                                                  subsampling=sub, input_range=1, output_range=1))
        self.assertEqual(rc, 0, err)
        self.assertEqual(tt.progress_values(err)[-1], 100)
        if reference_text is not None:
            script = write_script(os.path.basename(script) + ".reference.avs", reference_text)
        reference = x264_reference(script, x264_args, "yuv420p" if pix_fmt == "grey" else pix_fmt)
        if factor != 1:
            reference = struct.pack(f"<{len(reference)}H", *(v * factor for v in reference))
        if pix_fmt == "grey":
            # A grey clip goes out as 4:4:4 with neutral chroma; its luma is that of the 4:2:0
            # bars it was taken from.
            luma = 160 * 120
            self.assertEqual(len(out), 12 * 3 * luma)
            frames = [out[i * 3 * luma:(i + 1) * 3 * luma] for i in range(12)]
            self.assertEqual(b"".join(f[:luma] for f in frames),
                             b"".join(reference[i * luma * 3 // 2:i * luma * 3 // 2 + luma] for i in range(12)))
            self.assertTrue(all(f[luma:] == b"\x80" * (2 * luma) for f in frames))
            return
        self.assertEqual(len(out), 12 * tt.frame_size(160, 120, depth, space, sub))
        self.assertEqual(out, reference, "the proxy's frames differ from what AviSynth renders")

    def check_scaled(self, script, video):
        # Every resize method to half size: the frame count and size are certain.
        space = video["colorSpace"]
        for method in range(7):
            rc, out, err = run_proxy(tt.video_request(script, video, 80, 60, depth=8, color_space=space,
                                                      subsampling=S444 if space == RGB else S420,
                                                      standard=method % 2, resize=method))
            self.assertEqual(rc, 0, err)
            self.assertEqual(len(out), 12 * tt.frame_size(80, 60, 8, space, S444 if space == RGB else S420))

    def test_deep_pictures_match_their_10_bit_twin(self):
        # The same bars at 16 and 12 bits come out as 10-bit frames within one step of the
        # 10-bit clip's (which x264 confirmed above); a wrong plane or byte order would not.
        base = CLIP.format(fmt="YUV420P10")
        twin = write_script("twin10.avs", base)
        v10 = probe(twin)[0][0]
        _, reference, _ = run_proxy(tt.video_request(twin, v10, 160, 120, depth=10))
        for bits in (12, 16):
            with self.subTest(bits=bits):
                deep = write_script(f"deep{bits}.avs", base + f".ConvertBits({bits})")
                v = probe(deep)[0][0]
                rc, out, err = run_proxy(tt.video_request(deep, v, 160, 120, depth=10))
                self.assertEqual(rc, 0, err)
                a = struct.unpack(f"<{len(reference) // 2}H", reference)
                b = struct.unpack(f"<{len(out) // 2}H", out)
                self.assertEqual(len(a), len(b))
                self.assertLessEqual(max(abs(x - y) for x, y in zip(a, b)), 1)

    def test_audio_is_the_tone(self):
        for channels, convert, bits, unpack, scale in ((1, "", 32, "f", 1.0), (2, ".ConvertAudioTo16bit()", 16, "h", 32767.0)):
            with self.subTest(channels=channels, bits=bits):
                script = write_script(f"tone{channels}.avs", f"Tone(length=1.5, frequency=1000, samplerate=44100, "
                                      f"channels={channels}){convert}")
                _, audios = probe(script)
                a = audios[0]
                self.assertEqual((a["sampleRate"], a["channels"], a["sampleCount"]), (44100, channels, 66150))
                rc, out, err = tt_run_audio(script, a)
                self.assertEqual(rc, 0, err)
                values = tt.progress_values(err)
                self.assertEqual(values, sorted(values))
                self.assertEqual(values[-1], 100)
                fmt, data, _ = tt.parse_wav(out)
                self.assertEqual((fmt["channels"], fmt["rate"], fmt["bits"]), (channels, 44100, bits))
                self.assertEqual(len(data), 66150 * channels * bits // 8)
                samples = struct.unpack(f"<{len(data) * 8 // bits}{unpack}", data)
                worst = max(abs(samples[i] / scale - math.sin(2 * math.pi * 1000 * (i // channels) / 44100))
                            for i in range(0, len(samples), 7))
                self.assertLess(worst, 2e-4)


def tt_run_audio(script, audio):
    return run_proxy(tt.audio_request(script, audio))


class ScriptFolderTest(unittest.TestCase):
    def test_sibling_imported_by_bare_name(self):
        # As the program runs it: the proxy in the script's folder, given the link's bare name.
        folder = tempfile.mkdtemp(dir=WORK.name)
        write_script("parts.avsi", "function Bars() { return " + CLIP.format(fmt="YV12") + " }", folder)
        main = write_script("main.avs", 'Import("parts.avsi")\nBars()', folder)
        link = os.path.join(folder, "~kivo_encoder.tmp.avs")
        os.link(main, link)
        rc, out, err = run_proxy(tt.request(0, "~kivo_encoder.tmp.avs"), cwd=folder)
        self.assertEqual(rc, 0, err)
        self.assertEqual(struct.unpack_from("<II", out), (1, 1))

    def test_failing_scripts_report_avisynth_message(self):
        # The first fields as the script's probe gives them; what a script cannot say stays 0.
        video = dict.fromkeys(tt.VIDEO_FIELDS, 0)
        video.update(zip(tt.VIDEO_FIELDS, (1, 24, 160, 120, 8, 1, 2, 0, 0, 10)))
        audio = dict(zip(tt.AUDIO_FIELDS, (44100, 0, 2, 2, 32, 0, 1, 10)))
        all_requests = lambda s: (tt.request(0, s), tt.video_request(s, video, 160, 120), tt.audio_request(s, audio))
        cases = [
            ("Foo()", "There is no function named 'Foo'", all_requests),
            ("BlankClip()\nColorBars(", "line 2", all_requests),
            ('Import("no-such-part.avsi")', "no-such-part.avsi", all_requests),
            ("BlankClip().KillVideo().KillAudio()", "neither video nor audio", lambda s: (tt.request(0, s),)),
            ("Tone()", "is not a video stream of the script", lambda s: (tt.video_request(s, video, 160, 120),)),
            ("BlankClip().KillAudio()", "is not an audio stream of the script", lambda s: (tt.audio_request(s, audio),)),
        ]
        for text, message, requests in cases:
            with self.subTest(text=text):
                script = write_script("failing.avs", text)
                for req in requests(script):
                    rc, out, err = run_proxy(req)
                    self.assertNotEqual(rc, 0)
                    self.assertEqual(out, b"")
                    self.assertIn(message.encode(), err)

    def test_without_avisynth_the_library_is_named(self):
        script = write_script("plain.avs", CLIP.format(fmt="YV12"))
        env = dict(os.environ)
        env.pop("LD_LIBRARY_PATH", None)
        rc, out, err = run_proxy(tt.request(0, script), env=env)
        self.assertNotEqual(rc, 0)
        self.assertIn(b"AviSynth scripts need an AviSynth library", err)
        self.assertIn(b"libavisynth.so", err)


def read_log(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-16-le")


class ProgramTest(unittest.TestCase):
    """Whole tasks of the console program, whose archive carries the proxy."""

    def encode(self, *sources):
        config = os.path.join(WORK.name, "avisynth.xml")
        with open(config, "w") as f:
            f.write(LOSSLESS_CONFIG)
        return subprocess.run([ARGS.program, "encode", config, "--preset", "lossless", *sources],
                              capture_output=True, env=with_avisynth(), timeout=600)

    def test_script_becomes_mp4_with_avisynths_frames(self):
        folder = tempfile.mkdtemp(dir=WORK.name)
        write_script("parts.avsi", "function Bars() { return ColorBars(width=320, height=240, pixel_type=\"YV12\")"
                     ".Trim(0, 47) }", folder)
        script = write_script("clip.avs", 'Import("parts.avsi")\nBars()', folder)
        failing = write_script("broken.avs", "Foo()", folder)
        done = self.encode(script, failing)
        self.assertNotEqual(done.returncode, 0, "a task failed, so the run is not a success")

        result = os.path.join(folder, "clip_ll.mp4")
        self.assertTrue(os.path.exists(result), done.stderr.decode(errors="replace"))
        streams = tt.ffprobe(result, "-show_streams", "-count_frames")["streams"]
        self.assertEqual([s["codec_type"] for s in streams], ["video", "audio"])
        video, audio = streams
        self.assertEqual((video["width"], video["height"], int(video["nb_read_frames"])), (320, 240, 48))
        self.assertEqual(video["avg_frame_rate"], "30000/1001")
        self.assertEqual((audio["codec_name"], audio["channels"], audio["sample_rate"]), ("aac", 2, "48000"))
        decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", result, "-map", "0:v",
                                  "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"], check=True, capture_output=True).stdout
        self.assertEqual(decoded, x264_reference(script, [], "yuv420p"))
        log = read_log(os.path.join(folder, "clip_ll.log.txt"))
        self.assertIn("task finished", log)
        self.assertFalse(os.path.exists(os.path.join(folder, "~kivo_encoder.tmp.avs")))

        log = read_log(os.path.join(folder, "broken_ll.log.txt"))
        self.assertIn("[avproxy] AviSynth: Script error: There is no function named 'Foo'", log)
        self.assertIn("task failed: ZIZivav failed to retrieve media info", log)
        self.assertFalse(os.path.exists(os.path.join(folder, "broken_ll.mp4")))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--proxy", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--avisynth-lib", default="")
    ARGS, rest = parser.parse_known_args()
    if not ARGS.avisynth_lib or not os.path.exists(os.path.join(ARGS.avisynth_lib, "libavisynth.so")):
        print("AviSynth+ is not built here (scripts/build-avisynth): the script tests are skipped")
        return SKIP
    tt.TOOLS["proxy"] = ARGS.proxy
    try:
        return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1
    finally:
        WORK.cleanup()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Flash-and-beep lip-sync check.

make_source() writes a clip whose video is black with one white frame at each of the given
times and whose audio is silence with a short 1 kHz beep starting at the same times.
measure() decodes a file as a player does (the ffmpeg tool: edit lists and encoder priming
honoured, one clock for both streams), finds each flash (a frame whose mean luma jumps above
half scale) and each beep (the first loud sample after a stretch of silence), and returns
every beep's offset from its flash in milliseconds: positive when the sound comes late.

    sync_check.py make [--times 1,3] [--duration 4] [--rate 25] OUT [-- ffmpeg output args...]
    sync_check.py measure FILE
"""
import argparse
import re
import struct
import subprocess
import sys
import tempfile
import os

SAMPLE_RATE = 48000
BEEP_SECONDS = 0.1
# Tiny pictures: the flash fills the frame, so a thumbnail's mean is enough.
THUMB = 16
LOUD = 0.05 * 32768      # the beep's amplitude is 0.5; coding noise stays far below this
QUIET_BEFORE = 0.05      # seconds of silence that must precede an onset


def ffmpeg(*args, capture=False):
    return subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-y", *args], check=True,
                          capture_output=True if capture else False)


def beep_expression(times):
    parts = "+".join(f"between(t,{t},{t + BEEP_SECONDS})" for t in times)
    return f"0.5*sin(2*PI*1000*t)*gt({parts},0)"


def source_inputs(times, duration=4.0, rate="25", size="160x120", video_chain="", audio_chain="",
                  audio_duration=None):
    """ffmpeg input arguments for the flash-and-beep clip; the flash frame is the one
    whose time slot starts at each time (times should fall on frame boundaries).
    video_chain and audio_chain are filters appended to each stream's generator (",trim=..."):
    trims that keep time stamps make a stream start late, aselect leaves holes."""
    frames = "+".join(f"eq(n,round({t}*{rate}))" for t in times)
    video = (f"color=black:size={size}:rate={rate}:duration={duration},"
             f"drawbox=color=white:t=fill:enable='{frames}',format=yuv420p{video_chain}")
    audio = (f"aevalsrc='{beep_expression(times)}':s={SAMPLE_RATE}:d={audio_duration or duration}"
             f"{audio_chain}")
    return ["-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio]


def make_source(path, output_args, times=(1.0, 3.0), duration=4.0, rate="25", **chains):
    # -copyts: streams keep the times their generators give them (a trimmed one starts late).
    ffmpeg("-v", "error", "-copyts", *source_inputs(times, duration, rate, **chains), *output_args, path)
    return path


def _shown_times(stderr, name):
    """The pts (microseconds, after settb=AVTB) of every frame a showinfo filter logged."""
    return [int(m.group(1)) / 1e6 for m in
            re.finditer(r"Parsed_" + name + r"_\d+ @ [^]]*\] n:\s*\d+ pts:\s*(-?\d+)", stderr)]


# -copyts: the streams' own time stamps, on the clock they share in the file (ffmpeg would
# otherwise shift each stream on its own for some containers, MPEG-TS among them). Edit
# lists and encoder priming are still applied, by the demuxer and the decoder.
def _video_flashes(path, work):
    raw = os.path.join(work, "v.gray")
    done = ffmpeg("-v", "info", "-copyts", "-i", path, "-map", "0:v:0", "-an",
                  "-vf", f"settb=AVTB,scale={THUMB}:{THUMB},format=gray,showinfo",
                  "-fps_mode", "passthrough", "-f", "rawvideo", raw, capture=True)
    times = _shown_times(done.stderr.decode(errors="replace"), "showinfo")
    with open(raw, "rb") as f:
        data = f.read()
    size = THUMB * THUMB
    if len(data) != size * len(times):
        raise RuntimeError(f"{len(times)} frame times for {len(data) // size} frames")
    flashes, bright = [], False
    for i, t in enumerate(times):
        mean = sum(data[i * size:(i + 1) * size]) / size
        if mean > 128 and not bright:
            flashes.append(t)
        bright = mean > 128
    return flashes


def _audio_onsets(path, work):
    raw = os.path.join(work, "a.s16")
    # aresample's async mode places samples by their time stamps, as a player does: silence
    # where the audio has a hole, a cut where it overlaps itself.
    done = ffmpeg("-v", "info", "-copyts", "-i", path, "-map", "0:a:0", "-vn",
                  "-af", f"asettb=AVTB,ashowinfo,aresample={SAMPLE_RATE}:async=1:min_hard_comp=0.005",
                  "-ac", "1", "-f", "s16le", raw, capture=True)
    shown = _shown_times(done.stderr.decode(errors="replace"), "ashowinfo")
    if not shown:
        raise RuntimeError("no audio decoded")
    with open(raw, "rb") as f:
        data = f.read()
    samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
    need_quiet = int(QUIET_BEFORE * SAMPLE_RATE)
    onsets, quiet = [], need_quiet
    for i, s in enumerate(samples):
        if abs(s) >= LOUD:
            if quiet >= need_quiet:
                onsets.append(shown[0] + i / SAMPLE_RATE)
            quiet = 0
        else:
            quiet += 1
    return onsets


def measure(path):
    """(flash times, beep times, offsets in ms): each beep paired with the nearest flash."""
    with tempfile.TemporaryDirectory(prefix="kivo-sync-") as work:
        flashes = _video_flashes(path, work)
        beeps = _audio_onsets(path, work)
    offsets = []
    for beep in beeps:
        if flashes:
            flash = min(flashes, key=lambda f: abs(f - beep))
            offsets.append(round((beep - flash) * 1000.0, 1))
    return flashes, beeps, offsets


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    make = sub.add_parser("make")
    make.add_argument("out")
    make.add_argument("--times", default="1,3")
    make.add_argument("--duration", type=float, default=4.0)
    make.add_argument("--rate", default="25")
    check = sub.add_parser("measure")
    check.add_argument("file")
    argv = sys.argv[1:]
    output_args = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    if args.command == "make":
        times = [float(t) for t in args.times.split(",")]
        make_source(args.out, output_args, times, args.duration, args.rate)
        return 0
    flashes, beeps, offsets = measure(args.file)
    print("flashes (s):", " ".join(f"{t:.3f}" for t in flashes))
    print("beeps (s):  ", " ".join(f"{t:.4f}" for t in beeps))
    print("beep - flash (ms):", " ".join(f"{o:+.1f}" for o in offsets))
    return 0


if __name__ == "__main__":
    sys.exit(main())

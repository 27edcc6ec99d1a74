#!/usr/bin/env python3
"""Media proxy throughput against the ffmpeg command-line tool, side by side in one run.

For each case the same source is decoded and converted to the same raw format and
written to the same kind of pipe (read by `cat` into /dev/null):
  proxy   zizivav, transfer-video request
  ffmpeg  ffmpeg -i SRC -f rawvideo -pix_fmt ... -
and then both feed the same x264 command (proxy -> x264 against ffmpeg -> x264).
Runs alternate and the best of --runs is kept. Ratios are proxy time / ffmpeg time:
the targets are at most 1.00 for the conversion and at most 1.02 for the chain. The CPU
time of the decoding process is printed too: on a busy machine it is the steadier figure.

Needs only ffmpeg, x264 and a built proxy:
  python3 bench/proxy/proxy_bench.py [--proxy build/native/bundle/zizivav/zizivav]
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

VIDEO_FORMAT = "<IIIIBBBBIQ"
RESIZE_METHODS = ["point", "linear", "bicubic", "gauss", "sinc", "lanczos", "spline"]
SWS_NAMES = ["neighbor", "bilinear", "bicubic", "gauss", "sinc", "lanczos", "spline"]


def request(kind, path, payload=b""):
    units = path.encode("utf-16-le")
    return bytes([kind]) + struct.pack("<I", len(units) // 2) + units + \
        struct.pack("<I", len(payload)) + payload


def probe(proxy, path):
    out = subprocess.run([proxy], input=request(0, path), capture_output=True, check=True).stdout
    v, _ = struct.unpack_from("<II", out)
    if v == 0:
        sys.exit(f"no video stream in {path}")
    return struct.unpack_from(VIDEO_FORMAT, out, 8)


def timed(commands, stdin_bytes=None):
    """Runs a pipeline of commands (the first gets stdin_bytes, the last writes to
    /dev/null); returns the wall time until every process has ended and the CPU time
    (user + system) of the first process, the one that decodes and converts."""
    start = time.perf_counter()
    procs = []
    previous = subprocess.PIPE if stdin_bytes is not None else subprocess.DEVNULL
    for i, cmd in enumerate(commands):
        last = i == len(commands) - 1
        proc = subprocess.Popen(cmd, stdin=previous, stdout=subprocess.DEVNULL if last else subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        if i == 0 and stdin_bytes is not None:
            proc.stdin.write(stdin_bytes)
            proc.stdin.flush()
        elif i > 0:
            procs[-1].stdout.close()  # only the next process holds the read end
        previous = proc.stdout
        procs.append(proc)
    codes, cpu = [], 0.0
    for i, proc in enumerate(procs):
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        codes.append(proc.returncode)
        if i == 0:
            cpu = usage.ru_utime + usage.ru_stime
    elapsed = time.perf_counter() - start
    if procs[0].stdin:
        procs[0].stdin.close()
    if any(codes):
        raise RuntimeError(f"pipeline failed {codes}: {commands}")
    return elapsed, cpu


def make_source(folder, codec, size, seconds):
    path = os.path.join(folder, f"bench_{codec}_{size}.avi")
    if not os.path.exists(path):
        args = {"h264": ["-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p"],
                "mjpeg": ["-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"]}[codec]
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=size={size}:rate=30000/1001:duration={seconds}",
                        "-f", "lavfi", "-i", f"sine=sample_rate=48000:duration={seconds}",
                        *args, "-c:a", "pcm_s16le", path], check=True)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--proxy", default=os.path.join(ROOT, "build/native/bundle/zizivav/zizivav"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=10, help="length of the generated sources")
    parser.add_argument("--x264-preset", default="veryfast")
    args = parser.parse_args()
    if not os.access(args.proxy, os.X_OK):
        sys.exit(f"no proxy at {args.proxy}: build it (cmake --build build/native) or pass --proxy")

    # source codec, source size, output size, resize method (index), 10-bit output
    cases = [("h264", "1280x720", (1280, 720), 6, False),
             ("h264", "1920x1080", (1280, 720), 6, False),
             ("mjpeg", "1280x720", (1280, 720), 6, False),
             ("h264", "1280x720", (1280, 720), 6, True)]
    with tempfile.TemporaryDirectory(prefix="kivo-proxy-bench-") as folder:
        print(f"best of {args.runs} runs, {args.seconds} s sources at 29.97 fps; times in seconds")
        print(f"{'case':52} {'proxy':>7} {'ffmpeg':>7} {'ratio':>6}   "
              f"{'proxy':>6} {'ffmpeg':>6} {'ratio':>6}")
        print(f"{'':52} {'wall time':^22}   {'CPU time of the decoder':^22}")
        worst = {"convert": 0.0, "chain": 0.0, "convert cpu": 0.0}
        for codec, size, (w, h), method, ten in cases:
            src = make_source(folder, codec, size, args.seconds)
            info = probe(args.proxy, src)
            frames = info[9]
            settings = struct.pack("<IIBBBBBBBB", w, h, 10 if ten else 8, 1, 2, 0, 0, 0, method, 0)
            req = request(2, src, struct.pack(VIDEO_FORMAT, *info) + settings)
            pix = "yuv420p10le" if ten else "yuv420p"
            # MJPEG pictures are full range: both convert them to TV range on the way.
            ffmpeg_cmd = ["ffmpeg", "-nostdin", "-v", "error", "-i", src, "-an", "-sws_flags", SWS_NAMES[method],
                          "-vf", f"scale={w}:{h}", "-frames:v", str(frames), "-f", "rawvideo", "-pix_fmt", pix, "-"]
            x264 = ["x264", "--preset", args.x264_preset, "--quiet", "--log-level", "none", "--sar", "1:1",
                    "--fps", f"{info[1]}/{info[0]}", "--input-res", f"{w}x{h}", "--input-depth",
                    "10" if ten else "8", "--input-range", "tv", "--input-csp", "i420",
                    "--output-depth", "10" if ten else "8", "-o", os.devnull, "-"]
            label = f"{codec} {size} -> {w}x{h} {pix} {RESIZE_METHODS[method]}"
            for kind, tail in (("convert", [["cat"]]), ("chain", [x264])):
                proxy_runs, ffmpeg_runs = [], []
                for _ in range(args.runs):
                    proxy_runs.append(timed([[args.proxy], *tail], req))
                    ffmpeg_runs.append(timed([ffmpeg_cmd, *tail]))
                pw, pc = min(r[0] for r in proxy_runs), min(r[1] for r in proxy_runs)
                fw, fc = min(r[0] for r in ffmpeg_runs), min(r[1] for r in ffmpeg_runs)
                worst[kind] = max(worst[kind], pw / fw)
                if kind == "convert":
                    worst["convert cpu"] = max(worst["convert cpu"], pc / fc)
                name = f"{label} {'| cat' if kind == 'convert' else '| x264'}"
                print(f"{name:52} {pw:7.2f} {fw:7.2f} {pw / fw:6.3f}   {pc:6.2f} {fc:6.2f} {pc / fc:6.3f}",
                      flush=True)
        print(f"worst wall-time ratio: conversion {worst['convert']:.3f} (target <= 1.00), "
              f"chain {worst['chain']:.3f} (target <= 1.02); "
              f"worst CPU-time ratio of the conversion {worst['convert cpu']:.3f}")
        load = os.getloadavg()[0]
        if load > os.cpu_count():
            print(f"note: load average {load:.1f} on {os.cpu_count()} cores during the run; wall times are noisy")


if __name__ == "__main__":
    main()

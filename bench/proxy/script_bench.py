#!/usr/bin/env python3
"""AviSynth script into x264: the proxy feeding x264 against x264 reading the script itself,
side by side in one run.

  chain   zizivav (transfer-video request) | x264 ... -
  x264    x264 ... script.avs                 (its own AviSynth input, the same library)

Both encode the same 720p script of --seconds seconds with the same x264 options to /dev/null.
Runs alternate and the best of --runs is kept. The ratio is chain time / x264 time; the target
is at most 1.02. The CPU time of all processes of each side is printed too: on a busy machine
(where the chain's extra process also wins it a larger share of the cores) it is the steadier
figure of what the chain costs. AviSynth+ comes from scripts/build-avisynth:
  python3 bench/proxy/script_bench.py [--proxy PATH] [--avisynth-lib DIR]
"""
import argparse
import os
import resource
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from proxy_bench import ROOT, VIDEO_FORMAT, probe, request, timed  # noqa: E402

# Moving pictures (bars scrolling across, a running time code and frame number, sharpened
# edges), so both x264 and AviSynth have real work in every frame.
SCRIPT = """wide = ColorBarsHD(width=2560, height=720).ConvertToRGB32().KillAudio().Trim(0, {last})
moving = Animate(0, {last}, "Crop", wide, 0, 0, 1280, 720, wide, 1280, 0, 1280, 720)
moving.ShowSMPTE(size=160).ShowFrameNumber(scroll=true, size=80).Sharpen(1.0).ConvertToYV12()"""


def measured(commands, stdin_bytes=None):
    """Wall time of the pipeline and the CPU time (user + system) of all its processes."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall, _ = timed(commands, stdin_bytes)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def default_avisynth_lib():
    current = "/var/cache/kivo-encoder/avisynth/current"
    if os.path.exists(current):
        with open(current) as f:
            return f.read().strip()
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--proxy", default=os.path.join(ROOT, "build/native/bundle/zizivav/zizivav"))
    parser.add_argument("--avisynth-lib", default=default_avisynth_lib(), help="folder of libavisynth.so")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=30, help="length of the script's clip")
    parser.add_argument("--x264-preset", default="veryfast")
    args = parser.parse_args()
    if not os.access(args.proxy, os.X_OK):
        sys.exit(f"no proxy at {args.proxy}: build it (cmake --build build/native) or pass --proxy")
    if not os.path.exists(os.path.join(args.avisynth_lib, "libavisynth.so")):
        sys.exit("no libavisynth.so: run scripts/build-avisynth or pass --avisynth-lib")
    os.environ["LD_LIBRARY_PATH"] = args.avisynth_lib

    with tempfile.TemporaryDirectory(prefix="kivo-script-bench-") as folder:
        script = os.path.join(folder, "bench.avs")
        frames = round(args.seconds * 30000 / 1001)
        with open(script, "w") as f:
            f.write(SCRIPT.format(last=frames - 1) + "\n")
        info = probe(args.proxy, script)
        settings = struct.pack("<IIBBBBBBBB", 1280, 720, 8, 1, 2, 0, 0, 0, 6, 0)
        req = request(2, script, struct.pack(VIDEO_FORMAT, *info) + settings)
        options = ["--preset", args.x264_preset, "--quiet", "--log-level", "none", "--sar", "1:1",
                   "--output-depth", "8", "-o", os.devnull]
        piped = ["x264", *options, "--fps", f"{info[1]}/{info[0]}", "--input-res", "1280x720",
                 "--input-depth", "8", "--input-range", "tv", "--input-csp", "i420", "-"]
        direct = ["x264", *options, script]
        chain_runs, own_runs = [], []
        for _ in range(args.runs):
            chain_runs.append(measured([[args.proxy], piped], req))
            own_runs.append(measured([direct]))
        chain, own = min(r[0] for r in chain_runs), min(r[0] for r in own_runs)
        chain_cpu, own_cpu = min(r[1] for r in chain_runs), min(r[1] for r in own_runs)
        print(f"best of {args.runs} runs, {frames} frames of 1280x720 YV12 from a script; times in seconds")
        print(f"{'case':36} {'chain':>7} {'x264':>7} {'ratio':>6}   {'chain':>6} {'x264':>6} {'ratio':>6}")
        print(f"{'':36} {'wall time':^22}   {'CPU time, all processes':^22}")
        print(f"{'script 1280x720 -> x264 ' + args.x264_preset:36} {chain:7.2f} {own:7.2f} {chain / own:6.3f}   "
              f"{chain_cpu:6.2f} {own_cpu:6.2f} {chain_cpu / own_cpu:6.3f}")
        print(f"wall-time ratio {chain / own:.3f} (target <= 1.02), CPU-time ratio {chain_cpu / own_cpu:.3f}")
        load = os.getloadavg()[0]
        if load > os.cpu_count():
            print(f"note: load average {load:.1f} on {os.cpu_count()} cores during the run; wall times are noisy")


if __name__ == "__main__":
    main()

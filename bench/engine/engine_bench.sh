#!/usr/bin/env bash
# kivo-encoder against the same job done by hand with the public tools, side by side in one
# run: a 30-second 1280x720 clip, one x264 pass at --preset fast, AAC at 128 kbit/s, MP4.
#
#   bash bench/engine/engine_bench.sh [KIVO_ENCODER] [RUNS]
#
# By hand: ffmpeg decodes into x264 through a pipe, ffmpeg's AAC encoder, ffmpeg muxes.
# Both run at nice 19, since the program starts its tools at idle priority. Prints the wall
# times (best of RUNS, interleaved), their ratio, the fixed cost per task and the program's
# own peak memory (VmHWM of kivo-encoder itself, not of its tools).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
kivo=${1:-$here/build/native/cli/kivo-encoder}
runs=${2:-2}
[ -x "$kivo" ] || { echo "no kivo-encoder at $kivo (build the native preset first)" >&2; exit 2; }
kivo=$(realpath "$kivo")  # the runs below happen inside the work folder

# The program keeps one temporary folder per file system, in its root: /dev/shm is a file
# system of its own, so other runs on the root file system do not share it.
base=${KIVO_BENCH_DIR:-/dev/shm}
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/kivo-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=30 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 \
  -c:v mpeg4 -q:v 3 -c:a pcm_s16le -ac 2 clip.avi
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.04 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.04 \
  -c:v mpeg4 -q:v 3 -c:a pcm_s16le -ac 2 frame.avi
cat > bench.config.xml <<'XML'
<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets><preset name="bench" suffix="_bench" on="1"><hint quality="8" compression="8" speed="8" streaming="0"/><audio cmd="-br 128000"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0" max_width="0" max_height="0" cmd="--preset fast"/><muxing container="mp4" cmd=""/></preset></presets></kivo_encoder>
XML

calc() { awk "BEGIN { print $* }"; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# "wall cpu" of a command: elapsed seconds, and user + system seconds of it and of every
# process it waited for (the program reaps its tools, so theirs are included).
timed() {
  local TIMEFORMAT='%R %U %S' line
  line=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  set -- $line
  echo "$1 $(calc "$2 + $3")"
}

kivo_task() { "$kivo" bench.config.xml --preset bench --no-log "$1"; }

by_hand() {
  nice -n 19 ffmpeg -nostdin -v error -i clip.avi -f rawvideo -pix_fmt yuv420p - |
    nice -n 19 x264 --preset fast --sar 1:1 --fps 25/1 --demuxer raw --input-res 1280x720 --input-depth 8 \
      --input-range tv --input-csp i420 --log-level none --quiet -o hand.264 -
  nice -n 19 ffmpeg -nostdin -v error -y -i clip.avi -vn -c:a aac -b:a 128k -f adts hand.aac
  nice -n 19 ffmpeg -nostdin -v error -y -r 25 -i hand.264 -i hand.aac -c copy -movflags +faststart hand.mp4
}

# The program's own peak resident memory, sampled until it ends (VmHWM only grows).
kivo_peak() {
  local pid peak=0 hwm
  "$kivo" bench.config.xml --preset bench --no-log "$1" >/dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ]; then peak=$hwm; fi
    sleep 0.01
  done
  wait "$pid"
  echo "$peak"
}

best_kivo=; best_hand=; cpu_kivo=; cpu_hand=
for ((i = 1; i <= runs; i++)); do
  read -r t tc < <(timed kivo_task clip.avi)
  read -r h hc < <(timed by_hand)
  echo "run $i: kivo-encoder ${t}s wall ${tc}s cpu, by hand ${h}s wall ${hc}s cpu"
  if [ -z "$best_kivo" ] || less "$t" "$best_kivo"; then best_kivo=$t; fi
  if [ -z "$best_hand" ] || less "$h" "$best_hand"; then best_hand=$h; fi
  if [ -z "$cpu_kivo" ] || less "$tc" "$cpu_kivo"; then cpu_kivo=$tc; fi
  if [ -z "$cpu_hand" ] || less "$hc" "$cpu_hand"; then cpu_hand=$hc; fi
done
ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 clip_bench.mp4 |
  grep -qx 750 || echo "warning: the program's result does not hold 750 frames" >&2

# Fixed cost: the same task on a one-frame clip (unpacking, probing, launching, ticks),
# and a dry run alone (unpacking, probing, clean-up).
read -r fixed fixed_cpu < <(timed kivo_task frame.avi)
read -r dry dry_cpu < <(timed "$kivo" bench.config.xml --preset bench --dry-run clip.avi)
peak_kb=$(kivo_peak frame.avi)

printf '\n%-46s %8.2f s wall %8.2f s cpu\n' "kivo-encoder, 30 s 1280x720 (best of $runs)" "$best_kivo" "$cpu_kivo"
printf '%-46s %8.2f s wall %8.2f s cpu\n' "by hand: ffmpeg | x264, ffmpeg aac, mux" "$best_hand" "$cpu_hand"
printf '%-46s %8.3f wall   %8.3f cpu   (target <= 1.05)\n' "ratio" "$(calc "$best_kivo / $best_hand")" \
  "$(calc "$cpu_kivo / $cpu_hand")"
printf '%-46s %8.2f s wall %8.2f s cpu\n' "fixed cost per task (one-frame clip)" "$fixed" "$fixed_cpu"
printf '%-46s %8.2f s wall %8.2f s cpu\n' "  of which unpacking + probing (dry run)" "$dry" "$dry_cpu"
printf '%-46s %8.1f MB (target < 30)\n' "peak memory of kivo-encoder itself" "$(calc "$peak_kb / 1024")"

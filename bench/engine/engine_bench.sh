#!/usr/bin/env bash
# kivo-encoder against the peers a user would pick for the same job, side by side in one run:
# x264 at --preset fast (CRF 23), AAC at 128 kbit/s, MP4, from one of two sources:
#   avi  a 30-second 1280x720 clip, MPEG-4 part 2 and PCM in AVI (the default);
#   mp4  a 60-second 1920x1080 clip, H.264 and AAC in MP4, as phones and cameras write.
#
#   bash bench/engine/engine_bench.sh [--source avi|mp4] [KIVO_ENCODER] [RUNS]
#
# The peers: one ffmpeg command doing the whole job in one process (libx264 + aac into mp4),
# HandBrakeCLI with the same settings and no filters, and the job by hand with the public
# tools (ffmpeg decodes into x264 through a pipe, ffmpeg's AAC encoder, ffmpeg muxes). All run
# at nice 19, since the program starts its tools at idle priority. Each round runs the four
# once, in an order that turns by one place every round; the report gives the medians of the
# times, and for each peer the median of the rounds' ratios kivo-encoder / peer, wall and CPU.
# Then the fixed cost per task, and the program's own peak memory (VmHWM of kivo-encoder
# itself, not of its tools).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=bench/engine/bench_common.sh
source "$here/bench/engine/bench_common.sh"
source_kind=avi
if [ "${1:-}" = --source ]; then
  source_kind=${2:-}
  shift 2 || true
fi
case $source_kind in
  avi) width=1280 height=720 rate=25 seconds=30 ;;
  mp4) width=1920 height=1080 rate=30 seconds=60 ;;
  *) echo "--source takes avi or mp4" >&2; exit 2 ;;
esac
frames=$((rate * seconds))
clip=clip.$source_kind
kivo=${1:-$here/build/native/cli/kivo-encoder}
runs=${2:-5}
[ -x "$kivo" ] || { echo "no kivo-encoder at $kivo (build the native preset first)" >&2; exit 2; }
kivo=$(realpath "$kivo")  # the runs below happen inside the work folder
[ "$runs" -ge 1 ] 2>/dev/null || { echo "RUNS must be a positive number" >&2; exit 2; }

work=$(make_work_folder)
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ "$source_kind" = avi ]; then
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=${width}x$height:rate=$rate:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -c:v mpeg4 -q:v 3 -c:a pcm_s16le -ac 2 "$clip"
else
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=${width}x$height:rate=$rate:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac -b:a 192k -ac 2 "$clip"
fi
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.04 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.04 \
  -c:v mpeg4 -q:v 3 -c:a pcm_s16le -ac 2 frame.avi
write_bench_config bench.config.xml

# --- The four ways of doing the job. Each writes its own result; the frame count is checked
# once at the end.
kivo_task() { "$kivo" bench.config.xml --preset bench --no-log "$1"; }

ffmpeg_job() { ffmpeg_encode "$1" "${1%.*}_ffmpeg.mp4"; }
handbrake_job() { handbrake_encode "$1" "${1%.*}_handbrake.mp4" "$width" "$height"; }

# x264 writes Matroska: a raw stream would reach ffmpeg's stream copy without time stamps, and
# it drops the last frames of such a stream.
by_hand() {
  local stem=${1%.*}
  nice -n 19 ffmpeg -nostdin -v error -i "$1" -f rawvideo -pix_fmt yuv420p - |
    nice -n 19 x264 --preset fast --sar 1:1 --fps "$rate/1" --demuxer raw --input-res "${width}x$height" --input-depth 8 \
      --input-range tv --input-csp i420 --log-level none --quiet -o "$stem.hand.mkv" -
  nice -n 19 ffmpeg -nostdin -v error -y -i "$1" -vn -c:a aac -b:a 128k -f adts "$stem.hand.aac"
  nice -n 19 ffmpeg -nostdin -v error -y -i "$stem.hand.mkv" -i "$stem.hand.aac" -c copy \
    -movflags +faststart "${stem}_hand.mp4"
}

names=(kivo ffmpeg handbrake hand)
declare -A label=(
  [kivo]="kivo-encoder"
  [ffmpeg]="ffmpeg, one command (libx264 + aac)"
  [handbrake]="HandBrakeCLI, same settings, no filters"
  [hand]="by hand: ffmpeg | x264, ffmpeg aac, mux"
)
declare -A job=([kivo]=kivo_task [ffmpeg]=ffmpeg_job [handbrake]=handbrake_job [hand]=by_hand)
declare -A result=([kivo]=clip_bench.mp4 [ffmpeg]=clip_ffmpeg.mp4 [handbrake]=clip_handbrake.mp4 [hand]=clip_hand.mp4)
declare -A target=([ffmpeg]=1.03 [handbrake]=1.03 [hand]=1.05)
command -v HandBrakeCLI >/dev/null || {
  echo "HandBrakeCLI is not installed (scripts/setup installs it): left out" >&2
  names=(kivo ffmpeg hand)
}
declare -A walls cpus

for ((i = 0; i < runs; i++)); do
  line="round $((i + 1)):"
  count=${#names[@]}
  for ((k = 0; k < count; k++)); do
    name=${names[(i + k) % count]}
    read -r w c < <(timed "${job[$name]}" "$clip")
    walls[$name]+="$w "
    cpus[$name]+="$c "
    line+=" $name ${w}s/${c}s"
  done
  echo "$line (wall/cpu)"
done

for name in "${names[@]}"; do
  made=$(frame_count "${result[$name]}")
  [ "$made" = "$frames" ] || echo "warning: ${label[$name]} made ${made:-no} frames, not $frames" >&2
done


# Fixed cost: the same task on a one-frame clip (unpacking, probing, launching, the steps
# between tools, muxing, clean-up), with one ffmpeg command on the same clip beside it (what
# starting x264 and the AAC encoder costs anyway); and a dry run alone (unpacking, probing,
# clean-up). Medians of RUNS, interleaved.
fixed_w=() fixed_c=() fixed_ff_w=() fixed_ff_c=() dry_w=() dry_c=()
for ((i = 0; i < runs; i++)); do
  read -r w c < <(timed kivo_task frame.avi); fixed_w+=("$w"); fixed_c+=("$c")
  read -r w c < <(timed ffmpeg_job frame.avi); fixed_ff_w+=("$w"); fixed_ff_c+=("$c")
  read -r w c < <(timed "$kivo" bench.config.xml --preset bench --dry-run "$clip"); dry_w+=("$w"); dry_c+=("$c")
done

# The program's own peak resident memory.
peak_kb=$(peak_memory_kb "$kivo" bench.config.xml --preset bench --no-log frame.avi)

echo
command -v HandBrakeCLI >/dev/null && echo "peers: $(ffmpeg -version | head -n 1 | cut -d' ' -f1-3), $(HandBrakeCLI --version 2>/dev/null | head -n 1), $(x264 --version | head -n 1)"
print_results 46 kivo "kivo-encoder / peer" "median of $runs, $seconds s ${width}x$height $source_kind"
printf '\n%-46s %8.2f s %6.2f s   (target <= 0.3 s)\n' "fixed cost per task (one-frame clip)" \
  "$(median "${fixed_w[@]}")" "$(median "${fixed_c[@]}")"
printf '%-46s %8.2f s %6.2f s\n' "  one ffmpeg command on the same clip" "$(median "${fixed_ff_w[@]}")" \
  "$(median "${fixed_ff_c[@]}")"
printf '%-46s %8.2f s %6.2f s\n' "  kivo-encoder dry run (unpack, probe, clean-up)" "$(median "${dry_w[@]}")" \
  "$(median "${dry_c[@]}")"
printf '%-46s %8.1f MB (target < 30)\n' "peak memory of kivo-encoder itself" "$(calc "$peak_kb / 1024")"

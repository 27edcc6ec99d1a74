#!/usr/bin/env bash
# kivo-encoder against the peers on a batch: a folder of 40 clips of 5 s at 1280x720 and 25 fps
# (H.264 and AAC in MP4 and MPEG-4 part 2 and PCM in AVI, alternately), all with the settings of
# engine_bench.sh (x264 --preset fast, CRF 23, AAC at 128 kbit/s, MP4), side by side in one run:
#
#   bash bench/engine/batch_bench.sh [KIVO_ENCODER] [RUNS]     # RUNS: 3 by default
#
# Each round runs, in an order that turns by one place every round: kivo-encoder -j 2 over the
# folder, kivo-encoder -j 1 over the folder, HandBrakeCLI once per clip one after another, one
# ffmpeg command per clip one after another, and the same ffmpeg commands under GNU parallel
# -j 2. All at nice 19 (the program starts its tools at idle priority). Then the fixed cost of a
# task after the first in a batch, on one-frame clips, and the program's own peak memory with
# -j 2 over the batch.
#
# KIVO_BENCH_CLIPS=N makes a smaller batch while the script is worked on; KIVO_BENCH_NO_JOBS=1
# drops the -j argument (as when the program does not take it: then both kivo-encoder runs
# are -j 1, and the report says so).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=bench/engine/bench_common.sh
source "$here/bench/engine/bench_common.sh"
kivo=${1:-$here/build/native/cli/kivo-encoder}
runs=${2:-3}
clip_count=${KIVO_BENCH_CLIPS:-40}
width=1280 height=720 rate=25 seconds=5
frames=$((rate * seconds))
one_frame_count=10  # K one-frame clips for the fixed cost of the tasks after the first
[ -x "$kivo" ] || { echo "no kivo-encoder at $kivo (build the native preset first)" >&2; exit 2; }
kivo=$(realpath "$kivo")  # the runs below happen inside the work folder
[ "$runs" -ge 1 ] 2>/dev/null || { echo "RUNS must be a positive number" >&2; exit 2; }
[ "$clip_count" -ge 1 ] 2>/dev/null || { echo "KIVO_BENCH_CLIPS must be a positive number" >&2; exit 2; }
command -v parallel >/dev/null || { echo "GNU parallel is not installed (scripts/setup installs it)" >&2; exit 2; }

# Without --jobs the program would stop at an unknown option: run it without, and say so.
jobs_note=""
if [ -n "${KIVO_BENCH_NO_JOBS:-}" ] || ! "$kivo" encode --help 2>&1 | grep -q -- --jobs; then
  jobs_note="this kivo-encoder takes no -j: both of its runs were -j 1"
  echo "warning: $jobs_note" >&2
fi
jobs_arg() { [ -n "$jobs_note" ] || echo "-j $1"; }

load_at_start=$(cut -d' ' -f1 /proc/loadavg)
work=$(make_work_folder)
trap 'rm -rf "$work"' EXIT
cd "$work"
write_bench_config bench.config.xml

# --- The sources, each a little different (the tone's pitch), so no two are the same file.
mkdir clips
for ((n = 1; n <= clip_count; n++)); do
  stem=$(printf 'clip%02d' "$n")
  inputs=(-f lavfi -i "testsrc2=size=${width}x$height:rate=$rate:duration=$seconds"
    -f lavfi -i "sine=frequency=$((200 + 10 * n)):sample_rate=48000:duration=$seconds")
  if ((n % 2)); then
    ffmpeg -nostdin -v error "${inputs[@]}" -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p \
      -c:a aac -b:a 192k -ac 2 "clips/$stem.mp4"
  else
    ffmpeg -nostdin -v error "${inputs[@]}" -c:v mpeg4 -q:v 3 -c:a pcm_s16le -ac 2 "clips/$stem.avi"
  fi
done
sources=(clips/clip*)
mkdir frames
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=${width}x$height:rate=$rate:duration=0.04" \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.04 \
  -c:v mpeg4 -q:v 3 -c:a pcm_s16le -ac 2 frame.avi
for ((n = 1; n <= one_frame_count; n++)); do cp frame.avi "$(printf 'frames/frame%02d.avi' "$n")"; done

# --- The five ways of doing the batch. Each writes its results into results/NAME; the
# program writes its own beside the sources, and they are moved there after its run.
# shellcheck disable=SC2046  # jobs_arg prints "-j N" or nothing
kivo_batch() { "$kivo" bench.config.xml --preset bench --no-log $(jobs_arg "$1") "$2"; }
kivo_j2() { kivo_batch 2 clips; }
kivo_j1() { kivo_batch 1 clips; }
handbrake_each() {
  local source stem
  for source in "${sources[@]}"; do
    stem=$(basename "${source%.*}")
    handbrake_encode "$source" "results/handbrake/$stem.mp4" "$width" "$height"
  done
}
ffmpeg_each() {  # RESULTS_FOLDER SOURCE...
  local folder=$1 source stem
  shift
  for source in "$@"; do
    stem=$(basename "${source%.*}")
    ffmpeg_encode "$source" "$folder/$stem.mp4"
  done
}
ffmpeg_one_by_one() { ffmpeg_each results/ffmpeg "${sources[@]}"; }
# The same command as ffmpeg_encode; parallel joins the words and hands them to a shell.
ffmpeg_parallel() {
  nice -n 19 parallel --will-cite -j 2 ffmpeg "${ffmpeg_input_options[@]}" '{}' "${ffmpeg_output_options[@]}" \
    'results/parallel/{/.}.mp4' ::: "${sources[@]}"
}

names=(kivo_j2 kivo_j1 handbrake ffmpeg parallel)
declare -A label=(
  [kivo_j2]="kivo-encoder -j 2 over the folder"
  [kivo_j1]="kivo-encoder -j 1 over the folder"
  [handbrake]="HandBrakeCLI, one clip after another"
  [ffmpeg]="ffmpeg, one command per clip, one after another"
  [parallel]="the same ffmpeg commands, GNU parallel -j 2"
)
declare -A job=([kivo_j2]=kivo_j2 [kivo_j1]=kivo_j1 [handbrake]=handbrake_each [ffmpeg]=ffmpeg_one_by_one
  [parallel]=ffmpeg_parallel)
declare -A target=([handbrake]=0.80 [parallel]=1.00)
command -v HandBrakeCLI >/dev/null || {
  echo "HandBrakeCLI is not installed (scripts/setup installs it): left out" >&2
  names=(kivo_j2 kivo_j1 ffmpeg parallel)
}
mkdir results
declare -A walls cpus

# The program's results, moved out of the sources' folder into results/NAME.
collect_kivo_results() {
  find clips -maxdepth 1 -name '*_bench.mp4' -exec mv -t "results/$1" {} +
}

for ((i = 0; i < runs; i++)); do
  line="round $((i + 1)):"
  count=${#names[@]}
  for ((k = 0; k < count; k++)); do
    name=${names[(i + k) % count]}
    rm -rf "results/$name"
    mkdir "results/$name"
    read -r w c < <(timed "${job[$name]}")
    case $name in kivo_*) collect_kivo_results "$name" ;; esac
    walls[$name]+="$w "
    cpus[$name]+="$c "
    line+=" $name ${w}s/${c}s"
  done
  echo "$line (wall/cpu)"
done

# Every result of the last round: one per source, each with every frame.
problems=()
check_results() {  # FOLDER LABEL EXPECTED_COUNT EXPECTED_FRAMES
  local made result frames_made bad=0
  made=$(find "$1" -maxdepth 1 -name '*.mp4' | wc -l)
  [ "$made" -eq "$3" ] || problems+=("$2 made $made results, not $3")
  for result in "$1"/*.mp4; do
    [ -e "$result" ] || continue
    frames_made=$(frame_count "$result")
    [ "$frames_made" = "$4" ] || bad=$((bad + 1))
  done
  [ "$bad" -eq 0 ] || problems+=("$2: $bad results without $4 frames")
}
for name in "${names[@]}"; do
  check_results "results/$name" "${label[$name]}" "$clip_count" "$frames"
done


# --- Fixed cost of a task after the first: K one-frame clips in one run with -j 1, less one
# such clip alone, over K - 1; beside it the same for one ffmpeg command per clip. The clip
# alone is also the first task's cost. Medians of RUNS, interleaved.
frame_sources=(frames/frame*.avi)
ffmpeg_frames() { ffmpeg_each results/frames "${frame_sources[@]}"; }
ffmpeg_frame() { ffmpeg_each results/frame frame.avi; }
after_w=() after_c=() ff_after_w=() ff_after_c=() first_w=() first_c=() ff_first_w=() ff_first_c=()
for ((i = 0; i < runs; i++)); do
  rm -rf frames/*_bench.mp4 frame_bench.mp4 results/frames results/frame
  mkdir results/frames results/frame
  read -r batch_w batch_c < <(timed kivo_batch 1 frames)
  read -r one_w one_c < <(timed kivo_batch 1 frame.avi)
  read -r ff_batch_w ff_batch_c < <(timed ffmpeg_frames)
  read -r ff_one_w ff_one_c < <(timed ffmpeg_frame)
  after_w+=("$(calc "($batch_w - $one_w) / ($one_frame_count - 1)")")
  after_c+=("$(calc "($batch_c - $one_c) / ($one_frame_count - 1)")")
  ff_after_w+=("$(calc "($ff_batch_w - $ff_one_w) / ($one_frame_count - 1)")")
  ff_after_c+=("$(calc "($ff_batch_c - $ff_one_c) / ($one_frame_count - 1)")")
  first_w+=("$one_w") first_c+=("$one_c") ff_first_w+=("$ff_one_w") ff_first_c+=("$ff_one_c")
done
mkdir results/frames_kivo
find frames -maxdepth 1 -name '*_bench.mp4' -exec mv -t results/frames_kivo {} +
check_results results/frames_kivo "kivo-encoder on the one-frame clips" "$one_frame_count" 1
check_results results/frames "ffmpeg on the one-frame clips" "$one_frame_count" 1

# --- The program's own peak memory with -j 2 over the batch (its tools not included).
rm -f clips/*_bench.mp4
# shellcheck disable=SC2046  # jobs_arg prints "-j N" or nothing
peak_kb=$(peak_memory_kb "$kivo" bench.config.xml --preset bench --no-log $(jobs_arg 2) clips)

# --- The report.
echo
echo "peers: $(ffmpeg -version | head -n 1 | cut -d' ' -f1-3), $(parallel --version | head -n 1)$(
  command -v HandBrakeCLI >/dev/null && echo ", $(HandBrakeCLI --version 2>/dev/null | head -n 1)")"
# Wall times say little on a busy machine: the load beside them tells whether it was quiet.
echo "load average (1 min): $load_at_start at the start, $(cut -d' ' -f1 /proc/loadavg) at the end, on $(nproc) cores"
print_results 50 kivo_j2 "kivo-encoder -j 2 / peer" \
  "median of $runs; $clip_count clips of $seconds s ${width}x$height"
printf '\n%-50s %8.3f s %6.3f s   (target <= 0.15 s)\n' "fixed cost of a task after the first (-j 1)" \
  "$(median "${after_w[@]}")" "$(median "${after_c[@]}")"
printf '%-50s %8.3f s %6.3f s\n' "  one ffmpeg command per clip, the same way" "$(median "${ff_after_w[@]}")" \
  "$(median "${ff_after_c[@]}")"
printf '%-50s %8.3f s %6.3f s\n' "first task's cost (one one-frame clip alone)" "$(median "${first_w[@]}")" \
  "$(median "${first_c[@]}")"
printf '%-50s %8.3f s %6.3f s\n' "  one ffmpeg command on the same clip" "$(median "${ff_first_w[@]}")" \
  "$(median "${ff_first_c[@]}")"
printf '%-50s %8.1f MB (target < 60)\n' "peak memory of kivo-encoder itself, -j 2" "$(calc "$peak_kb / 1024")"

# A missing -j makes the -j 2 figures wrong, not the results: said, but no failure.
if [ -n "$jobs_note" ]; then printf '\nWARNING: %s; the "-j 2" figures are those of -j 1\n' "$jobs_note" >&2; fi
if [ "${#problems[@]}" -gt 0 ]; then
  echo
  printf 'WARNING: %s\n' "${problems[@]}" >&2
  exit 1
fi

# Helpers shared by the engine benchmarks (sourced, not run): arithmetic and medians, timing,
# the work folder and the preset, the peers' jobs, the program's own peak memory, and the frame
# count of a result.
# shellcheck shell=bash

calc() { awk "BEGIN { print $* }"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "wall cpu" of a command: elapsed seconds, and user + system seconds of it and of every
# process it waited for (the program reaps its tools, so theirs are included). A command that
# fails is still timed, and said: its results are checked later.
timed() {
  local TIMEFORMAT='%R %U %S' line
  line=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || echo "warning: $* failed" >&2
  # shellcheck disable=SC2086  # three numbers, split on purpose
  set -- $line
  echo "$1 $(calc "$2 + $3")"
}

# A fresh work folder, printed. The program keeps one temporary folder per file system, in its
# root: /dev/shm is a file system of its own, so other runs on the root file system do not
# share it.
make_work_folder() {
  local base=${KIVO_BENCH_DIR:-/dev/shm}
  [ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
  mktemp -d "$base/kivo-bench-XXXXXX"
}

# The preset every benchmark runs: x264 --preset fast (CRF 23), AAC at 128 kbit/s, MP4.
write_bench_config() {
  cat > "$1" <<'XML'
<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets><preset name="bench" suffix="_bench" on="1"><hint quality="8" compression="8" speed="8" streaming="0"/><audio cmd="-br 128000"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0" max_width="0" max_height="0" cmd="--preset fast"/><muxing container="mp4" cmd=""/></preset></presets></kivo_encoder>
XML
}

# The same settings as one ffmpeg command: these options, the source, these options, the result.
ffmpeg_input_options=(-nostdin -v error -y -i)
ffmpeg_output_options=(-c:v libx264 -preset fast -crf 23 -c:a aac -b:a 128k -f mp4)

# ffmpeg_encode SOURCE RESULT: the whole job in one ffmpeg process.
ffmpeg_encode() {
  nice -n 19 ffmpeg "${ffmpeg_input_options[@]}" "$1" "${ffmpeg_output_options[@]}" "$2"
}

# handbrake_encode SOURCE RESULT WIDTH HEIGHT. HandBrake's defaults would crop, scale and
# filter: every picture setting and filter is pinned to "leave it as it is", the video rate
# control is RF 23 (x264's CRF), constant frame rate as the source's, and the audio AAC at
# 128 kbit/s in stereo at the source's rate.
handbrake_encode() {
  nice -n 19 HandBrakeCLI -i "$1" -o "$2" -f av_mp4 --no-optimize --no-markers \
    -e x264 --encoder-preset fast -q 23 --cfr \
    --crop-mode none --crop 0:0:0:0 --non-anamorphic --width "$3" --height "$4" --modulus 2 \
    --no-comb-detect --no-deinterlace --no-bwdif --no-decomb --no-detelecine --no-hqdn3d --no-nlmeans \
    --no-chroma-smooth --no-unsharp --no-lapsharp --no-deblock --no-grayscale \
    -a 1 -E av_aac -B 128 -6 stereo -R auto
}

# peak_memory_kb PROGRAM ARGS...: the peak resident memory of that process itself (VmHWM,
# which only grows; its children not included), sampled until it ends. Its output is dropped.
peak_memory_kb() {
  local pid peak=0 hwm
  "$@" >/dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ]; then peak=$hwm; fi
    sleep 0.01
  done
  wait "$pid"
  echo "$peak"
}

# The number of video frames a result holds, by decoding it; empty when it cannot be read.
frame_count() {
  ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 \
    "$1" 2>/dev/null || true
}

# Per round: BASE / PEER, from the caller's `walls` or `cpus` (one time per round, in round
# order); the median of those ratios. Needs the caller's `runs`.
# shellcheck disable=SC2154  # walls and cpus are the caller's
ratio_median() {
  local base=$1 peer=$2 kind=$3 ratios=() i
  local -a k p
  if [ "$kind" = wall ]; then read -ra k <<< "${walls[$base]}"; read -ra p <<< "${walls[$peer]}"
  else read -ra k <<< "${cpus[$base]}"; read -ra p <<< "${cpus[$peer]}"; fi
  for ((i = 0; i < runs; i++)); do ratios+=("$(calc "${k[i]} / ${p[i]}")"); done
  median "${ratios[@]}"
}

# print_results WIDTH OURS OURS_TITLE NOTE: each entry's median wall and CPU times, then our
# program's ratio to every peer (the median of the rounds' ratios) beside its target, if any.
# Reads the callers' names, label, walls, cpus and target.
# shellcheck disable=SC2154 # the callers' arrays
print_results() {
  local width=$1 ours=$2 title=$3 note=$4 name
  printf "%-${width}s %8s %8s   (%s)\n" "" "wall" "cpu" "$note"
  for name in "${names[@]}"; do
    # shellcheck disable=SC2086
    printf "%-${width}s %8.2f s %6.2f s\n" "${label[$name]}" "$(median ${walls[$name]})" "$(median ${cpus[$name]})"
  done
  printf "\n%-${width}s %8s %8s   (median of the rounds' ratios)\n" "$title" "wall" "cpu"
  for name in "${names[@]}"; do
    [ "$name" = "$ours" ] && continue
    printf "%-${width}s %8.3f %8.3f" "  ${label[$name]}" "$(ratio_median "$ours" "$name" wall)" \
      "$(ratio_median "$ours" "$name" cpu)"
    if [ -n "${target[$name]:-}" ]; then printf '   (target <= %s)' "${target[$name]}"; fi
    echo
  done
}

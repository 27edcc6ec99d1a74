#!/usr/bin/env bash
# An AviSynth script given to "Kivo Encoder.exe" under Wine inside a private Xvfb: the task
# runs through the AviSynth.dll of scripts/build-avisynth, installed into the prefix's system
# folder for its kind (32- or 64-bit, as the edition under test) as an installer would place it, and ends done with an MP4 whose frames are
# what AviSynth renders (compared with Debian's x264 reading the script losslessly through the
# native AviSynth+).
#
#   avisynth_gui_test.sh EXE BUILD_DIR
#
# Needs KIVO_WIN_TOOLS_DIR (the program carries the real tools) and KIVO_AVISYNTH_DIR (the
# folder printed by scripts/build-avisynth); without either it says so and exits with 77.
# The screenshot lands in BUILD_DIR/tests/gui/screenshots/avisynth-done.png.
set -uo pipefail

exe=$(readlink -f "$1")
build=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/tests/gui/avisynth
shots=$build/tests/gui/screenshots
avs=${KIVO_AVISYNTH_DIR:-}

if [ -z "${KIVO_WIN_TOOLS_DIR:-}" ]; then
  echo "skipped: the program carries the test tools (configure with KIVO_WIN_TOOLS_DIR)"; exit 77
fi
if [ -z "$avs" ] || [ ! -f "$avs/AviSynth.dll" ]; then
  echo "skipped: AviSynth+ is not built here (scripts/build-avisynth)"; exit 77
fi

rm -rf "$work"
mkdir -p "$work/app" "$work/media" "$shots"
program="$work/app/Kivo Encoder.exe"
cp "$exe" "$program"
export KIVO_WINE_BUILD_DIR=$build
# The window tests' prefix (they take turns through a resource lock).
export WINEPREFIX=$build/tests/gui/wineprefix
# Wine's own errors only: a program that fails to start says why in NAME.err.
export WINEDEBUG=-all,err+all
export LANG=C.UTF-8

# shellcheck source=tests/gui/gui_lib.sh
source "$root/tests/gui/gui_lib.sh"

program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1 && wineserver -w >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

start_x

# pe_64_bit DLL: the machine field of the PE header says x86_64.
pe_64_bit() {
  local at
  at=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  [ "$(od -An -tx2 -j$((at + 4)) -N2 "$1" | tr -d ' ')" = 8664 ]
}

# A 64-bit prefix keeps 64-bit DLLs in system32 and 32-bit ones in syswow64; a 32-bit prefix
# has only system32.
system=$WINEPREFIX/drive_c/windows/syswow64
if pe_64_bit "$avs/AviSynth.dll" || [ ! -d "$system" ]; then system=$WINEPREFIX/drive_c/windows/system32; fi
cp "$avs"/*.dll "$system/" && pass "AviSynth.dll and its runtime in ${system#"$WINEPREFIX"/}"

cat >"$work/app/Kivo Encoder.config.xml" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<kivo_encoder logging="1"><presets>
<preset name="lossless" suffix="_ll" on="1"><hint quality="5" compression="5" speed="5" streaming="0"/><audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" max_width="0" max_height="0" resize_method="" base_bitrate="0" max_bitrate="0" cmd="--preset ultrafast --qp 0"/><muxing container="mp4" cmd=""/></preset>
</presets></kivo_encoder>
EOF
echo 'function Bars() { return ColorBars(width=320, height=240, pixel_type="YV12").Trim(0, 47) }' >"$work/media/parts.avsi"
printf 'Import("parts.avsi")\nBars()\n' >"$work/media/bars.avs"

( cd "$work/app" && "$root/scripts/wine-run" "$program" 'K:\media\bars.avs' >/dev/null 2>"$work/program.err"; echo $? >"$work/program.code" ) &
program_pid=$!

# The task has ended when its log says so; the queue has then run dry once the window says so.
log_ends() { log_has "$work/media/bars_ll.log.txt" 'task (finished|failed)'; }

id=$(main_window program "$title_re\$") || { fail "no main window"; exit 1; }
wait_for 240 log_ends || fail "the task's log never ended it"
wait_idle "$id" 30 && pass "queue ran dry" || fail "queue still running: $(caption "$id")"
shot avisynth-done --showing "$id"

log=$(tr -d '\0' <"$work/media/bars_ll.log.txt" 2>/dev/null)
if grep -q 'task finished' <<<"$log"; then pass "the log ends the task"; else fail "task not finished: $(tail -c 600 <<<"$log")"; fi
result=$work/media/bars_ll.mp4
if [ -s "$result" ]; then
  reference=$work/reference.264
  LD_LIBRARY_PATH=$avs x264 --quiet --qp 0 --preset ultrafast -o "$reference" "$work/media/bars.avs" 2>/dev/null
  got=$(ffmpeg -nostdin -v error -i "$result" -map 0:v -pix_fmt yuv420p -f framemd5 - | grep -v '^#' | cut -d, -f6)
  want=$(ffmpeg -nostdin -v error -i "$reference" -pix_fmt yuv420p -f framemd5 - | grep -v '^#' | cut -d, -f6)
  if [ -n "$want" ] && [ "$got" = "$want" ]; then
    pass "bars_ll.mp4 holds AviSynth's $(wc -l <<<"$want") frames"
  else
    fail "bars_ll.mp4 frames differ from AviSynth's ($(wc -l <<<"$got") against $(wc -l <<<"$want"))"
  fi
  ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$result" | grep -qx aac &&
    pass "with AAC audio" || fail "no AAC audio in bars_ll.mp4"
else
  fail "no result bars_ll.mp4"
fi
[ -e "$work/media/~kivo_encoder.tmp.avs" ] && fail "the script's link was left behind"

close_main "$id"
expect_code program 0 30
echo "avisynth: $failures failure(s)"
[ $failures = 0 ]

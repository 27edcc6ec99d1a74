#!/usr/bin/env bash
# An AviSynth script given to "Kivo Encoder.exe" under Wine inside a private Xvfb: the task
# runs through the AviSynth.dll of scripts/build-avisynth, installed into the prefix's 32-bit
# system folder as an installer would place it, and ends done with an MP4 whose frames are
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
export WINEDEBUG=-all
export LANG=C.UTF-8

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

exec 9>"$work/display"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
xvfb_pid=$!
exec 9>&-
for i in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(tr -d '\n' <"$work/display")
"$root/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true
ln -sfn "$work" "$WINEPREFIX/dosdevices/k:"
"$root/scripts/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1

# 32-bit system DLLs live in syswow64 of a 64-bit prefix, in system32 of a 32-bit one.
system=$WINEPREFIX/drive_c/windows/syswow64
[ -d "$system" ] || system=$WINEPREFIX/drive_c/windows/system32
cp "$avs"/*.dll "$system/" && pass "AviSynth.dll and its runtime in ${system#"$WINEPREFIX"/}"

cat >"$work/app/Kivo Encoder.config.xml" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<kivo_encoder logging="1"><presets>
<preset name="lossless" suffix="_ll" on="1"><hint quality="5" compression="5" speed="5" streaming="0"/><audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" max_width="0" max_height="0" resize_method="" base_bitrate="0" max_bitrate="0" cmd="--preset ultrafast --qp 0"/><muxing container="mp4" cmd=""/></preset>
</presets></kivo_encoder>
EOF
echo 'function Bars() { return ColorBars(width=320, height=240, pixel_type="YV12").Trim(0, 47) }' >"$work/media/parts.avsi"
printf 'Import("parts.avsi")\nBars()\n' >"$work/media/bars.avs"

( cd "$work/app" && "$root/scripts/wine-run" "$program" 'K:\media\bars.avs' >/dev/null 2>&1; echo $? >"$work/code" ) &
program_pid=$!

id=
for i in $(seq 360); do
  id=$(xdotool search --onlyvisible --name 'Kivo Encoder 32$' 2>/dev/null | head -n 1)
  [ -n "$id" ] && break
  sleep 0.25
done
if [ -z "$id" ]; then fail "no main window"; exit 1; fi
# The queue has run dry when the caption stays bare for a good second and a half.
calm=0
for i in $(seq 1200); do
  if xdotool getwindowname "$id" 2>/dev/null | grep -Eq '^Kivo Encoder 32$'; then calm=$((calm + 1)); else calm=0; fi
  [ $calm -ge 8 ] && break
  sleep 0.2
done
[ $calm -ge 8 ] && pass "queue ran dry" || fail "queue still running: $(xdotool getwindowname "$id")"
sleep 1.5
import -window root "$shots/avisynth-done.png" 2>/dev/null || fail "screenshot"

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

# Without a window manager the focus follows clicks: the list's header row (inside Wine's own
# frame of 3 and 22 pixels) makes the window the active one, then Alt+F4 closes it.
eval "$(xdotool getwindowgeometry --shell "$id")"
xdotool mousemove $((X + 3 + 20)) $((Y + 22 + 20)) click 1
sleep 0.5
xdotool key alt+F4
for i in $(seq 150); do [ -f "$work/code" ] && break; sleep 0.2; done
[ "$(cat "$work/code" 2>/dev/null)" = 0 ] && pass "program ended with 0" || fail "program exit: $(cat "$work/code" 2>/dev/null)"
echo "avisynth: $failures failure(s)"
[ $failures = 0 ]

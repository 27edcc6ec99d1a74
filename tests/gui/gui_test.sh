#!/usr/bin/env bash
# Drives "Kivo Encoder.exe" under Wine inside a private Xvfb with xdotool.
#
#   gui_test.sh CASE EXE BUILD_DIR
#
# Each case works in its own folder under BUILD_DIR/tests/gui/CASE with a copy of the
# program, so configuration files and tool overrides placed beside it touch nothing else.
# Screenshots land in BUILD_DIR/tests/gui/screenshots.
set -uo pipefail

case_name=$1
exe=$(readlink -f "$2")
build=$(readlink -f "$3")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$build/tests/gui/$case_name
shots=$build/tests/gui/screenshots
mkdir -p "$shots"
rm -rf "$work"
mkdir -p "$work/app" "$work/media"
cp "$exe" "$work/app/Kivo Encoder.exe"
program="$work/app/Kivo Encoder.exe"

export KIVO_WINE_BUILD_DIR=$build
# Own prefix: its wineserver is stopped after each case, which must not hit other tests.
export WINEPREFIX=$build/tests/gui/wineprefix
# Wine's own errors only: a program that fails to start says why in NAME.err.
export WINEDEBUG=-all,err+all
unset LC_ALL LANG LANGUAGE || true
export LANG=C.UTF-8

# shellcheck source=tests/gui/gui_lib.sh
source "$here/gui_lib.sh"

# --- clean-up -------------------------------------------------------------------------------
launched=()
cleanup() {
  local p
  for p in "${launched[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done
  # The next case shares the prefix: its server must be gone, not just told to go.
  wineserver -k >/dev/null 2>&1 && wineserver -w >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# run_program NAME [args...]: starts the program in the background; its exit code goes to
# $work/NAME.code when it ends, what Wine says to $work/NAME.err.
run_program() {
  local name=$1
  shift
  ( cd "$work/app" && "$root/scripts/wine-run" "$program" "$@" >/dev/null 2>"$work/$name.err"; echo $? >"$work/$name.code" ) &
  launched+=($!)
}

make_avi() {  # make_avi PATH SECONDS
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=160x120:rate=25:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" -ac 2 \
    -c:v mjpeg -q:v 5 -c:a pcm_s16le "$1"
}

# Sources live on a drive of their own (K: is this case's folder), so the task's temporary
# folder "K:\TEMP Kivo Encoder" is private: other programs on this machine use Z:\ = /.
winpath() {
  local rel=${1#"$work"/}
  echo "K:\\${rel//\//\\}"
}

# A configuration of quick presets for real encodes.
write_fast_config() {  # write_fast_config PATH LOGGING
  cat >"$1" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<kivo_encoder logging="$2"><presets>
<preset name="fast one" suffix="_fast" on="1"><hint quality="4" compression="3" speed="16" streaming="1"/><audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" max_width="160" max_height="120" resize_method="linear" base_bitrate="300" max_bitrate="600" cmd="--preset ultrafast"/><muxing container="mp4" cmd=""/></preset>
<preset name="fast two" suffix="_fast2" on="1"><hint quality="5" compression="4" speed="15" streaming="0"/><audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="2" max_width="0" max_height="0" resize_method="" base_bitrate="300" max_bitrate="600" cmd="--preset ultrafast"/><muxing container="mp4" cmd=""/></preset>
</presets></kivo_encoder>
EOF
}

# hover_preset ID: rests the mouse on the second preset box until its hint shows, and prints the
# hint's window. The tooltip starts its delay on a mouse move over the box, so the mouse moves
# by a pixel once a second while the hint stays away.
hover_preset() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  client "$1"
  local grow=$((HEIGHT - 214 * 13 / 8)) x y tip i
  x=$((X + 300 * 7 / 4))
  y=$((Y + (22 + 5) * 13 / 8 + grow / 6))
  for i in 0 1 2 3 4 5 6 7 8 9; do
    pointer_to $((x + i % 2)) $y
    tip=$(wait_popup "$1" 1) && { echo "$tip"; return 0; }
  done
  return 1
}

# preset_hint_shot ID NAME: the hint of the second preset box, on the screenshot NAME. Should
# the hint's time run out before the screen settles, the mouse leaves the box and comes back.
preset_hint_shot() {
  local tip attempt
  for attempt in 1 2 3; do
    if ! tip=$(hover_preset "$1"); then
      fail "no hint over the second preset box"
      shot "$2" --showing "$1"
      return
    fi
    try_shot "$2" --showing "$tip" --showing "$1"
    case $? in
      0) return ;;
      1) fail "screenshot $2: the screen did not settle within 20 s"; return ;;
    esac
    pointer_to 0 0
  done
  fail "screenshot $2: the hint went away each time before the screen settled"
}

# temp_bytes: the size of everything in the task's temporary folder.
temp_bytes() { find "$work/TEMP Kivo Encoder" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }

# hold_still ID SECONDS: for SECONDS, looked at five times a second, neither the caption nor the
# task's temporary files change.
hold_still() {
  local id=$1 before bytes end
  before=$(caption "$id")
  bytes=$(temp_bytes)
  end=$(($(now_ms) + $2 * 1000))
  while [ "$(now_ms)" -lt "$end" ]; do
    [ "$(caption "$id")" = "$before" ] || { echo "caption \"$before\" became \"$(caption "$id")\""; return 1; }
    [ "$(temp_bytes)" = "$bytes" ] || { echo "temporary files grew from $bytes to $(temp_bytes) bytes"; return 1; }
    sleep 0.2
  done
}

# --- cases ---------------------------------------------------------------------------------

case_single_instance() {
  run_program first
  local id
  id=$(main_window first "^$title_re\$") || { fail "no main window"; return; }
  pass "main window opened: $(caption "$id")"
  run_program second "$(winpath "$work/media/none.avi")"
  expect_code second 0 60
  [ -f "$work/first.code" ] && fail "the first copy ended too"
  caption "$id" | grep -q '\[' && fail "the second start queued tasks in the first: $(caption "$id")"
  shot idle-en --showing "$id"
  close_main "$id"
  expect_code first 0 30
}

# While it runs, any window of the program counts as shown.
broken_seen=0
watch_broken() {
  xdotool search --onlyvisible --name 'Kivo' >/dev/null 2>&1 && broken_seen=1
  code_file broken
}

case_no_configuration() {
  # A program whose embedded default cannot be found ("RT_RCDATA" renamed) and no file beside it.
  python3 - "$program" <<'EOF'
import sys
p = sys.argv[1]
data = bytearray(open(p, 'rb').read())
name = b'\x09\x00' + 'RT_RCDATA'.encode('utf-16-le')
i = data.find(name)
assert i >= 0, 'resource type name not found'
data[i + 2:i + 2 + len(name) - 2] = 'RT_RCDATX'.encode('utf-16-le')
open(p, 'wb').write(data)
EOF
  run_program broken
  wait_for 60 watch_broken
  expect_code broken 1610 60
  [ $broken_seen = 0 ] && pass "no window was shown" || fail "a window was shown"
}

# menu_shot ID NAME MODE WHAT NONE: the menu just asked for shows in screenshot NAME with the
# main window (MODE --showing, or --running while the queue runs), then Esc closes it; NONE is
# the failure when no menu opens (the shot then shows the window alone).
menu_shot() {
  local id=$1 name=$2 mode=$3 what=$4 none=$5 menu
  if menu=$(wait_popup "$id" 10); then
    shot "$name" "$mode" "$id" --showing "$menu"
    xdotool key Escape
    wait_for 10 popup_gone "$id" || fail "Esc did not close the $what"
  else
    fail "$none"
    shot "$name" "$mode" "$id"
  fi
}

case_window_layout() {
  # One preset: nothing grows. The default seven: six steps more.
  cat >"$work/app/Kivo Encoder.config.xml" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<kivo_encoder logging="0"><presets><preset name="only" suffix="_only" on="1"><hint quality="1" compression="2" speed="3" streaming="0"/><audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" max_width="0" max_height="0" resize_method="" base_bitrate="300" max_bitrate="600" cmd="--preset ultrafast"/></preset></presets></kivo_encoder>
EOF
  run_program one
  local id h1 h7
  id=$(main_window one "^$title_re\$") || { fail "no window with one preset"; return; }
  client "$id"; h1=$HEIGHT
  close_main "$id"
  expect_code one 0 30
  rm "$work/app/Kivo Encoder.config.xml"
  run_program seven
  id=$(main_window seven "^$title_re\$") || { fail "no window with the default presets"; return; }
  client "$id"; h7=$HEIGHT
  local grow=$((h7 - h1))
  if [ $((grow % 6)) = 0 ] && [ $grow -ge $((6 * 14)) ] && [ $grow -le $((6 * 30)) ]; then
    pass "seven presets grow the window by six steps of $((grow / 6)) px"
  else
    fail "window heights $h1 (one preset) and $h7 (seven presets)"
  fi
  # Hover the second preset box: its hint tooltip.
  preset_hint_shot "$id" preset-tooltip-en
  click_dialog "$id" 345 200 1  # About
  local about
  if about=$(find_window '^About$' 20); then
    pass "About box opened"
    shot about-en --showing "$about" --showing "$id"
    focus_window "$about"
    xdotool key Escape
    wait_gone '^About$' 10 && pass "Esc closed the About box" || fail "Esc did not close the About box"
  else
    fail "About box did not open"
  fi
  # The system menu carries "Stay on top", "Donate" and "About" above the system's items.
  activate_main "$id"
  xdotool key alt+space
  menu_shot "$id" system-menu-en --showing "system menu" "Alt+Space opened no system menu"
  close_main "$id"
  expect_code seven 0 30
}

# Real encodes need the real Windows tools in the program's archive.
need_real_tools() {
  if [ -z "${KIVO_WIN_TOOLS_DIR:-}" ]; then
    echo "skipped: the program carries the test tools (configure with KIVO_WIN_TOOLS_DIR)"
    exit 77
  fi
}

case_encode() {
  need_real_tools
  write_fast_config "$work/app/Kivo Encoder.config.xml" 1
  make_avi "$work/media/clip one.avi" 8 || { fail "ffmpeg could not make the test source"; return; }
  run_program enc "$(winpath "$work/media/clip one.avi")"
  local id
  id=$(main_window enc "$title_re\$") || { fail "no main window"; return; }
  if wait_caption "$id" "^[0-9]+% \\[1/2\\] $title_re\$" 60; then
    pass "caption shows progress: $(caption "$id")"
  else
    fail "caption never showed progress of task 1/2: $(caption "$id")"
  fi
  click_dialog "$id" 345 79 1  # Pause
  if wait_caption "$id" "^[0-9]+% \\[1/2\\] paused $title_re\$" 10; then
    pass "paused caption: $(caption "$id")"
    shot paused-en --showing "$id"
  else
    fail "no paused caption for the running task: $(caption "$id")"
  fi
  local moved
  moved=$(hold_still "$id" 3) && pass "nothing advances while paused" || fail "progress moved while paused: $moved"
  click_dialog "$id" 345 79 1  # Resume
  wait_caption "$id" "^[0-9]+% \\[[12]/2\\] $title_re\$" 10 && pass "resumed: $(caption "$id")" || fail "not resumed: $(caption "$id")"
  shot running-en --running "$id"
  # The running task's info tip (Wine's list view shows none, so there is no tip to wait for:
  # the shot shows the mouse resting on the row), then the context menu of the task under it.
  activate_main "$id"
  client "$id"
  pointer_to $((X + 100 * 7 / 4)) $((Y + 23 * 13 / 8))
  xdotool mousemove_relative --sync 1 1
  shot infotip-en --running "$id"
  xdotool click 3
  menu_shot "$id" context-menu-en --running "context menu" "a right click on the task opened no menu"
  if wait_idle "$id" 240; then pass "queue ran dry"; else fail "queue still running: $(caption "$id")"; fi
  # Both tasks, the paused one included, end with their results beside the source.
  local f
  for f in "clip one_fast" "clip one_fast2"; do
    if [ -s "$work/media/$f.mp4" ]; then
      pass "result $f.mp4 beside the source"
      mv "$work/media/$f.mp4" "$work/media/$f.run1.mp4"
    else
      fail "no result $f.mp4: $(tr -d '\0' <"$work/media/$f.log.txt" 2>/dev/null | grep -a -B3 'task failed' | tr '\n' ' ')"
    fi
  done
  # The file-open dialog adds the picked file once per ticked preset, and a new run starts.
  click_dialog "$id" 345 61 1  # Add video...
  local open
  if open=$(find_window '^Open$' 30); then
    focus_window "$open"  # the file name box has the keyboard focus
    xdotool type --delay 20 "$(winpath "$work/media/clip one.avi")"
    xdotool key Return
    wait_caption "$id" '\[[34]/4\]' 60 && pass "browsing added two tasks: $(caption "$id")" || fail "browsing added nothing: $(caption "$id")"
    wait_idle "$id" 240 || fail "second run still going: $(caption "$id")"
  else
    fail "the file-open dialog did not open"
  fi
  for f in "clip one_fast.mp4" "clip one_fast2.mp4"; do
    [ -s "$work/media/$f" ] && pass "second run: $f" || fail "second run: no $f"
  done
  [ -e "$work/TEMP Kivo Encoder" ] && fail "the temporary folder was left behind"
  close_main "$id"
  expect_code enc 0 30
}

# both_failed STEM: both tasks of the source have written their failure into their logs.
both_failed() {
  local log
  for log in "${1}_fast.log.txt" "${1}_fast2.log.txt"; do
    log_has "$work/media/$log" 'task failed: ' || return 1
  done
}

# expect_failures LOG_STEM MESSAGE: both tasks of the source fail with MESSAGE, one after the other.
expect_failures() {
  local stem=$1 message=$2 log
  wait_for 120 both_failed "$stem"
  for log in "${stem}_fast.log.txt" "${stem}_fast2.log.txt"; do
    if log_has "$work/media/$log" "task failed: $message, error #"; then
      pass "$log: task failed: $message"
    else
      fail "$log does not record \"$message\": $(tr -d '\0' <"$work/media/$log" 2>/dev/null | grep -o 'task failed: .*' | head -1)"
    fi
  done
}

case_failing_tools() {
  need_real_tools
  write_fast_config "$work/app/Kivo Encoder.config.xml" 1
  make_avi "$work/media/clip.avi" 1 || { fail "ffmpeg could not make the test source"; return; }
  cp "$work/media/clip.avi" "$work/media/second.avi"
  local t id
  for t in neroAAC.exe x264-8.exe x264-10.exe x265-8.exe x265-10.exe lsmash.exe; do
    cp "$KIVO_FAILING_TOOL" "$work/app/$t"
  done
  # A failing audio encoder beside the program replaces the archive's.
  run_program failing "$(winpath "$work/media/clip.avi")"
  id=$(main_window failing "$title_re\$") || { fail "no main window"; return; }
  expect_failures clip "NeroAAC returned an error"
  wait_idle "$id" 30 && pass "the queue ran dry after both failures" || fail "queue stuck: $(caption "$id")"
  close_main "$id"
  expect_code failing 0 30
  # With the archive's audio encoder, the failing video encoder is next.
  rm "$work/app/neroAAC.exe"
  run_program failing2 "$(winpath "$work/media/second.avi")"
  id=$(main_window failing2 "$title_re\$") || { fail "no main window"; return; }
  expect_failures second "x264 returned an error"
  wait_idle "$id" 30 || fail "queue stuck: $(caption "$id")"
  ls "$work/media" | grep -q '\.mp4$' && fail "a result appeared although the encoders failed"
  [ -e "$work/TEMP Kivo Encoder" ] && fail "the temporary folder was left behind"
  close_main "$id"
  expect_code failing2 0 30
}

# The caption of the question asked before an active task is dropped.
QUESTION='^Kivo Encoder$'

# select_row ID ROW: a click on the row (in its file column), then the row shows highlighted.
select_row() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  activate_main "$1"
  client "$1"
  pointer_to $((X + 100 * 7 / 4)) $((Y + LIST_ROW1 + ($2 - 1) * LIST_ROW_STEP))
  xdotool click 1
  wait_for 10 row_selected "$1" "$2" || fail "row $2 did not show selected"
}

question_or_end() { first_window "$QUESTION" >/dev/null || code_file "$1"; }

case_remove_active() {
  write_fast_config "$work/app/Kivo Encoder.config.xml" 0
  make_avi "$work/media/long.avi" 120 || { fail "ffmpeg could not make the test source"; return; }
  run_program remove "$(winpath "$work/media/long.avi")"
  local id
  id=$(main_window remove "$title_re\$") || { fail "no main window"; return; }
  wait_caption "$id" '\[1/2\]' 60 || { fail "first task did not start: $(caption "$id")"; return; }
  select_row "$id" 1
  xdotool key Delete
  local question
  if question=$(find_window "$QUESTION" 10); then
    pass "removing the active task asks first"
    focus_window "$question"
    xdotool key n
    wait_gone "$QUESTION" 10 || fail "No did not close the question"
    caption_matches "$id" '\[1/2\]' && pass "No keeps the task: $(caption "$id")" || fail "No changed the queue: $(caption "$id")"
    select_row "$id" 1
    xdotool key Delete
    if question=$(find_window "$QUESTION" 10); then
      focus_window "$question"
      xdotool key y
      wait_caption "$id" "\\[1/1\\]|^$title_re\$" 10 && pass "Yes removed it: $(caption "$id")" || fail "Yes did not remove it: $(caption "$id")"
    else
      fail "no question the second time"
    fi
  else
    fail "no question before removing the active task: $(caption "$id")"
    try_shot remove-no-question --showing "$id"  # what the window did with the key, to look at
  fi
  close_main "$id"
  wait_for 10 question_or_end remove
  if question=$(first_window "$QUESTION"); then  # closing with an active task asks too
    focus_window "$question"
    xdotool key y
  fi
  expect_code remove 0 30
}

# frames FILE: the video frames of a result, as ffprobe counts them.
frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1" 2>/dev/null
}

# Two sources of one stem in one folder would write the same results: the second source's tasks
# are refused as they are added (their rows show the error, their details say why), and the
# first's results and logs are its own.
case_result_clash() {
  need_real_tools
  write_fast_config "$work/app/Kivo Encoder.config.xml" 1
  make_avi "$work/media/clip.avi" 3 || { fail "ffmpeg could not make the test source"; return; }
  printf 'BlankClip(length=10, width=64, height=48)\n' >"$work/media/clip.avs"
  run_program clash "$(winpath "$work/media/clip.avi")" "$(winpath "$work/media/clip.avs")"
  local id
  id=$(main_window clash "$title_re\$") || { fail "no main window"; return; }
  wait_for 240 test -s "$work/media/clip_fast2.log.txt" || { fail "the first source's tasks never ran"; return; }
  if wait_idle "$id" 240; then pass "the queue ran dry"; else fail "queue still running: $(caption "$id")"; fi
  shot clash-en --showing "$id"
  local stem
  for stem in clip_fast clip_fast2; do
    [ "$(frames "$work/media/$stem.mp4")" = 75 ] && pass "$stem.mp4 holds clip.avi's 75 frames" || fail "$stem.mp4: $(frames "$work/media/$stem.mp4") frames"
    log_has "$work/media/$stem.log.txt" 'using "K:.media.clip\.avi" source file' && ! log_has "$work/media/$stem.log.txt" 'clip\.avs' \
      && pass "$stem.log.txt is clip.avi's alone" || fail "$stem.log.txt mentions the refused source"
  done
  close_main "$id"
  expect_code clash 0 30
}

# drop_on ID PATH...: lets PATHs go over the middle of the main window's queue list, as a file
# manager's drag and drop does.
drop_on() {
  local id=$1 X Y WIDTH HEIGHT SCREEN WINDOW
  shift
  client "$id"
  # Debian's Python: its python3-xlib, whichever python3 comes first on the PATH.
  /usr/bin/python3 "$here/xdnd_drop.py" "$id" $((X + WIDTH / 3)) $((Y + LIST_ROW1 + 3 * LIST_ROW_STEP)) "$@"
}

# queue_size ID: how many tasks the caption counts ("[k/N]"), 0 while it counts none.
queue_size() { local n; n=$(caption "$1" | sed -n 's/.*\[[0-9]*\/\([0-9]*\)\].*/\1/p'); echo "${n:-0}"; }
queue_grew() { [ "$(queue_size "$1")" -gt "$2" ]; }

# drop_files ID PATH...: drop_on until the queue grows. Wine reads the dragged names as the drag
# enters and waits only a moment for them (a helper that answered 2 s late dropped nothing): so
# a drop that added no task within 20 s is made again, three times at most.
drop_files() {
  local id=$1 before try
  shift
  before=$(queue_size "$id")
  for try in 1 2 3; do
    drop_on "$id" "$@" || return 1
    wait_for 20 queue_grew "$id" "$before" && return 0
    echo "drop $try of $* added no task"
  done
  return 1
}

# audio_ms FILE: how long the first audio stream of FILE plays, in milliseconds, from its decoded samples.
audio_ms() {
  local bytes
  bytes=$(ffmpeg -v error -i "$1" -map 0:a:0 -ac 1 -ar 48000 -f s16le - 2>/dev/null | wc -c)
  echo $((bytes / 96))
}

# A phone's MP4 dropped on the window, then a folder of mixed sources dropped while it runs: every
# video file of the folder is queued, the earlier results in it (of the ticked preset and of one
# that is loaded but not ticked) and the file that is no video are not, and each result holds the
# source's pictures and sound.
case_media_drop() {
  need_real_tools
  write_fast_config "$work/app/Kivo Encoder.config.xml" 1
  sed -i 's/name="fast two" suffix="_fast2" on="1"/name="fast two" suffix="_fast2" on="0"/' "$work/app/Kivo Encoder.config.xml"
  local folder="$work/media/mixed bag" lavfi_v="testsrc2=size=160x120:rate=25:duration=2"
  local lavfi_a="sine=frequency=440:sample_rate=48000:duration=2"
  mkdir -p "$folder"
  ffmpeg -v error -y -f lavfi -i "$lavfi_v" -f lavfi -i "$lavfi_a" -ac 2 \
      -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -b:a 96k "$work/media/phone clip.mp4" &&
    ffmpeg -v error -y -f lavfi -i "$lavfi_v" -f lavfi -i "$lavfi_a" -ac 2 \
      -c:v libvpx-vp9 -deadline realtime -b:v 200k -c:a libopus -b:a 64k "$folder/web.mkv" &&
    ffmpeg -v error -y -f lavfi -i "$lavfi_v" -f lavfi -i "$lavfi_a" -ac 2 \
      -c:v mpeg2video -q:v 5 -c:a mp2 -b:a 128k "$folder/broadcast.ts" &&
    make_avi "$folder/camera.avi" 2 ||
    { fail "ffmpeg could not make the test sources"; return; }
  # Earlier results are real videos: only their names keep them out.
  cp "$work/media/phone clip.mp4" "$folder/x_fast.mp4"
  cp "$work/media/phone clip.mp4" "$folder/y_fast2.mp4"
  echo 'shot on Tuesday' >"$folder/notes.txt"
  local before; before=$(cd "$folder" && md5sum x_fast.mp4 y_fast2.mp4)

  run_program drop
  local id
  id=$(main_window drop "^$title_re\$") || { fail "no main window"; return; }
  drop_files "$id" "$work/media/phone clip.mp4" || { fail "the dropped MP4 added no task"; return; }
  wait_caption "$id" "^[0-9]+% \\[1/1\\] $title_re\$" 60 && pass "the dropped MP4 is encoding: $(caption "$id")" ||
    fail "the dropped MP4 did not start: $(caption "$id")"
  drop_files "$id" "$folder" || fail "the dropped folder added no task"
  if wait_caption "$id" "^[0-9]+% \\[[1-4]/4\\] $title_re\$" 30; then
    pass "the folder added three tasks: $(caption "$id")"
  else
    fail "the folder did not add three tasks: $(caption "$id")"
  fi
  shot media-drop-running-en --running "$id"
  if wait_idle "$id" 300; then pass "the queue ran dry"; else fail "queue still running: $(caption "$id")"; fi
  shot media-drop-done-en --showing "$id"

  local result got ms
  for result in "media/phone clip_fast" "media/mixed bag/web_fast" "media/mixed bag/broadcast_fast" "media/mixed bag/camera_fast"; do
    got=$(frames "$work/$result.mp4")
    ms=$(audio_ms "$work/$result.mp4")
    if [ "$got" = 50 ] && [ "$ms" -ge 1950 ] && [ "$ms" -le 2050 ]; then
      pass "$result.mp4: 50 frames and ${ms} ms of sound"
    else
      fail "$result.mp4: '$got' frames (50 expected), ${ms} ms of sound (2000 expected):" \
        "$(tr -d '\0' <"$work/$result.log.txt" 2>/dev/null | grep -a 'task failed' | head -1)"
    fi
  done
  log_has "$work/media/phone clip_fast.log.txt" 'using "K:.media.phone clip\.mp4" source file' &&
    pass "the dropped MP4 kept its drive and name" || fail "phone clip_fast.log.txt names another source"
  local left
  left=$(find "$folder" -maxdepth 1 \( -name 'x_fast_*' -o -name 'y_fast2_*' -o -name 'notes_*' \) -printf '%f ')
  [ -z "$left" ] && pass "earlier results and notes.txt were left out" || fail "queued what is no source: $left"
  [ "$(cd "$folder" && md5sum x_fast.mp4 y_fast2.mp4)" = "$before" ] || fail "an earlier result was changed"
  [ -e "$work/TEMP Kivo Encoder" ] && fail "the temporary folder was left behind"
  close_main "$id"
  expect_code drop 0 30
}

# The window and the console program encode on one drive at once: the one that finds the
# drive's temporary folder held takes a folder of its own, and every result comes out whole.
# hold_task_in_folder ID FOLDER: pauses the window while one of its tasks holds FOLDER (its source
# link is there and the caption shows a paused task), so that a program started now meets the folder
# held, whatever the moment: between two tasks the window holds no folder, and a pause there is
# undone and tried again.
hold_task_in_folder() {
  local id=$1 folder=$2 end=$(($(now_ms) + 120000))
  while [ "$(now_ms)" -lt $end ]; do
    wait_for 60 test -e "$folder/src.avi" || return 1
    click_dialog "$id" 345 79 1  # Pause
    wait_caption "$id" "paused $title_re\$" 10 || return 1
    if caption_matches "$id" "^[0-9]+% \\[[0-9]+/[0-9]+\\] paused $title_re\$" && [ -e "$folder/src.avi" ]; then
      return 0
    fi
    click_dialog "$id" 345 79 1  # Resume: paused between tasks, no folder held
    wait_for 10 caption_matches "$id" "^[0-9]+% \\[" || return 1
  done
  return 1
}

case_beside_console() {
  need_real_tools
  [ -n "${KIVO_CONSOLE_EXE:-}" ] || { fail "KIVO_CONSOLE_EXE is not set"; return; }
  write_fast_config "$work/app/Kivo Encoder.config.xml" 1
  cp "$KIVO_CONSOLE_EXE" "$work/app/kivo-encoder.exe"
  make_avi "$work/media/window.avi" 40 || { fail "ffmpeg could not make the test source"; return; }
  make_avi "$work/media/console.avi" 3 || { fail "ffmpeg could not make the test source"; return; }
  run_program window "$(winpath "$work/media/window.avi")"
  local id
  id=$(main_window window "$title_re\$") || { fail "no main window"; return; }
  hold_task_in_folder "$id" "$work/TEMP Kivo Encoder" || { fail "the window's task was never held in its folder: $(caption "$id")"; return; }
  ( cd "$work/app" && "$root/scripts/wine-run" kivo-encoder.exe --log "$(winpath "$work/media/console.avi")" \
      >"$work/console.txt" 2>&1; echo $? >"$work/console.code" )
  expect_code console 0 300 || cat "$work/console.txt"
  ( cd "$work/app" && "$root/scripts/wine-run" kivo-encoder.exe probe "$(winpath "$work/media/console.avi")" \
      >"$work/probe.txt" 2>&1; echo $? >"$work/probe.code" )
  expect_code probe 0 120
  [ -e "$work/TEMP Kivo Encoder/src.avi" ] && pass "the window's task kept its folder meanwhile" || fail "the window's task let its folder go while paused"
  click_dialog "$id" 345 79 1  # Resume
  if wait_idle "$id" 300; then pass "the window's queue ran dry"; else fail "window queue still running: $(caption "$id")"; fi
  local name want got
  for name in window_fast:1000 window_fast2:1000 console_fast:75 console_fast2:75; do
    want=${name#*:}
    got=$(frames "$work/media/${name%%:*}.mp4")
    [ "$got" = "$want" ] && pass "${name%%:*}.mp4 has its $want frames" || fail "${name%%:*}.mp4: '$got' frames, expected $want"
  done
  log_has "$work/media/console_fast.log.txt" 'using "K:.TEMP Kivo Encoder [0-9]+.?" as temp folder' \
    && pass "the console program used a folder of its own" || fail "the console program's log names no folder of its own"
  log_has "$work/media/window_fast.log.txt" 'task finished' \
    && pass "the window's first task finished" || fail "the window's first task did not finish"
  ls -d "$work"/TEMP* 2>/dev/null && fail "temporary folders were left behind"
  close_main "$id"
  expect_code window 0 30
}

case_german() {
  local locales=$work/locale
  mkdir -p "$locales"
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" >/dev/null 2>&1 || { fail "localedef de_DE.UTF-8"; return; }
  export LOCPATH=$locales LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
  run_program german
  local id about
  id=$(main_window german "^$title_re\$") || { fail "no main window"; return; }
  shot idle-de --showing "$id"
  pointer_to 0 0
  preset_hint_shot "$id" preset-tooltip-de
  click_dialog "$id" 345 79 1  # Pause: the caption's word comes from the German string table
  wait_caption "$id" "^angehalten $title_re\$" 10 && pass "German caption: $(caption "$id")" || fail "caption not German: $(caption "$id")"
  click_dialog "$id" 345 200 1  # About
  if about=$(find_window '^Über$' 20); then
    pass "German About box"
    shot about-de --showing "$about" --showing "$id"
    focus_window "$about"
    xdotool key Escape
    wait_gone '^Über$' 10 || fail "Esc did not close the German About box"
  else
    fail "no German About box"
  fi
  close_main "$id"
  expect_code german 0 30
}

# program_pids: the program under test, in this build's Wine prefix. Wine shows its command
# line with the program's Unix or Windows path; start.exe, which launches the 64-bit edition,
# shows the same words.
program_pids() {
  local pid found=1
  for pid in $(pgrep -f 'Kivo Encoder\.exe K:'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -Eq '^([^ ]*[\\/])?start\.exe ' && continue
    echo "$pid"
    found=0
  done
  return $found
}

# case_reorder [busy]: dragging the third (pending) row onto the second puts that task second;
# removing the second row afterwards must therefore drop the dragged task, not the one it passed.
case_reorder() {
  local busy=${1:-}
  need_real_tools
  write_fast_config "$work/app/Kivo Encoder.config.xml" 0
  sed -i 's/name="fast two" suffix="_fast2" on="1"/name="fast two" suffix="_fast2" on="0"/' "$work/app/Kivo Encoder.config.xml"
  make_avi "$work/media/a.avi" 12 && make_avi "$work/media/b.avi" 1 && cp "$work/media/b.avi" "$work/media/c.avi" ||
    { fail "ffmpeg could not make the test sources"; return; }
  run_program reorder "$(winpath "$work/media/a.avi")" "$(winpath "$work/media/b.avi")" "$(winpath "$work/media/c.avi")"
  local id
  id=$(main_window reorder "$title_re\$") || { fail "no main window"; return; }
  wait_caption "$id" '\[1/3\]' 60 || { fail "first task did not start: $(caption "$id")"; return; }
  # Paused, the first task stays active and the other two stay pending however slow this is.
  click_dialog "$id" 345 79 1
  wait_caption "$id" '\[1/3\] paused' 10 || { fail "not paused: $(caption "$id")"; return; }
  activate_main "$id"
  client "$id"
  local row_x=$((X + 100 * 7 / 4))
  local row2=$((Y + LIST_ROW1 + LIST_ROW_STEP)) row3=$((Y + LIST_ROW1 + 2 * LIST_ROW_STEP))
  local third; third=$(row_text "$id" 3)  # what the third row reads before the drag
  pointer_to $row_x $row3
  # Busy: the program is held still while the mouse moves, so it reads the press and the moves
  # together, the moves merged into one, which starts the drag; the release alone aims the drop.
  local held=
  [ "$busy" = busy ] && { held=$(program_pids) && kill -STOP $held || fail "no program to hold"; }
  xdotool mousedown 1
  local step
  for step in 2 4 6 8 10 12 14; do xdotool mousemove --sync $row_x $((row3 - step)); done
  [ -n "$held" ] && kill -CONT $held
  wait_for 10 row_selected "$id" 3 || fail "the dragged row did not show selected"
  shot "reorder-en${busy:+-$busy}" --showing "$id"
  xdotool mouseup 1
  wait_for 10 row_reads "$id" 2 "$third" || fail "after the drop the second row does not read what the third read"
  pointer_to $row_x $row2
  xdotool click 1
  wait_for 10 row_selected "$id" 2 || fail "the second row did not show selected"
  xdotool key Delete
  wait_caption "$id" '\[1/2\]' 10 && no_window "$QUESTION" && pass "the second row was removed without a question: $(caption "$id")" || fail "removal: $(caption "$id")"
  click_dialog "$id" 345 79 1  # Resume
  wait_idle "$id" 240 || fail "queue still running: $(caption "$id")"
  [ -s "$work/media/b_fast.mp4" ] && pass "b, passed by the dragged task, still ran" || fail "b did not run"
  [ -e "$work/media/c_fast.mp4" ] && fail "c ran although its row (moved to second place) was removed" || pass "the dragged task c had moved to the second row"
  close_main "$id"
  expect_code reorder 0 30
}

# use_locale NAME: the Wine process takes its interface language from the C library locale.
use_locale() {
  local locales=$work/locale
  mkdir -p "$locales"
  [ -d "$locales/$1.UTF-8" ] || localedef -i "$1" -f UTF-8 "$locales/$1.UTF-8" >/dev/null 2>&1 || return 1
  export LOCPATH=$locales LC_ALL=$1.UTF-8 LANG=$1.UTF-8
}

# The other six languages: the window opens in each and the paused caption uses its word.
case_languages() {
  local entry locale word id
  for entry in zh_CN:已暂停 ja_JP:一時停止 pl_PL:wstrzymane pt_BR:pausado ru_RU:пауза et_EE:peatatud; do
    locale=${entry%%:*}
    word=${entry#*:}
    use_locale "$locale" || { fail "localedef $locale"; continue; }
    run_program "$locale"
    id=$(main_window "$locale" "^$title_re\$") || { fail "$locale: no main window"; continue; }
    shot "idle-$locale" --showing "$id"
    preset_hint_shot "$id" "preset-tooltip-$locale"
    click_dialog "$id" 345 79 1  # Pause
    wait_caption "$id" "^$word $title_re\$" 10 && pass "$locale caption: $(caption "$id")" || fail "$locale caption: $(caption "$id")"
    close_main "$id"
    expect_code "$locale" 0 30
  done
}

start_x
case "$case_name" in
  single_instance) case_single_instance ;;
  no_configuration) case_no_configuration ;;
  window_layout) case_window_layout ;;
  encode) case_encode ;;
  failing_tools) case_failing_tools ;;
  remove_active) case_remove_active ;;
  german) case_german ;;
  languages) case_languages ;;
  reorder) case_reorder ;;
  reorder_busy) case_reorder busy ;;
  beside_console) case_beside_console ;;
  result_clash) case_result_clash ;;
  media_drop) case_media_drop ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
echo "$case_name: $failures failure(s)"
[ $failures = 0 ]

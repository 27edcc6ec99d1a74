# shellcheck shell=bash
# Shared by gui_test.sh and avisynth_gui_test.sh (sourced, not run): the private X server and
# the waits. Every wait watches something the program shows (a window, its caption, the colour of
# its caption bar, a list row, a file, its exit) and gives up after a time limit; the only sleeps
# are the pauses between two looks.
#
# The sourcing script sets: work (its folder), shots (the screenshot folder), root (the clone).

# The main window's caption when the queue is idle; the 64-bit edition runs the same cases.
title=${KIVO_GUI_TITLE:-Kivo Encoder 32}
title_re=$(printf '%s' "$title" | sed 's/[][\.*^$+?(){}|]/\\&/g')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# --- waiting --------------------------------------------------------------------------------

# The cases set LC_ALL for the program under test; numbers here are read and written in C.
now_ms() { local t=${EPOCHREALTIME//[!0-9]/}; echo $((10#${t:0:-3})); }

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds (0) or
# SECONDS have passed (1). SECONDS may have a fraction.
wait_for() {
  local limit_ms
  limit_ms=$(LC_ALL=C awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }')
  shift
  local end=$(($(now_ms) + limit_ms))
  while :; do
    "$@" && return 0
    [ "$(now_ms)" -ge $end ] && return 1
    sleep 0.1
  done
}

# --- X server -------------------------------------------------------------------------------

xvfb_pid=
start_x() {
  local fdfile=$work/display
  exec 9>"$fdfile"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 9>&-
  wait_for 10 test -s "$fdfile" || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=:$(tr -d '\n' <"$fdfile")
  # The first use of the prefix creates it; do it before timing anything.
  "$root/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true
  # One server for the whole case: a program started just as the one before has ended would
  # otherwise meet that server on its way out, and each start pays for a new one.
  wineserver -k >/dev/null 2>&1 && wineserver -w
  wineserver -p
  ln -sfn "$work" "$WINEPREFIX/dosdevices/k:"
  # Xvfb has no window manager: let Wine draw captions and frames itself, so screenshots
  # show the caption text (and the caption bar's colour tells which window is active), and
  # keep Wine from waiting two seconds for one to withdraw each window that closes.
  "$root/scripts/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  "$root/scripts/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  hold_desktop
}

# hold_desktop: starts KIVO_DESKTOP_KEEPER (tests/gui/desktop_keeper.c), which keeps Wine's
# desktop up until the case ends. Without it the desktop process leaves with each program and
# comes back with the next, and a program that starts while it is on its way out, or while a
# new one is slow to come up, ends before it shows a window ("no driver could be loaded").
# A keeper that cannot bring the desktop up is tried again; the third failure ends the case.
keeper_pid=
keeper_settled() { grep -q '^ready' "$work/keeper.out" 2>/dev/null || ! kill -0 "$keeper_pid" 2>/dev/null; }
hold_desktop() {
  [ -n "${KIVO_DESKTOP_KEEPER:-}" ] || return 0
  local fifo=$work/keeper.in try
  rm -f "$fifo"
  mkfifo "$fifo"
  # Held open for writing and never written: the keeper reads until the case ends.
  exec 7<>"$fifo"
  for try in 1 2 3; do
    "$root/scripts/wine-run" "$KIVO_DESKTOP_KEEPER" <"$fifo" >"$work/keeper.out" 2>"$work/keeper.err" &
    keeper_pid=$!
    wait_for 90 keeper_settled
    grep -q '^ready' "$work/keeper.out" 2>/dev/null && return 0
    kill "$keeper_pid" 2>/dev/null
    wait "$keeper_pid" 2>/dev/null
    echo "the desktop did not come up (try $try): $(tail -c 400 "$work/keeper.err" 2>/dev/null)"
  done
  echo "Wine's desktop did not come up three times"
  exit 1
}

# Wine's own frame around every top-level window.
NC_LEFT=3
NC_TOP=22
NC_BOTTOM=3

# Colours of a fresh prefix (HKCU\Control Panel\Colors): ActiveTitle and Hilight.
ACTIVE_TITLE='#3296FA'
HILIGHT='#3096FA'

# geometry ID: X, Y, WIDTH, HEIGHT of the window's frame on the screen; all 0, and status 1,
# once the window is gone.
geometry() {
  local shell
  shell=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || { X=0 Y=0 WIDTH=0 HEIGHT=0; return 1; }
  eval "$shell"
}

# client ID: X, Y, WIDTH, HEIGHT of the window's client area on the screen.
client() {
  geometry "$1" || return 1
  X=$((X + NC_LEFT)); Y=$((Y + NC_TOP))
  WIDTH=$((WIDTH - 2 * NC_LEFT)); HEIGHT=$((HEIGHT - NC_TOP - NC_BOTTOM))
}

# log_has FILE REGEX: whether a task log (UTF-16LE) holds a line matching REGEX. The whole log
# is read before grep looks: under pipefail, grep -q quitting at an early match left the converter
# writing into a closed pipe, and its SIGPIPE failed the check now and then.
log_has() {
  local text
  text=$(iconv -f UTF-16LE -t UTF-8 "$1" 2>/dev/null) || return 1
  grep -Eq -- "$2" <<<"$text"
}

caption() { xdotool getwindowname "$1" 2>/dev/null; }

caption_matches() { caption "$1" | grep -Eq -- "$2"; }

# wait_caption ID REGEX SECONDS
wait_caption() { wait_for "$3" caption_matches "$1" "$2"; }

visible() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

first_window() {  # first_window REGEX: the first visible window whose name matches
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 | grep .
}

# find_window REGEX [SECONDS]: prints the X window id of the first visible window whose name matches.
find_window() { wait_for "${2:-60}" first_window "$1"; }

window_or_end() { first_window "$2" || code_file "$1"; }

# main_window NAME REGEX: prints the main window of the program started as NAME once it shows,
# within 90 s; should the program end first, says how (from $work/NAME.code and NAME.err).
main_window() {
  wait_for 90 window_or_end "$1" "$2" >/dev/null
  first_window "$2" && return 0
  code_file "$1" && echo "the program ended with $(cat "$work/$1.code") before it showed a window:" \
    "$(tail -c 400 "$work/$1.err" 2>/dev/null)" >&2
  return 1
}

no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

wait_gone() { wait_for "$2" no_window "$1"; }  # wait_gone REGEX SECONDS

# popup_of ID: prints a visible window of ID's program other than ID (a tooltip or a menu).
popup_of() {
  local class w
  class=$(xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/.*= "\([^"]*\)".*/\1/p')
  [ -n "$class" ] || return 1
  for w in $(xdotool search --onlyvisible --classname "^${class//./\\.}\$" 2>/dev/null); do
    [ "$w" != "$1" ] && [ -z "$(caption "$w")" ] && { echo "$w"; return 0; }
  done
  return 1
}

# wait_popup ID SECONDS: prints the popup window once it is on screen.
wait_popup() { wait_for "$2" popup_of "$1"; }

popup_gone() { ! popup_of "$1" >/dev/null; }

# --- what the pixels say --------------------------------------------------------------------

# grab [GEOMETRY]: the screen, or the part WxH+X+Y of it, as PPM on stdout. (import reads what
# the screen shows; xwd shows Wine's dialog boxes black.)
grab() { import -window root ${1:+-crop "$1"} +repage ppm:- 2>/dev/null; }

# part ID WxH+DX+DY: that part of window ID (from the top left corner of its frame) on the screen.
part() {
  local X Y WIDTH HEIGHT SCREEN WINDOW size=${2%%+*} off=${2#*+}
  geometry "$1" || return 1
  echo "$size+$((X + ${off%%+*}))+$((Y + ${off#*+}))"
}

# share_of ID GEOMETRY COLOUR: the share (0..1) of the pixels in GEOMETRY (WxH+DX+DY of the
# window) that have exactly COLOUR.
share_of() {
  local g; g=$(part "$1" "$2") || return 1
  grab "$g" | LC_ALL=C convert ppm:- -fill black +opaque "$3" -fill white -opaque "$3" -format '%[fx:mean]' info: 2>/dev/null
}

# dark_share ID GEOMETRY: the share of pixels in GEOMETRY darker than a third of full brightness.
dark_share() {
  local g; g=$(part "$1" "$2") || return 1
  grab "$g" | LC_ALL=C convert ppm:- -colorspace gray -threshold 33% -negate -format '%[fx:mean]' info: 2>/dev/null
}

at_least() { LC_ALL=C awk -v v="$1" -v m="$2" 'BEGIN { exit !(v != "" && v + 0 >= m + 0) }'; }

# is_active ID: there is no window manager to ask, but Wine paints the caption bar of the active
# window, and only that one, in the active title colour. The row looked at lies above the text.
is_active() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  geometry "$1" || return 1
  at_least "$(share_of "$1" "$((WIDTH - 2 * NC_LEFT - 80))x1+$((NC_LEFT + 20))+$((NC_LEFT + 1))" "$ACTIVE_TITLE")" 0.95
}

# The queue list's rows (MS Shell Dlg 8 at 96 dpi): the first one's middle is 37 pixels below the
# top of the client area, one row takes 14.
LIST_ROW1=37
LIST_ROW_STEP=14

# row_selected ID ROW: the row of the main window's list (1 = first) is painted highlighted.
row_selected() {
  local y=$((NC_TOP + LIST_ROW1 + (${2} - 1) * LIST_ROW_STEP - 4))
  at_least "$(share_of "$1" "36x9+$((NC_LEFT + 15))+$y" "$HILIGHT")" 0.6
}

# row_text ID ROW: a fingerprint of the dark pixels (the text) of the row's file column; two
# rows read the same when neither is highlighted and their fingerprints are equal.
row_text() {
  local g; g=$(part "$1" "160x13+$((NC_LEFT + 64))+$((NC_TOP + LIST_ROW1 + ($2 - 1) * LIST_ROW_STEP - 6))") || return 1
  grab "$g" | LC_ALL=C convert ppm:- -colorspace gray -threshold 33% pbm:- 2>/dev/null | md5sum
}

row_reads() { [ "$(row_text "$1" "$2")" = "$3" ]; }

# logging_enabled ID: the main window's Logging box is enabled (black text, not grey), which
# the program does when the queue has run dry, and only then.
logging_enabled() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  client "$1"
  local dy=$((HEIGHT - 214 * 13 / 8))
  at_least "$(dark_share "$1" "$((113 * 7 / 4))x$((10 * 13 / 8))+$((NC_LEFT + 289 * 7 / 4))+$((NC_TOP + 40 * 13 / 8 + dy))")" 0.01
}

idle() { caption_matches "$1" "^$title_re\$" && logging_enabled "$1"; }

# wait_idle ID SECONDS: the queue, seen running before, has run dry. Between two tasks the
# caption drops its progress for a tick too, but the Logging box stays disabled.
wait_idle() { wait_for "$2" idle "$1"; }

# --- input ------------------------------------------------------------------------------------

# pointer_to X Y: moves the mouse there and waits until the X server has it there (xdotool's
# own --sync waits for a move that never comes when the mouse is there already).
pointer_to() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  [ "$X,$Y" = "$1,$2" ] || xdotool mousemove --sync "$1" "$2"
}

# Without a window manager Wine activates a window when it is clicked; keys then go to it.
# focus_window ID: a click on the caption bar, then the caption bar turns the active colour.
focus_window() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  geometry "$1" || { fail "window $1 went away"; return 1; }
  pointer_to $((X + WIDTH / 2)) $((Y + NC_TOP / 2))
  xdotool click 1
  wait_for 10 is_active "$1" || fail "window $(caption "$1") did not become active"
}

# activate_main ID: a click on the list's header row makes the main window the active one
# without side effects.
activate_main() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  client "$1"
  pointer_to $((X + 20)) $((Y + 20))
  xdotool click 1
  wait_for 10 is_active "$1" || fail "the main window did not become active"
}

# Dialog units to pixels for the main dialog (MS Shell Dlg 8 at 96 dpi: 7 x 13 base units).
# click_dialog ID X_DLU Y_DLU [MOVED]: MOVED=1 for controls below the preset boxes.
click_dialog() {
  local id=$1 x=$2 y=$3 moved=${4:-0}
  activate_main "$id"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  client "$id"
  local dy=0
  if [ "$moved" = 1 ]; then dy=$((HEIGHT - 214 * 13 / 8)); fi
  pointer_to $((X + x * 7 / 4)) $((Y + y * 13 / 8 + dy))
  xdotool click 1
}

close_main() {
  activate_main "$1"
  xdotool key alt+F4
}

# --- screenshots ------------------------------------------------------------------------------

# live_regions ID: while the queue runs, the main window's caption and the status column of its
# list change by themselves; as ImageMagick rectangles on the screen.
live_regions() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  client "$1"
  local left=$((X + 7 * 7 / 4)) right=$((X + 279 * 7 / 4))
  echo "rectangle $((X - NC_LEFT)),$((Y - NC_TOP)) $((X + WIDTH + NC_LEFT)),$((Y - 1))"
  echo "rectangle $((left + (right - left) * 55 / 100)),$((Y + 7 * 13 / 8)) $right,$((Y + HEIGHT - 1))"
}

# drawn FILE ID...: in the screen grab FILE, each window ID has been drawn by Wine: a window not
# drawn yet shows black, while text and lines cover far less of a drawn one.
drawn() {
  local file=$1 w X Y WIDTH HEIGHT SCREEN WINDOW
  shift
  for w in "$@"; do
    geometry "$w" || return 1
    at_least "$(LC_ALL=C convert ppm:"$file" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -fill white +opaque black \
      -negate -format '%[fx:mean]' info: 2>/dev/null)" 0.5 && return 1
  done
  return 0
}

all_visible() { local w; for w in "$@"; do visible "$w" || return 1; done; }

# shot NAME [--showing ID]... [--running ID]: the whole screen once it has finished painting:
# every window ID given is on the screen and drawn, and two grabs a quarter of a second apart
# are the same. --running ID: main window ID's queue runs, so the parts of it that change by
# themselves (its live_regions) are left out of the comparison, not out of the picture; the
# window counts as shown too.
shot() {
  try_shot "$@"
  case $? in
    1) fail "screenshot $1: the screen did not settle within 20 s" ;;
    2) fail "screenshot $1: a window to be shown went away first" ;;
  esac
}

# try_shot: shot without failing; 1 when the screen did not settle, 2 when a window to be
# shown went away (a tooltip's time is up), 0 with the screenshot taken.
try_shot() {
  local name=$1 draws=() showing=() line
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --running) while read -r line; do draws+=(-draw "$line"); done < <(live_regions "$2") ;;
    esac
    showing+=("$2")
    shift 2
  done
  local a=$work/grab-a.ppm b=$work/grab-b.ppm sum_a= sum_b end result=1
  end=$(($(now_ms) + 20000))
  while [ "$(now_ms)" -lt "$end" ]; do
    all_visible "${showing[@]}" || { result=2; break; }
    grab >"$b"
    all_visible "${showing[@]}" || { result=2; break; }
    sum_b=$(convert ppm:"$b" -fill black "${draws[@]}" rgb:- 2>/dev/null | md5sum)
    if [ "$sum_b" = "$sum_a" ] && drawn "$b" "${showing[@]}"; then
      convert ppm:"$b" "$shots/$name.png" && result=0
      break
    fi
    mv "$b" "$a"
    sum_a=$sum_b
    sleep 0.25
  done
  # Whatever happened, the last grab is kept to look at.
  [ $result = 0 ] || { [ -s "$a" ] && convert ppm:"$a" "$shots/$name.png"; }
  rm -f "$a" "$b"
  return $result
}

# --- the program ------------------------------------------------------------------------------

code_file() { [ -f "$work/$1.code" ]; }

# expect_code NAME WANT [SECONDS]: the program started as NAME ended with WANT (Wine passes the
# exit code on modulo 256).
expect_code() {
  local name=$1 want=$2 seconds=${3:-30}
  if ! wait_for "$seconds" code_file "$name"; then fail "$name did not end within ${seconds}s"; return 1; fi
  local got; got=$(cat "$work/$name.code")
  if [ "$got" = $((want % 256)) ]; then pass "$name ended with $want"; else fail "$name ended with $got, expected $want"; fi
}

#!/usr/bin/env bash
# Lumaren.exe end to end under Wine: a fresh prefix, an X server of the
# test's own, the program started as a user would start it, found by its
# announcement on the discovery port 1965 and driven by the Linux
# lumaren-ctl (acknowledge, three lines of display data, blink, expiry,
# name, window state, shutdown). Then the log archive and Preferences.xml it
# wrote under the prefix's roaming application data are read, and the
# window's pixels are checked on screenshots by relation: text present,
# inside its row, centred, larger than a sliver. Runs inside the suite's
# network namespace (scripts/test-windows.sh).
#   wine-e2e.sh LUMAREN_EXE LUMAREN_CTL WORKDIR
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: wine-e2e.sh LUMAREN_EXE LUMAREN_CTL WORKDIR" >&2; exit 2; }
exe=$(realpath "$1")
ctl=$(realpath "$2")
work=$3
scripts="$(cd "$(dirname "$0")/../../../scripts" && pwd)"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
step() { echo "--- $*"; }
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/lumaren.out" ] && { echo "--- Lumaren.exe's output:" >&2; cat "$work/lumaren.out" >&2; }
  exit 1
}

xvfb=""
lumaren=""
cleanup() {
  [ -n "$lumaren" ] && kill "$lumaren" 2>/dev/null || true
  [ -d "$work/wine/prefix" ] && "$scripts/wine-run.sh" "$work/wine" wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

step "X server"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

step "fresh Wine prefix"
"$scripts/wine-prefix.sh" "$work" >/dev/null
roaming=$(find "$work/wine/prefix/drive_c/users" -maxdepth 3 -path '*/AppData/Roaming' -type d | head -n1)
[ -n "$roaming" ] || fail "no roaming application data in the prefix"
folder="$roaming/Tivora/Lumaren"
run=("$scripts/wine-run.sh" "$work/wine")

ctl() { "$ctl" "$@"; }
# The node's JSON line from discover, empty when it is not seen.
discover() { ctl discover --json --timeout "${2:-2500}" | grep -F "\"name\":\"$1\"" || true; }

step "start Lumaren.exe"
mkdir -p "$work/cwd"
(cd "$work/cwd" && exec "${run[@]}" "$exe" >"$work/lumaren.out" 2>&1) &
lumaren=$!
node=""
for _ in $(seq 12); do
  node=$(discover Lumaren)
  [ -n "$node" ] && break
  kill -0 "$lumaren" 2>/dev/null || fail "Lumaren.exe ended before announcing"
done
[ -n "$node" ] || fail "no announcement of Lumaren on 1965"
echo "$node"
echo "$node" | grep -q '"application":"Lumaren"' || fail "the announcement names another application"
echo "$node" | grep -q '"version":"1.0.4.0"' || fail "the announcement carries another version"

# The window: Wine names its X window after the window's caption.
window_geometry() {
  local id
  id=$(xdotool search --onlyvisible --name '^Lumaren$' 2>/dev/null | head -n1)
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$X $Y $WIDTH $HEIGHT"
}
geometry=""
for _ in $(seq 50); do geometry=$(window_geometry) && break; sleep 0.1; done
[ -n "$geometry" ] || fail "no window named Lumaren on the screen"
read -r wx wy ww wh <<<"$geometry"
echo "window at $wx,$wy, $ww x $wh"

shot() { import -window root "$work/$1.png"; }
# The bounding box of what differs from the corner colour in a part of the
# window, as "width height x y" relative to that part.
ink() {  # SHOT X Y W H
  convert "$work/$1.png" -crop "$4x$5+$(($2 + wx))+$(($3 + wy))" +repage -trim -format '%w %h %X %Y' info: 2>/dev/null |
    tr -d '+'
}
colours() { convert "$work/$1.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage -format '%k' info:; }
pixel() { convert "$work/$1.png" -crop "1x1+$(($2 + wx))+$(($3 + wy))" -format '%[hex:p{0,0}]' info:; }

# Ink in band (y, height) of the window: present, inside the 5-pixel margins,
# centred across, fitted.
check_centred_text() {  # SHOT TOP HEIGHT WHAT
  local w h x y
  read -r w h x y <<<"$(ink "$1" 0 "$2" "$ww" "$3")"
  echo "$4: ink $w x $h at $x,$y in a band of $ww x $3"
  [ "$w" -gt 10 ] && [ "$h" -gt 10 ] || fail "$4: no text"
  [ "$x" -ge 5 ] && [ $((x + w)) -le $((ww - 5)) ] || fail "$4: text outside the row's sides"
  [ "$y" -ge 5 ] && [ $((y + h)) -le $(($3 - 5)) ] || fail "$4: text outside the row's top or bottom"
  local left=$x right=$((ww - x - w))
  [ $((left - right)) -le 8 ] && [ $((right - left)) -le 8 ] || fail "$4: not centred ($left left, $right right)"
  # Fitted: the height limit fills a good part of the row, or the width limit
  # most of the window's width.
  [ "$h" -ge $(($3 / 4)) ] || [ "$w" -ge $((ww * 3 / 4)) ] ||
    fail "$4: text not fitted (only $w x $h of $ww x $3 pixels)"
}

step "default screen"
sleep 1
shot default
check_centred_text default 0 "$wh" "default screen"

step "acknowledge"
ctl ack --to Lumaren --json | grep -q '"result":"sent"' || fail "ack not sent"
sleep 0.4
shot connected
check_centred_text connected 0 "$wh" "Connected"
# One line in place of the default screen's five.
read -r _ default_height _ _ <<<"$(ink default 0 0 "$ww" "$wh")"
read -r _ connected_height _ _ <<<"$(ink connected 0 0 "$ww" "$wh")"
[ "$connected_height" -lt $((default_height / 2)) ] || fail "the acknowledgement does not replace the default screen"

step "display data: three lines"
sleep 1.2  # "Connected" expires
ctl send --to Lumaren --bg 000080 --fg FFFF00 "One" "Two" "Three" | grep -q . || true
sleep 1
shot three
[ "$(pixel three 1 1)" = "000080" ] || fail "the window is not in the content's background colour"
row=$((wh / 3))
for i in 0 1 2; do check_centred_text three $((i * row)) "$row" "line $((i + 1))"; done

step "blink"
ctl send --to Lumaren --style blink --bg 000080 --fg FFFF00 "Blink" >/dev/null
shown=0 hidden=0
for i in $(seq 10); do
  shot "blink$i"
  if [ "$(colours "blink$i")" -gt 1 ]; then shown=$((shown + 1)); else hidden=$((hidden + 1)); fi
  sleep 0.15
done
echo "blink: text shown on $shown, hidden on $hidden screenshots"
[ "$shown" -gt 0 ] && [ "$hidden" -gt 0 ] || fail "the text does not blink"

step "expiry"
ctl send --to Lumaren --expiry 1500 --bg 000080 --fg FFFF00 "Soon gone" >/dev/null
sleep 0.7
shot expiring
[ "$(colours expiring)" -gt 1 ] || fail "the expiring text is not shown"
sleep 2
shot expired
[ "$(colours expired)" -eq 1 ] || fail "the text did not expire"

step "parameters: name and window state"
ctl set-name --to Lumaren "Wine node" --json | grep -q '"result":"sent"' || fail "set-name not sent"
renamed=""
for _ in 1 2 3; do renamed=$(discover "Wine node") && [ -n "$renamed" ] && break; done
[ -n "$renamed" ] || fail "the node does not announce its new name"
ctl set-state --to "Wine node" maximised >/dev/null
sleep 1
read -r mx my mw mh <<<"$(window_geometry)"
[ "$mw" -eq 1024 ] && [ "$mh" -eq 768 ] || fail "not maximised: $mw x $mh"
ctl set-state --to "Wine node" normal >/dev/null
sleep 1
read -r nx ny nw nh <<<"$(window_geometry)"
[ "$nw" -eq "$ww" ] && [ "$nh" -eq "$wh" ] || fail "not restored: $nw x $nh"

step "drag to move, drag an edge to resize"
read -r x0 y0 w0 h0 <<<"$(window_geometry)"
cx=$((x0 + w0 / 2)) cy=$((y0 + h0 / 2))
xdotool mousemove "$cx" "$cy" mousedown 1
sleep 0.3; xdotool mousemove $((cx + 20)) $((cy + 10))
sleep 0.3; xdotool mousemove $((cx + 60)) $((cy + 40))
sleep 0.3; xdotool mouseup 1
sleep 0.7
read -r x1 y1 w1 h1 <<<"$(window_geometry)"
echo "dragged from $x0,$y0 to $x1,$y1"
[ "$x1" -gt "$x0" ] && [ "$y1" -gt "$y0" ] && [ "$w1" -eq "$w0" ] && [ "$h1" -eq "$h0" ] ||
  fail "a drag inside the window did not move it"
ex=$((x1 + w1 - 3)) ey=$((y1 + h1 / 2))
xdotool mousemove "$ex" "$ey" mousedown 1
sleep 0.3; xdotool mousemove $((ex + 30)) "$ey"
sleep 0.3; xdotool mousemove $((ex + 80)) "$ey"
sleep 0.3; xdotool mouseup 1
sleep 0.7
read -r x2 y2 w2 h2 <<<"$(window_geometry)"
echo "resized from $w1 x $h1 to $w2 x $h2"
[ "$w2" -gt "$w1" ] && [ "$x2" -eq "$x1" ] && [ "$h2" -eq "$h1" ] || fail "a drag of the right edge did not widen it"

step "second start"
(cd "$work/cwd" && "${run[@]}" "$exe" >"$work/second.out" 2>&1) && second=0 || second=$?
[ "$second" -eq 0 ] || fail "the second start ended with $second"
kill -0 "$lumaren" 2>/dev/null || fail "the second start ended the first"

step "shutdown"
ctl shutdown --to "Wine node" --json | grep -q '"result":"sent"' || fail "shutdown not sent"
for _ in $(seq 200); do kill -0 "$lumaren" 2>/dev/null || break; sleep 0.1; done
kill -0 "$lumaren" 2>/dev/null && fail "Lumaren.exe did not end after the shutdown"
status=0
wait "$lumaren" || status=$?
lumaren=""
[ "$status" -eq 0 ] || fail "Lumaren.exe ended with $status"

step "log archive and preferences"
ls "$folder/logs"
archives=("$folder"/logs/*.zip)
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || fail "no single log archive"
# The second start, turned away before the modules end, leaves its own log
# as it is; the run's own log went into the archive.
[ ! -e "${archives[0]%.zip}.log" ] || fail "the run's log was left beside its archive"
[ "$(find "$folder/logs" -name '*.log' | wc -l)" -le 1 ] || fail "logs were left unarchived"
mkdir -p "$work/archive"
(cd "$work/archive" && cmake -E tar xf "${archives[0]}")
log=$(find "$work/archive" -name '*.log' | head -n1)
[ -n "$log" ] || fail "the archive holds no log"
for entry in "Acknowledge message received from" "Display data message received from" \
             "Params Set message received from" "Shutdown message received from"; do
  grep -q "$entry" "$log" || fail "the log lacks \"$entry\""
done
prefs="$folder/Preferences.xml"
[ -f "$prefs" ] || fail "no Preferences.xml"
grep -q '<NodeName>Wine node</NodeName>' "$prefs" || fail "Preferences.xml lacks the new name"
grep -q "<fmMain Top=\"$y2\" Left=\"$x2\" Height=\"$h2\" Width=\"$w2\"" "$prefs" ||
  fail "Preferences.xml lacks the window's last placement ($x2,$y2, $w2 x $h2)"
port=$(sed -n 's/.*<LocalPort>\([0-9]*\)<\/LocalPort>.*/\1/p' "$prefs")
[ -n "$port" ] && [ "$port" -gt 0 ] || fail "Preferences.xml lacks the bound port"
echo "$node" | grep -q "\"port\":$port" || fail "the stored port $port is not the one announced"
step "a second run opens where the first closed"
(cd "$work/cwd" && exec "${run[@]}" "$exe" >"$work/lumaren2.out" 2>&1) &
lumaren=$!
placed=""
for _ in $(seq 100); do placed=$(window_geometry) && break; sleep 0.1; done
echo "window at ${placed:-nowhere}"
[ "$placed" = "$x2 $y2 $w2 $h2" ] || fail "the stored placement ($x2 $y2 $w2 $h2) was not restored"
ctl shutdown --to "Wine node" >/dev/null
for _ in $(seq 200); do kill -0 "$lumaren" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$lumaren" || status=$?
lumaren=""
[ "$status" -eq 0 ] || fail "the second run ended with $status"
echo "PASS"

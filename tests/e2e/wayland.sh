#!/usr/bin/env bash
# The window on a Wayland compositor without Xwayland: weston nested in a virtual X server (its
# X11 back end), ORB started with DISPLAY unset. A window appears and shows the dashboard in its
# 16 colours, whole pixels (a screenshot of the X server, where weston's output lies); a letter
# typed to it selects a drive; the close button ends the run with status 0 and nothing on
# standard error; a compositor that goes away ends it with ORB's own line and status 1. Where
# both DISPLAY and WAYLAND_DISPLAY are set, the X window is chosen. On a 2x output the picture
# is doubled in whole pixels. A compositor without a seat
# (weston's headless back end) ends the run with one line of ORB's own, not with a signal.
# Usage: wayland.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb weston xdotool import convert python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps installs it)"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
weston_pid=
orb_pid=
cleanup() {
    [ -n "$orb_pid" ] && kill -KILL "$orb_pid" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# SDL and the libraries it loads keep a little for good; our own leaks are checked elsewhere.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket="orb-test-$$"

# start_weston BACKEND [OPTION...]: weston on $socket (800 x 600 unless the options say other);
# false when its socket did not come within 30 s.
start_weston() {
    local backend=$1
    shift
    weston --backend="$backend" --socket="$socket" --width=800 --height=600 --idle-time=0 "$@" \
        >"$work/weston.log" 2>&1 &
    weston_pid=$!
    until_true 30 test -S "$XDG_RUNTIME_DIR/$socket"
}
stop_weston() {
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=
    rm -f "$XDG_RUNTIME_DIR/$socket" "$XDG_RUNTIME_DIR/$socket.lock"
}

# Weston's own X window, at the top left of the screen: its output, where ORB's window lies
# (screenshots are taken of it alone, so that the screen's black beside it is no picture).
weston_window() { xdotool search --classname '^weston' | head -1; }
ended() { ! kill -0 "$orb_pid" 2>/dev/null; }
polling() { grep -q '^[0-9]* ReadMouse' "$work/trace" 2>/dev/null; }
openings() { grep -c '^[0-9]* initgraph' "$work/trace" 2>/dev/null; }
# The mouse polled since the screen was last opened: the new dashboard is drawn and waits.
idle_again() {
    awk '/^[0-9]+ initgraph/ {o = NR} /^[0-9]+ ReadMouse/ {r = NR} END {exit !(r > o)}' "$work/trace"
}

# start_orb: ORB on weston alone, up to its idle dashboard; false (after a FAIL) when it is not.
start_orb() {
    rm -f "$work/trace" "$work/snap.png"
    env -u DISPLAY WAYLAND_DISPLAY="$socket" "$orb" --trace "$work/trace" --snapshot "$work/snap.png" \
        --quit-after 300000 C >"$work/out" 2>"$work/err" &
    orb_pid=$!
    until_true 60 polling && return 0
    fail "$1: no idle dashboard on weston (stderr '$(head -c 400 "$work/err")')"
    return 1
}

# end_status: waits for ORB's end and sets `status` to its exit status ("still running").
end_status() {
    status="still running"
    until_true 60 ended || return
    wait "$orb_pid"
    status=$?
    orb_pid=
}

if ! start_xvfb "$work" 1600x1280x24; then
    echo "SKIP: the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
    exit 77
fi
if ! start_weston x11-backend.so; then
    echo "SKIP: weston did not start on the virtual X server: $(tail -3 "$work/weston.log")"
    exit 77
fi

if start_orb "window"; then
    # A letter selects a drive: the screen is opened again for it. The X focus goes to weston's
    # window, which hands the key to the window it has focused. Weston takes the pointer only
    # while its window has the focus and from the moment the pointer enters it: the pointer
    # leaves the window and comes back onto its output, off ORB's window (weston's pointer is
    # then not drawn over the picture).
    compositor=$(weston_window)
    [ -n "$compositor" ] || { fail "no X window of weston's"; finish ""; }
    xdotool windowfocus "$compositor"
    xdotool mousemove 1000 900 sleep 0.2 mousemove 795 595
    sleep 0.5
    before=$(openings)
    # Weston may take a moment to focus the new window: the key is typed again until one lands.
    for _ in 1 2 3 4 5; do
        xdotool key d
        until_true 5 test "$(openings)" -gt "$before" && break
    done
    [ "$(openings)" -gt "$before" ] || fail "a key typed to the window selected no drive"
    until_true 30 idle_again || fail "no idle dashboard after the key"
    sleep 1
    import -window "$compositor" "$work/shot.png"
    at=$(python3 "$here/screen_picture.py" locate "$work/shot.png")
    if [ "$at" = none ]; then
        fail "no 640 x 480 picture of the 16 colours on the screen"
        kill "$orb_pid"
        end_status
    else
        read -r x y <<<"$at"
        # Weston follows the X server's pointer by its motion events, which a loaded machine may
        # leave it to take late: the pointer goes onto the picture until ORB reads it there,
        # then to the close button of the title bar drawn above the picture, at its right end,
        # and the button is clicked again until the run ends.
        # Each try leaves weston's window and enters it again, with the focus given again.
        on_picture() { grep -qE "ReadMouse (200 300|201 301|300 200|301 201) " "$work/trace"; }
        for i in $(seq 20); do
            xdotool windowfocus "$compositor"
            xdotool mousemove 1000 900 sleep 0.1 mousemove $((x + 300 + i % 2)) $((y + 200 + i % 2))
            until_true 1 on_picture && break
        done
        on_picture || fail "ORB never read the pointer on its picture"
        for _ in 1 2 3; do
            xdotool mousemove $((x + 640 - 14)) $((y - 12)) sleep 0.3 click 1
            until_true 10 ended && break
        done
        end_status
        [ "$status" = 0 ] || fail "the close button: status $status (stderr '$(head -c 400 "$work/err")')"
        [ ! -s "$work/err" ] || fail "a normal run wrote to stderr: '$(head -c 400 "$work/err")'"
        # ORB's own last frame against the screen's: the same pixels, the time field aside (its
        # second may have moved on), but for a few the live figures moved (a disk in use).
        read -r differ strange <<<"$(python3 "$here/screen_picture.py" compare "$work/shot.png" \
            "$work/snap.png" "$x" "$y")"
        [ "$strange" = 0 ] || fail "$strange pixels of the picture are not of the 16 colours"
        awk -v d="$differ" 'BEGIN {exit !(d < 0.05)}' ||
            fail "the picture differs from ORB's own frame in $differ of its pixels"
    fi
fi

# The compositor goes away: ORB's own line and status 1.
if start_orb "compositor killed"; then
    stop_weston
    end_status
    [ "$status" = 1 ] && [ "$(cat "$work/err")" = "orb: the display went away" ] ||
        fail "compositor killed: status $status, stderr '$(head -c 400 "$work/err")'"
fi

# Both displays named, SDL_VIDEODRIVER unset: the X window (the painter's), not Wayland's.
start_weston x11-backend.so || fail "weston did not start again"
env -u SDL_VIDEODRIVER WAYLAND_DISPLAY="$socket" "$orb" --quit-after 300000 C >"$work/out" 2>"$work/err" &
orb_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ORB$' | head -1)
[ -n "$window" ] || fail "both displays named: no X window (stderr '$(head -c 400 "$work/err")')"
kill "$orb_pid"
end_status
stop_weston

# A 2x output (HiDPI): the window's 640 x 480 points are 1280 x 960 pixels, every pixel of the
# picture a whole 2 x 2 block of one of the 16 colours, not blurred up from points.
if start_weston x11-backend.so --width=700 --height=560 --scale=2; then
    env -u DISPLAY WAYLAND_DISPLAY="$socket" "$orb" --trace "$work/trace" --quit-after 300000 C \
        >"$work/out" 2>"$work/err" &
    orb_pid=$!
    rm -f "$work/trace"
    until_true 60 polling || fail "2x output: no idle dashboard (stderr '$(head -c 400 "$work/err")')"
    # The compositor may show the window a moment after ORB drew it: looked at again till then.
    doubled() {
        import -window "$(weston_window)" "$work/shot2.png" &&
            [ "$(python3 "$here/screen_picture.py" locate "$work/shot2.png" 2)" != none ]
    }
    until_true 20 doubled ||
        fail "2x output: no 1280 x 960 picture of whole 2 x 2 blocks of the 16 colours"
    kill "$orb_pid"
    end_status
    stop_weston
else
    fail "weston did not start with a 2x output: $(tail -3 "$work/weston.log")"
fi

# A compositor without a seat: one line of ORB's own and a status, not a signal (a window, if
# SDL manages one there, is fine too).
if start_weston headless-backend.so; then
    env -u DISPLAY WAYLAND_DISPLAY="$socket" "$orb" --quit-after 3000 C >"$work/out" 2>"$work/err" &
    orb_pid=$!
    end_status
    [ "$status" != "still running" ] && [ "$status" -lt 128 ] ||
        fail "no seat: status $status (stderr '$(head -c 400 "$work/err")')"
    [ "$(wc -l <"$work/err")" -le 1 ] && { [ ! -s "$work/err" ] || grep -q '^orb: ' "$work/err"; } ||
        fail "no seat: stderr '$(head -c 600 "$work/err")'"
    echo "no seat: status $status, $(cat "$work/err")"
    stop_weston
else
    echo "SKIP: no seat: weston's headless back end did not start: $(tail -3 "$work/weston.log")"
fi

finish "wayland: all checks passed"

#!/usr/bin/env bash
# The window's end from outside: another client destroys the window or has the connection
# killed, or the X server itself goes away. Each ends the run in order (graphics closed, start
# drive set back) with one line on standard error, never an X error dump.
# Usage: window_lost.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
skip_without Xvfb xdotool

work=$(mktemp -d)
xvfb_pid=
orb_pid=
cleanup() {
    [ -n "$orb_pid" ] && kill "$orb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

ended() { ! kill -0 "$orb_pid" 2>/dev/null; }
polling() { grep -q '^[0-9]* ReadMouse' "$work/trace" 2>/dev/null; }

# Starts orb and waits for its window and the idle dashboard.
start_orb() {
    rm -f "$work/trace"
    "$orb" --trace "$work/trace" --quit-after 300000 C >"$work/out" 2>"$work/err" &
    orb_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ORB$' | head -1)
    [ -n "$window" ] || { fail "$1: no window ($(head -c 300 "$work/err"))"; return 1; }
    until_true 60 polling || { fail "$1: no idle dashboard"; return 1; }
}

# expect_end WHAT STATUS LINE: orb ended with STATUS, LINE alone on stderr, in order.
expect_end() {
    until_true 60 ended || { fail "$1: still running"; return; }
    wait "$orb_pid"
    local status=$?
    orb_pid=
    [ "$status" -eq "$2" ] || fail "$1: exit status $status, wanted $2"
    [ "$(cat "$work/err")" = "$3" ] || fail "$1: stderr '$(head -c 600 "$work/err")', wanted '$3'"
    tail -3 "$work/trace" | tr '\n' ' ' | grep -Eq "closegraph [0-9]+ setdisk 2 [0-9]+ exit $2 $" ||
        fail "$1: the trace ends '$(tail -3 "$work/trace" | tr '\n' ' ')'"
}

if ! start_xvfb "$work"; then
    echo "SKIP: the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
    exit 0
fi

if start_orb "windowclose"; then
    xdotool windowclose "$window"
    expect_end "windowclose" 0 "orb: the window was closed from outside"
fi

if start_orb "windowkill"; then
    xdotool windowkill "$window"
    expect_end "windowkill" 1 "orb: the display went away"
fi

if start_orb "server killed"; then
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    expect_end "server killed" 1 "orb: the display went away"
fi

finish "window_lost: all checks passed"

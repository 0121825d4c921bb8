#!/usr/bin/env bash
# The window's end from outside: another client destroys the window or has the connection
# killed, or the X server itself goes away. Each ends the run in order (graphics closed, start
# drive set back) with one line on standard error, never an X error dump.
# Usage: window_lost.sh ORB_BINARY SOURCE_DIR
set -u
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/test installs it)"
        exit 0
    fi
done

work=$(mktemp -d)
xvfb_pid=
orb_pid=
cleanup() {
    [ -n "$orb_pid" ] && kill "$orb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# until_true SECONDS CONDITION...: polls the condition every 0.1 s; false when time runs out.
until_true() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
ended() { ! kill -0 "$orb_pid" 2>/dev/null; }
polling() { grep -q '^[0-9]* ReadMouse' "$work/trace" 2>/dev/null; }

# Starts a virtual X server on a free display; false when it does not come up.
start_x() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    until_true 30 test -s "$work/display" || return 1
    export DISPLAY=":$(head -1 "$work/display")"
}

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

if ! start_x; then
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

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "window_lost: all checks passed"

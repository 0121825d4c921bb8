#!/usr/bin/env bash
# The window's end from outside: another client destroys the window or has the connection
# killed, or the X server itself goes away, also while the window is being opened or closed and
# under a described machine. Each ends the run in order (graphics closed, start drive set back) with one
# line of ORB's own on standard error, never an X error dump. A close request (the window
# manager's close button) is the user's own way out: status 0 and no word.
# Usage: window_lost.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
skip_without Xvfb xdotool

work=$(mktemp -d)
xvfb_pid=
orb_pid=
cleanup() {
    # A run that failed to end may not answer a polite signal.
    [ -n "$orb_pid" ] && kill -KILL "$orb_pid" 2>/dev/null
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
    fail "the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
    finish ""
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

# The server goes away while ORB closes its window (an ending session takes both): SDL waits for
# the window's unmapping on a connection that is gone, and must not wait there for good. The run
# ends with the status of the signal that ended it.
start_xvfb "$work" || { fail "the virtual X server did not start again"; finish ""; }
if start_orb "server gone while closing"; then
    kill -STOP "$xvfb_pid"
    kill -TERM "$orb_pid"
    sleep 1
    kill -KILL "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    expect_end "server gone while closing" 143 ""
fi

# A described machine in a window whose server goes away: the same line and status, its trace
# and snapshot written.
start_xvfb "$work" || { fail "the virtual X server did not start again"; finish ""; }
rm -f "$work/trace" "$work/snap.png"
"$orb" --machine "$src/docs/machines/486.json" --window --trace "$work/trace" \
    --snapshot "$work/snap.png" C >"$work/out" 2>"$work/err" &
orb_pid=$!
until_true 60 polling || fail "described machine: no idle dashboard"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
expect_end "described machine, server killed" 1 "orb: the display went away"
is_png "$work/snap.png" || fail "described machine, server killed: no snapshot"

# The server killed at moments while the window is being opened: whatever the moment, one line
# of ORB's own and status 1; a trace, if the run began, ends with the exit.
for delay in 0.02 0.03 0.04 0.05 0.06 0.08 0.12 0.2; do
    start_xvfb "$work" || { fail "the virtual X server did not start again"; break; }
    rm -f "$work/trace"
    "$orb" --trace "$work/trace" --quit-after 5000 C >"$work/out" 2>"$work/err" &
    orb_pid=$!
    sleep "$delay"
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    until_true 60 ended || { fail "killed after ${delay}s: still running"; continue; }
    wait "$orb_pid"
    status=$?
    orb_pid=
    [ "$status" -eq 1 ] || fail "killed after ${delay}s: status $status"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^orb: ' "$work/err" ||
        fail "killed after ${delay}s: stderr '$(head -c 400 "$work/err")'"
    [ ! -s "$work/trace" ] || tail -1 "$work/trace" | grep -Eq '^[0-9]+ exit 1$' ||
        fail "killed after ${delay}s: the trace ends '$(tail -1 "$work/trace")'"
done

# No display to be reached, and no XDG_RUNTIME_DIR: one line, not the Wayland library's too.
env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY DISPLAY=:65000 "$orb" --machine "$src/docs/machines/486.json" \
    --window --quit-after 100 C >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
    grep -q "^orb: no window (.*); running headless$" "$work/err" ||
    fail "no display reachable: status $status, stderr '$(head -c 400 "$work/err")'"

# The window manager's close request: the user's own end, status 0 and nothing on stderr.
if cc -o "$work/wm_close" "$src/tests/e2e/wm_close.c" -lX11 2>"$work/cc.err"; then
    start_xvfb "$work" || fail "the virtual X server did not start again"
    if start_orb "close request"; then
        "$work/wm_close" "$window"
        expect_end "close request" 0 ""
    fi
else
    fail "close request: cannot build the helper: $(head -c 200 "$work/cc.err")"
fi

finish "window_lost: all checks passed"

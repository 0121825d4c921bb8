#!/usr/bin/env bash
# Drives orb in a real window on a virtual X server, as a person would: typing a letter shows a
# drive again, a left click steps to the next drive, Esc and a right click end the program.
# Usage: window.sh ORB_BINARY SOURCE_DIR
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

if ! start_xvfb "$work"; then
    echo "SKIP: the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
    exit 0
fi

# In a sanitizer build, leak checking is off for these runs: with a window on an X server, SDL's
# event handling and the session-bus library it loads keep about 1 KB for good, with stacks that
# cannot be told apart from ours. Our own code's leaks are checked by the unit tests and the
# headless runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

trace_count() {
    local n
    n=$(grep -c "^[0-9]* $1" "$work/trace" 2>/dev/null)
    echo "${n:-0}"
}
screens_at_least() { [ "$(trace_count 'initgraph ')" -ge "$1" ]; }
# The idle cycle polls the mouse: the program is ready for keys and clicks.
polling() { [ "$(trace_count 'ReadMouse')" -gt "$1" ]; }
ended() { ! kill -0 "$orb_pid" 2>/dev/null; }

# Starts orb on drive C: and waits for its window and the first dashboard.
start_orb() {
    rm -f "$work/trace"
    "$orb" --trace "$work/trace" --quit-after 120000 C >"$work/out" 2>"$work/err" &
    orb_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ORB$' | head -1)
    if [ -z "$window" ]; then
        fail "$1: no window ($(head -c 300 "$work/err"))"
        return 1
    fi
    until_true 60 screens_at_least 1 || { fail "$1: no dashboard"; return 1; }
    until_true 60 polling 0 || { fail "$1: no mouse polling"; return 1; }
    # A person puts the pointer on the window before typing or clicking.
    xdotool mousemove --window "$window" 300 300
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Waits for orb to end; checks status 0, a quiet standard error and the trace's last word.
expect_end() {
    if ! until_true 60 ended; then
        fail "$1: still running"
        return
    fi
    wait "$orb_pid"
    local status=$?
    orb_pid=
    [ "$status" -eq 0 ] || fail "$1: exit status $status ($(head -c 300 "$work/err"))"
    [ -s "$work/err" ] && fail "$1: standard error not empty: $(head -c 300 "$work/err")"
    tail -1 "$work/trace" | grep -q ' exit 0$' || fail "$1: trace ends '$(tail -1 "$work/trace")'"
}

# A letter shows its drive again (one more screen), then Esc ends the program.
if start_orb "keys"; then
    xdotool key c
    until_true 60 screens_at_least 2 || fail "keys: typing c opened no new screen"
    grep -q 'bioskey 0 2E63' "$work/trace" || fail "keys: the c key did not arrive as 2E63"
    until_true 60 polling "$(trace_count 'ReadMouse')"
    xdotool key Escape
    expect_end "keys: Esc"
    grep -q 'bioskey 0 011B' "$work/trace" || fail "keys: Esc did not arrive as 011B"
fi

# A left click steps to the next drive (one more screen), then a right click ends the program.
if start_orb "mouse"; then
    xdotool click 1
    until_true 60 screens_at_least 2 || fail "mouse: a left click opened no new screen"
    until_true 60 polling "$(trace_count 'ReadMouse')"
    xdotool click 3
    expect_end "mouse: right click"
fi

finish "window: all checks passed"

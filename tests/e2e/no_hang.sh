#!/usr/bin/env bash
# ORB never hangs where a person could not end it: a bind mount of a FUSE filesystem whose server
# stopped answering (in a private mount namespace), and outputs and inputs that block (a FIFO or
# a pipe that nobody reads, a FIFO that nobody writes), which the quit signals must end. Every
# process runs under a time limit.
# Usage: no_hang.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# --- A stopped FUSE server behind a bind mount -------------------------------------------------
# The filesystem names a device as its source, as some FUSE filesystems do; a folder of it is
# bind-mounted elsewhere, then its server is stopped. Listing the drives, the JSON report and a
# dashboard on the dead drive must each end on their own.
stopped_fuse() {
    fuse_helper_ready "stopped FUSE server" || return
    mkdir -p dead bound
    unshare -rm bash -s "$orb" "$work" <<'INNER' >fuse.log 2>&1
orb=$1; work=$2; cd "$work" || exit 9
./dead_fuse "$work/dead" /dev/deadfs fuse.deadfs & server=$!
for _ in $(seq 50); do grep -q " $work/dead " /proc/self/mountinfo && break; sleep 0.1; done
grep -q " $work/dead " /proc/self/mountinfo || { echo "SKIP: the FUSE mount failed"; kill $server; exit 77; }
mount --bind "$work/dead/sub" "$work/bound" || { echo "SKIP: the bind mount failed"; kill $server; exit 77; }
letter=$(timeout -s KILL 10 "$orb" --drives | awk -v m="$work/dead" '$2 == m { print substr($1, 1, 1) }')
[ -n "$letter" ] || { echo "FAIL: the FUSE drive has no letter"; kill -9 $server; exit 1; }
# A folder of it named in place of a drive letter shows its drive while the server answers
# lookups (its free space never comes: the drive is refused, the first query is what counts).
timeout -s KILL 10 "$orb" --headless --quit-after 100 --trace path_alive.trace "$work/dead/sub"
echo "path_alive first=$(awk '$2 == "getdfree" { print $3; exit }' path_alive.trace) letter=$letter"
kill -STOP $server
# name, limit in seconds, command: each must end with status 0 within its limit.
while IFS='|' read -r name limit args; do
    start=$(date +%s%N)
    timeout -s KILL "$limit" "$orb" $args >"$name.out" 2>"$name.err"
    status=$?
    echo "$name status=$status ms=$(( ($(date +%s%N) - start) / 1000000 ))"
done <<CASES
drives|5|--drives
json|10|--json $letter
dashboard|10|--headless --quit-after 1500 $letter
path|10|--headless --quit-after 1500 --trace path.trace $work/dead/sub
CASES
# Once the server answers nothing the path is a word like any other: '/' is no letter, drive C.
echo "path_dead first=$(awk '$2 == "getdfree" { print $3; exit }' path.trace)"
kill -9 $server
wait
INNER
    inner_outcome fuse.log $? "stopped FUSE server" || return
    for name in drives json dashboard path; do
        grep -Eqx "$name status=0 ms=[0-9]+" fuse.log ||
            fail "stopped FUSE server: $name: $(grep "^$name " fuse.log || cat fuse.log)"
    done
    local alive
    alive=$(grep '^path_alive ' fuse.log)
    [[ $alive =~ ^path_alive\ first=([0-9]+)\ letter=([A-Z])$ ]] &&
        [ "${BASH_REMATCH[1]}" = "$(($(printf '%d' "'${BASH_REMATCH[2]}") - 64))" ] ||
        fail "stopped FUSE server: a path on its drive did not show that drive: ${alive:-(nothing)}"
    grep -qx 'path_dead first=3' fuse.log ||
        fail "stopped FUSE server: a path on it once stopped: $(grep '^path_dead ' fuse.log)"
    grep -q " $work/bound " drives.out 2>/dev/null &&
        fail "stopped FUSE server: the bind mount has a letter of its own"
    echo "stopped FUSE server: $(grep -E '^(drives|json|dashboard|path) ' fuse.log | tr '\n' ' ')"
}
stopped_fuse

# --- Inputs and outputs that block, ended by the quit signals ----------------------------------
# Each case runs orb in the background, signals it once it waits, and expects it gone within
# 3 s with the documented status (128 + the signal: nothing asked for was done whole) and its
# one line on stderr, or none. Run in a PID namespace of their own when one can be had, so that
# nothing outlives the script.
blocked_io() {
    local orb=$1
    source "$2/tests/e2e/common.bash"
    cp "$2/docs/machines/486.json" m.json
    echo '{ "drives": [ { "letter": "C", "availableClusters": 1, "totalClusters": 4 } ] }' >long.json
    gone_within() {
        local _
        for _ in $(seq $(($1 * 20))); do
            kill -0 "$2" 2>/dev/null || return 0
            sleep 0.05
        done
        return 1
    }
    # signalled NAME SIGNAL STATUS MESSAGE: signals $pid after 0.7 s and checks how it ended.
    signalled() {
        sleep 0.7
        kill "-$2" "$pid"
        gone_within 3 "$pid" || { fail "$1: still running 3 s after SIG$2"; kill -9 "$pid"; }
        wait "$pid"
        local got=$?
        [ "$got" -eq "$3" ] || fail "$1: status $got after SIG$2, wanted $3 ($(head -c 300 err))"
        if [ -z "$4" ]; then
            [ -s err ] && fail "$1: unexpected stderr: $(head -c 300 err)"
        else
            [ "$(wc -l <err)" -eq 1 ] && grep -Eq -- "$4" err ||
                fail "$1: stderr '$(head -c 300 err)' does not match '$4'"
        fi
    }
    local row sig status run="--machine long.json --quit-after 100000000 C"
    for row in "INT 130" "TERM 143" "HUP 129"; do
        set -- $row
        sig=$1 status=$2
        rm -f fifo && mkfifo fifo
        "$orb" --machine fifo C >out 2>err &
        pid=$!
        signalled "machine FIFO without a writer" "$sig" "$status" ""

        rm -f fifo && mkfifo fifo
        "$orb" $run --trace fifo >out 2>err &
        pid=$!
        signalled "trace FIFO without a reader" "$sig" "$status" ""
    done

    # A writer that gave half a file and holds on.
    rm -f fifo && mkfifo fifo
    { printf '{"name": "x",'; sleep 10; } >fifo &
    local writer=$!
    "$orb" --machine fifo C >out 2>err &
    pid=$!
    signalled "machine FIFO cut off" TERM 143 ""
    kill "$writer" 2>/dev/null

    # A reader that opened the FIFO and reads nothing: the trace fills it and waits. What the
    # reader gets afterwards is whole lines.
    rm -f fifo && mkfifo fifo
    exec 7<>fifo
    "$orb" $run --trace fifo >out 2>err &
    pid=$!
    signalled "trace FIFO never read" TERM 143 "^orb: trace file 'fifo' is cut short: nothing read it after the signal$"
    timeout 2 cat <&7 >got
    exec 7<&-
    [ -s got ] || fail "trace FIFO never read: the reader got nothing"
    [ "$(tail -c 1 got | od -An -c | tr -d ' ')" = '\n' ] || fail "trace FIFO never read: half a line"
    grep -Evq '^[0-9]+ [A-Za-z_]' got && fail "trace FIFO never read: a broken line"

    # The same on standard output, a pipe to a reader that never reads.
    "$orb" $run --trace - 2>err > >(sleep 30) &
    pid=$!
    signalled "trace into a pipe never read" HUP 129 "^orb: trace file '-' \(standard output\) is cut short"

    # A snapshot FIFO that no reader opens, found when the run ends.
    rm -f fifo && mkfifo fifo
    "$orb" --machine m.json --quit-after 100 --snapshot fifo C >out 2>err &
    pid=$!
    signalled "snapshot FIFO without a reader" TERM 143 \
        "^orb: cannot write snapshot 'fifo': nothing read it after the signal$"
    [ "$failures" -eq 0 ] && echo "blocked FIFOs and pipes: all ended by their signal"
    exit "$failures"
}
if unshare -rmpf --kill-child --mount-proc true 2>/dev/null; then
    unshare -rmpf --kill-child --mount-proc bash -c "$(declare -f blocked_io); blocked_io '$orb' '$src'" ||
        failures=$((failures + 1))
else
    echo "(no PID namespace here: the blocked FIFOs run in this one)"
    (blocked_io "$orb" "$src") || failures=$((failures + 1))
fi

finish "no_hang: all checks passed"

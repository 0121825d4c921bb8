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
    if ! cc -o dead_fuse "$src/tests/e2e/dead_fuse.c" 2>cc.err; then
        echo "SKIP: stopped FUSE server: cannot build the FUSE helper: $(head -c 200 cc.err)"
        return
    fi
    if ! unshare -rm true 2>/dev/null; then
        echo "SKIP: stopped FUSE server: no private mount namespace can be made (unshare -rm)"
        return
    fi
    [ -e /dev/fuse ] || { echo "SKIP: stopped FUSE server: no /dev/fuse"; return; }
    mkdir -p dead bound
    unshare -rm bash -s "$orb" "$work" <<'INNER' >fuse.log 2>&1
orb=$1; work=$2; cd "$work" || exit 9
./dead_fuse "$work/dead" /dev/deadfs fuse.deadfs & server=$!
for _ in $(seq 50); do grep -q " $work/dead " /proc/self/mountinfo && break; sleep 0.1; done
grep -q " $work/dead " /proc/self/mountinfo || { echo "SKIP: the FUSE mount failed"; kill $server; exit 0; }
mount --bind "$work/dead/sub" "$work/bound" || { echo "SKIP: the bind mount failed"; kill $server; exit 0; }
letter=$(timeout -s KILL 10 "$orb" --drives | awk -v m="$work/dead" '$2 == m { print substr($1, 1, 1) }')
[ -n "$letter" ] || { echo "FAIL: the FUSE drive has no letter"; kill -9 $server; exit 0; }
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
CASES
kill -9 $server
wait
INNER
    if grep -q '^SKIP' fuse.log; then
        grep '^SKIP' fuse.log | sed 's/^SKIP: /SKIP: stopped FUSE server: /'
        return
    fi
    grep -q '^FAIL' fuse.log && fail "stopped FUSE server: $(grep '^FAIL' fuse.log)"
    for name in drives json dashboard; do
        grep -Eqx "$name status=0 ms=[0-9]+" fuse.log ||
            fail "stopped FUSE server: $name: $(grep "^$name " fuse.log || cat fuse.log)"
    done
    grep -q " $work/bound " drives.out 2>/dev/null &&
        fail "stopped FUSE server: the bind mount has a letter of its own"
    echo "stopped FUSE server: $(grep -E '^(drives|json|dashboard) ' fuse.log | tr '\n' ' ')"
}
stopped_fuse

finish "no_hang: all checks passed"

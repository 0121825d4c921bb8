#!/usr/bin/env bash
# End-to-end checks that a run loses no file, reports every failed write, ends in order on a
# signal and always exits: one table of cases, each with its status, its message on stderr, the
# files it must leave as they were, and the time the process may take to be gone.
# Usage: outputs.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
work=$(mktemp -d)
helpers=()
cleanup() {
    for pid in "${helpers[@]}"; do { kill -9 "$pid" && wait "$pid"; } 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

cp "$src/docs/machines/486.json" m.json
# A machine with no key script stays in the saver rotation until it is told to end.
cat >long.json <<'JSON'
{ "drives": [ { "letter": "C", "availableClusters": 1000, "totalClusters": 4000 } ] }
JSON
echo '{"drives": []}' >nodrive.json
sum() { md5sum "$1" 2>/dev/null | cut -d' ' -f1; }
bin=$orb # the binary check() runs
now() { date +%s%N; }

# gone_within SECONDS PID: waits for the process to be gone (reaped); false when it is still there.
gone_within() {
    local deadline=$(($(now) + $1 * 1000000000))
    while kill -0 "$2" 2>/dev/null; do
        [ "$(now)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# check NAME STATUS MESSAGE [KEEP_FILE...] -- ORB_ARGS...
# Runs orb to its end (at most 60 s); checks the status, that stderr is exactly one line matching
# MESSAGE (an extended regex; "" for no line at all), and that each KEEP_FILE is unchanged.
check() {
    local name=$1 wanted=$2 message=$3
    shift 3
    local keep=()
    while [ "$1" != "--" ]; do keep+=("$1"); shift; done
    shift
    local sums=()
    for f in "${keep[@]}"; do sums+=("$(sum "$f")"); done
    timeout -k 2 60 "$bin" "$@" >out 2>err
    local got=$?
    [ "$got" -eq "$wanted" ] || fail "$name: status $got, wanted $wanted ($(head -c 300 err))"
    if [ -z "$message" ]; then
        [ -s err ] && fail "$name: unexpected stderr: $(head -c 300 err)"
    else
        [ "$(wc -l <err)" -eq 1 ] || fail "$name: $(wc -l <err) lines on stderr: $(head -c 300 err)"
        grep -Eq -- "$message" err || fail "$name: message '$(cat err)' does not match '$message'"
    fi
    local i=0
    for f in "${keep[@]}"; do
        [ "$(sum "$f")" = "${sums[$i]}" ] || fail "$name: $f was changed"
        i=$((i + 1))
    done
}

run="--machine m.json --quit-after 5000 C"
echo old >old.png

# Outputs that would destroy an input or each other are refused before anything is written.
check "trace is the machine" 2 "^orb: the trace file 'm.json' is the machine file" m.json -- \
    --machine m.json --trace m.json C
check "snapshot is the machine" 2 "^orb: the snapshot file '\./m.json' is the machine file" m.json -- \
    --machine m.json --snapshot ./m.json C
check "trace is the snapshot" 2 "^orb: the trace file 'old.png' and the snapshot file '\./old.png'" old.png -- \
    $run --trace old.png --snapshot ./old.png
check "new trace is the new snapshot" 2 "are the same file" -- $run --trace new.x --snapshot ./new.x
[ -e new.x ] && fail "a refused output was created"
check "snapshot on stdout" 2 "^orb: --snapshot -: the PNG is not written to standard output" -- \
    $run --snapshot -
# A dangling link names the file it would make: the trace to be made is the snapshot's target.
ln -s new.t link.png
check "snapshot links to the trace to be made" 2 "^orb: the trace file 'new.t' and the snapshot file 'link.png' are the same file" -- \
    $run --trace new.t --snapshot link.png
[ -e new.t ] && fail "a refused trace was created through a link"
# The program's own files, in a copy of the build so that a fault wrecks nothing shared.
mkdir -p own
cp "$orb" "$(dirname "$orb")/orb-window.so" "$(dirname "$orb")/orb-fleet.so" own/
bin=own/orb
check "trace is the window module" 2 "^orb: the trace file 'own/orb-window.so' is orb's window module; it would be overwritten" \
    own/orb-window.so -- $run --trace own/orb-window.so
check "trace is the fleet module" 2 "^orb: the trace file 'own/orb-fleet.so' is one of orb's modules; it would be overwritten" \
    own/orb-fleet.so -- $run --trace own/orb-fleet.so
check "snapshot is the binary" 2 "^orb: the snapshot file 'own/orb' is the orb program itself; it would be overwritten" \
    own/orb -- $run --snapshot own/orb
bin=$orb

# Every failed write is one line naming the file and the cause, and status 1.
check "trace on a full disk" 1 "^orb: cannot write trace file '/dev/full': No space left on device$" -- \
    $run --trace /dev/full
check "snapshot on a full disk" 1 "^orb: cannot write snapshot '/dev/full': No space left on device$" -- \
    $run --snapshot /dev/full
# Both outputs are opened before the run: a name that cannot be written stops it at once.
check "snapshot without a name" 2 "^orb: cannot write snapshot '': No such file or directory$" -- \
    --machine long.json --quit-after 100000000 --trace early.trace --snapshot '' C
[ -e early.trace ] && fail "snapshot without a name: the run began (the trace was made)"
check "snapshot into a directory" 2 "^orb: cannot write snapshot '\.': Is a directory$" -- $run --snapshot .
check "trace into a directory" 2 "^orb: cannot write trace file '\.': Is a directory$" -- $run --trace .

# Names are printed escaped and cut, as every quoted input: no escape reaches the terminal.
check "trace name escaped" 2 "^orb: cannot write trace file '/nonexistent/\\\\x1b\\[31mred': No such file or directory$" -- \
    $run --trace $'/nonexistent/\e[31mred'
check "snapshot name escaped" 2 "^orb: cannot write snapshot '/nonexistent/\\\\xff\\\\xfe': No such file or directory$" -- \
    $run --snapshot $'/nonexistent/\xff\xfe'
check "long snapshot name cut" 2 "^orb: cannot write snapshot '/nonexistent/x{67}\\.\\.\\.': No such file or directory$" -- \
    $run --snapshot "/nonexistent/$(printf 'x%.0s' $(seq 100))"
cp m.json $'m\e.json'
check "trace is the machine, escaped" 2 "^orb: the trace file 'm\\\\x1b.json' is the machine file" $'m\e.json' -- \
    --machine $'m\e.json' --trace $'m\e.json' C
rm -f $'m\e.json'

# Descriptors closed at start: /dev/null stands in for them, so no file ORB opens takes their
# place; the trace stays whole, the snapshot a PNG, and a write to the closed standard output
# fails as it always did.
for closed in ">&-" "<&- 2>&-" "<&- >&-"; do
    rm -f closed.trace closed.png
    eval '"$orb" --machine m.json --quit-after 5000 --trace closed.trace --snapshot closed.png C' "$closed" \
        2>/dev/null
    status=$?
    [ "$status" -eq 0 ] || fail "run with $closed: status $status"
    is_png closed.png || fail "run with $closed: no PNG snapshot"
    grep -Evq '^[0-9]+ [A-Za-z_]' closed.trace && fail "run with $closed: a foreign line in the trace"
    [ "$(tail -n 1 closed.trace | cut -d' ' -f2-)" = "exit 0" ] || fail "run with $closed: the trace is not whole"
done
rm -f closed.png
"$orb" --machine m.json --quit-after 500 --trace - --snapshot closed.png C >&- 2>err
status=$?
[ "$status" -eq 1 ] && [ "$(cat err)" = "orb: cannot write trace file '-' (standard output): it is closed" ] ||
    fail "--trace - with standard output closed: status $status, '$(head -c 300 err)'"
[ -e closed.png ] && fail "--trace - with standard output closed: a snapshot was made"
"$orb" --machine nodrive.json --trace closed.trace C >&- 2>err
status=$?
[ "$status" -eq 1 ] && [ "$(cat err)" = "orb: cannot write standard output: Bad file descriptor" ] ||
    fail "program text with standard output closed: status $status, '$(head -c 300 err)'"
grep -q "No drive can be shown" closed.trace && ! grep -Evq '^[0-9]+ [A-Za-z_]' closed.trace ||
    fail "program text with standard output closed: the trace is not its own"
"$orb" --json >&- 2>err
status=$?
[ "$status" -eq 1 ] && [ "$(cat err)" = "orb: cannot write standard output: Bad file descriptor" ] ||
    fail "--json with standard output closed: status $status, '$(head -c 300 err)'"

# Standard output is an output too: a full disk or a closed pipe is one line and status 1.
for args in "--json" "--drives" "-h" "-V" "--machine m.json --json" "--machine nodrive.json C"; do
    timeout 60 "$orb" $args >/dev/full 2>err
    status=$?
    [ "$status" -eq 1 ] || fail "orb $args >/dev/full: status $status"
    [ "$(cat err)" = "orb: cannot write standard output: No space left on device" ] ||
        fail "orb $args >/dev/full: stderr '$(head -c 300 err)'"
done
{ sleep 0.5; timeout 60 "$orb" --json 2>err; echo $? >status; } | true
[ "$(cat status)" -eq 1 ] && grep -qx "orb: cannot write standard output: Broken pipe" err ||
    fail "orb --json into a closed pipe: status $(cat status), stderr '$(head -c 300 err)'"

# The reader of `--trace -` goes away: the run ends soon (not after its 15 virtual minutes), with
# one line and status 1; what the reader got is whole lines.
start=$(now)
"$orb" --machine m.json --quit-after 900000 --trace - C 2>err | head -c 300000 >piped
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "trace into a closed pipe: status $status"
grep -Eqx "orb: cannot write trace file '-' \(standard output\): Broken pipe" err ||
    fail "trace into a closed pipe: $(cat err)"
[ $(($(now) - start)) -lt 20000000000 ] || fail "trace into a closed pipe: the run went on"
head -n -1 piped | grep -Evq '^[0-9]+ [A-Za-z_]' && fail "trace into a closed pipe: a broken line"

# The described program's own text reaches standard output, not only the trace.
check "no drive" 1 "" -- --machine nodrive.json --trace nd.trace C
grep -qx "No drive can be shown" out || fail "no drive: stdout is '$(cat out)'"
grep -q 'stdout "No drive can be shown\\x0A"' nd.trace || fail "no drive: not in the trace"

# A buffered trace stays live: into a pipe, the first lines arrive while the run still goes on.
"$orb" --headless --quit-after 4000 --trace - C 2>/dev/null | {
    IFS= read -r -t 3 first && echo "$first" >live.first
    cat >/dev/null
}
[ -s live.first ] || fail "live trace: no line within 3 s of a 4 s run"

# Signals end the run in order in every mode: the trace ends with the exit, the snapshot is
# written, the status is documented, and the process is gone within 3 s.
# signal_case NAME SIGNAL STATUS ORB_ARGS...
signal_case() {
    local name=$1 sig=$2 wanted=$3
    shift 3
    rm -f sig.trace sig.png
    "$orb" "$@" --trace sig.trace --snapshot sig.png >/dev/null 2>sig.err &
    local pid=$!
    # Running: the trace has its first lines (it is written at most 100 ms late).
    for _ in $(seq 200); do
        [ -s sig.trace ] && break
        sleep 0.05
    done
    sleep 0.5
    kill "-$sig" "$pid"
    gone_within 3 "$pid" || { fail "$name: still running 3 s after SIG$sig"; kill -9 "$pid"; }
    wait "$pid"
    local got=$?
    [ "$got" -eq "$wanted" ] || fail "$name: status $got after SIG$sig, wanted $wanted"
    [ "$(tail -n 1 sig.trace | cut -d' ' -f2-)" = "exit $wanted" ] ||
        fail "$name: the trace ends with '$(tail -n 1 sig.trace)'"
    is_png sig.png || fail "$name: no snapshot"
    [ -s sig.err ] && fail "$name: stderr: $(head -c 300 sig.err)"
}
for row in "INT 0" "TERM 143" "HUP 129"; do
    set -- $row
    signal_case "headless host" "$1" "$2" --headless --quit-after 60000 C
    signal_case "described machine" "$1" "$2" --machine long.json --quit-after 100000000 C
done

# A snapshot FIFO that nobody reads when a signal ends the run: the same loss, told the same way,
# on the host as on a described machine.
mkfifo nobody.png
for args in "--headless --quit-after 60000 C" "--machine long.json --quit-after 100000000 C"; do
    rm -f fifo.trace
    "$orb" $args --trace fifo.trace --snapshot nobody.png >/dev/null 2>fifo.err &
    pid=$!
    until_true 10 test -s fifo.trace
    sleep 0.5
    kill -TERM "$pid"
    gone_within 3 "$pid" || { fail "snapshot FIFO ($args): still running"; kill -9 "$pid"; }
    wait "$pid"
    status=$?
    [ "$status" -eq 143 ] && [ "$(cat fifo.err)" = "orb: cannot write snapshot 'nobody.png': nothing read it after the signal" ] ||
        fail "snapshot FIFO ($args): status $status, '$(head -c 300 fifo.err)'"
done
rm -f nobody.png

# A window, when a virtual X server can be had.
if command -v Xvfb >/dev/null; then
    if start_xvfb "$work"; then
        helpers+=("$xvfb_pid")
        # SDL's session-bus library keeps a little memory for good; see window.sh.
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
        signal_case "window" TERM 143 --quit-after 60000 C
        signal_case "described machine in a window" INT 0 --machine long.json --window C
        unset DISPLAY
    else
        helpers+=("$xvfb_pid")
        fail "window signals: the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
    fi
else
    skip "window signals: Xvfb is not installed (scripts/test installs it)"
fi

# A dead drive: a FUSE filesystem whose statfs never answers, in a private mount namespace. The
# free-space query is refused after a second and the process is gone within 3 s of its end.
dead_drive() {
    fuse_helper_ready "dead drive" || return
    mkdir -p dead
    # Inside the namespace: mount, find the drive's letter, run, time the end, then free the mount.
    unshare -rm bash -s "$orb" "$work" <<'INNER' >dead.log 2>&1
orb=$1; work=$2; cd "$work" || exit 9
./dead_fuse "$work/dead" & server=$!
for _ in $(seq 50); do grep -q " $work/dead " /proc/self/mountinfo && break; sleep 0.1; done
grep -q " $work/dead " /proc/self/mountinfo || { echo "SKIP: the FUSE mount failed"; kill $server; exit 77; }
letter=$("$orb" --drives | awk -v m="$work/dead" '$2 == m { print substr($1, 1, 1) }')
[ -n "$letter" ] || { echo "FAIL: the dead drive has no letter"; kill -9 $server; exit 1; }
"$orb" --headless --quit-after 1500 --trace dead.trace "$letter" >/dev/null 2>dead.err &
pid=$!
started=$(date +%s%N)
gone=no
for _ in $(seq 120); do kill -0 $pid 2>/dev/null || { gone=yes; break; }; sleep 0.05; done
ended=$(date +%s%N)
echo "gone=$gone after $(( (ended - started) / 1000000 )) ms"
# A process stuck on the mount is only freed by the server's end.
[ $gone = yes ] || { echo "FAIL: orb still there 6 s after its start (1.5 s run, 1 s refusal)"; kill -9 $server; }
wait $pid; echo "status=$?"
tail -n 1 dead.trace
grep -c "getdfree $(( $(printf '%d' "'$letter") - 64 )) .* 65535$" dead.trace | sed 's/^/refused=/'
kill -9 $server 2>/dev/null
wait
INNER
    inner_outcome dead.log $? "dead drive" || return
    grep -qx 'gone=yes after [0-9]* ms' dead.log || fail "dead drive: $(cat dead.log)"
    grep -qx 'status=0' dead.log || fail "dead drive: $(cat dead.log)"
    grep -Eqx '[0-9]+ exit 0' dead.log || fail "dead drive: the trace does not end with exit 0"
    grep -Eqx 'refused=[1-9][0-9]*' dead.log || fail "dead drive: the query was not refused"
    echo "dead drive: $(grep '^gone=' dead.log)"
}
dead_drive

finish "all output checks passed"

#!/usr/bin/env bash
# End-to-end checks of the orb binary's own command line and of whole runs.
# Usage: harness.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect_status WANTED DESCRIPTION -- COMMAND...
expect_status() {
    local wanted=$1 what=$2
    shift 3
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$wanted" ] || fail "$what: exit status $got, wanted $wanted ($(head -c 300 "$work/err"))"
}


# --help and --version
expect_status 0 "--help" -- "$orb" --help
grep -q '^Usage: orb' "$work/out" || fail "--help prints no usage"
grep -q -- '--machine FILE' "$work/out" || fail "--help does not list --machine"
[ -s "$work/err" ] && fail "--help writes to stderr"
expect_status 0 "--version" -- "$orb" --version
grep -qx 'orb [0-9]*\.[0-9]*\.[0-9]*' "$work/out" || fail "--version prints '$(cat "$work/out")'"

# Bad command lines, typos with a dash among them: one line with the usage, and status 2.
for args in "--bogus" "--trace" "--quit-after=soon" "--help=yes" "--headless --window" "-vV" "-x" \
    "--jsn" "--json --drives" "C -s"; do
    # shellcheck disable=SC2086
    expect_status 2 "orb $args" -- "$orb" $args
    grep -q '^orb: ' "$work/err" || fail "orb $args: no message ($(cat "$work/err"))"
    grep -q "; usage: orb \[OPTION\]\.\.\. \[DRIVE" "$work/err" || fail "orb $args: no usage"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "orb $args: $(wc -l <"$work/err") lines on stderr"
    [ -s "$work/out" ] && fail "orb $args writes to stdout"
done
expect_status 2 "unknown option" -- "$orb" --frobnicate=3 C
grep -q "unrecognized option '--frobnicate'" "$work/err" || fail "unknown option message: $(cat "$work/err")"

# Machine files that cannot be read: one line naming the file, status 2.
printf '{ "name": "broken", ' >"$work/broken.json"
for file in "$work/broken.json" "$work/missing.json"; do
    expect_status 2 "machine $file" -- "$orb" --machine "$file" C
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "machine $file: $(wc -l <"$work/err") lines on stderr"
    grep -q "$(basename "$file")" "$work/err" || fail "machine $file: message does not name it: $(cat "$work/err")"
done

# A described machine in virtual time, with trace and snapshot.
machine=$src/docs/machines/486.json
expect_status 0 "486 run" -- "$orb" --machine "$machine" --trace "$work/t.txt" --snapshot "$work/486.png" \
    --quit-after 30000 C
# Start-up in order: the measurements, driver, fonts, start drive, then the screen.
order=$(head -15 "$work/t.txt" | sed -E 's/^[0-9]+ ([a-zA-Z_0-9]+).*/\1/' | tr '\n' ' ')
expected="Get_Available_Memory cputype srand ResetMouse getInstalledExtendedMemory dosVersion"
expected="$expected measureCpuSpeed iswin CheckCD2F registerbgidriver registerbgifont registerbgifont"
expected="$expected getdisk getdfree initgraph "
[ "$order" = "$expected" ] || fail "start-up order in the trace: $order"
grep -q '^0 measureCpuSpeed 33 41$' "$work/t.txt" || fail "the 486's clock is not 33.41 MHz"
grep -q '^0 CheckCD2F 1 6$' "$work/t.txt" || fail "the 486's CD-ROM drive is not F:"
grep -q ' registerbgifont triplex_font$' "$work/t.txt" || fail "triplex font not registered"
grep -q ' bar 10 419 199 449$' "$work/t.txt" || fail "no erase of the time field"
[ "$(grep -c ' ReadMouse ' "$work/t.txt")" -ge 5599 ] || fail "fewer mouse polls than one idle cycle"
[ "$(tail -n 1 "$work/t.txt")" = "30000 exit 0" ] || fail "trace ends with '$(tail -n 1 "$work/t.txt")'"
is_png "$work/486.png" || fail "no PNG snapshot of the described run"

# The classic arguments reach the program: a scan, and "-x" after "--" read as a drive letter (C).
expect_status 0 "486 scan" -- "$orb" --machine "$machine" --trace "$work/scan.txt" --quit-after 40000 -- C S
[ "$(grep -c ' initgraph ' "$work/scan.txt")" -ge 3 ] || fail "a scan shows fewer than 3 drives"
expect_status 0 "486 -- -x" -- "$orb" --machine="$machine" --trace="$work/x.txt" --quit-after=100 -- -x
grep -q ' getdfree 3 ' "$work/x.txt" || fail "'-- -x' does not show drive C"

# This Linux host, headless.
(cd "$work" && "$orb" --headless --quit-after 500 --snapshot dash.png C >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 0 ] || fail "headless host run: status $status ($(cat "$work/err"))"
is_png "$work/dash.png" || fail "no PNG snapshot of the host run"

# Without its window module, the one line names every place the module was looked for.
mkdir -p "$work/alone/bin"
cp "$orb" "$work/alone/bin/orb"
expect_status 1 "no window module" -- env DISPLAY=:99 "$work/alone/bin/orb" C
for place in "$work/alone/bin/orb-window.so" "$work/alone/lib/orb/orb-window.so"; do
    grep -qF "$place" "$work/err" || fail "no window module: '$place' not named: $(cat "$work/err")"
done
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no window module: $(wc -l <"$work/err") lines on stderr"
# Likewise without its fleet module, for --from; every other run goes on without it.
expect_status 1 "no fleet module" -- "$work/alone/bin/orb" --from http://127.0.0.1:9/metrics --json
grep -q "^orb: .*cannot load the fleet module: .*$work/alone/lib/orb/orb-fleet.so" "$work/err" ||
    fail "no fleet module: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no fleet module: $(wc -l <"$work/err") lines on stderr"
expect_status 0 "no fleet module, --json" -- "$work/alone/bin/orb" --json C

finish "all harness checks passed"

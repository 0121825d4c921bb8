#!/usr/bin/env bash
# Out of memory is a failure like any other: under every address-space limit from too small to
# load the program to enough for it, `orb --json` and a described run end with status 0, or with
# the one line "orb: out of memory" and status 1 (its trace whole lines, no snapshot left behind
# that it made); never "terminate called ..." and status 134.
# Usage: out_of_memory.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The sanitizers reserve terabytes of address space and end the process themselves when an
# allocation fails: a limit tells nothing there. The Release binary beside the package that
# scripts/test makes (ORB_DEB) is taken in its place.
if ldd "$orb" 2>/dev/null | grep -q 'libasan\|libubsan'; then
    release=${ORB_DEB:+$(dirname "$ORB_DEB")/orb}
    [ -n "$release" ] && [ -x "$release" ] ||
        skip_test "a sanitizer build cannot run under an address-space limit (scripts/test gives a Release build in ORB_DEB's folder)"
    orb=$release
fi
cp "$src/docs/machines/486.json" m.json

outcomes=
for limit in $(seq 4000 250 20000); do
    for run in json described; do
        rm -f t.trace s.png
        if [ $run = json ]; then
            (ulimit -v "$limit" && exec "$orb" --json) >out 2>err
        else
            (ulimit -v "$limit" && exec "$orb" --machine m.json --trace t.trace --snapshot s.png C) \
                >out 2>err
        fi
        status=$?
        case $status in
        0) ;;
        127) grep -q "error while loading shared libraries" err ||
            fail "$run under $limit K: status 127, '$(head -c 300 err)'" ;;
        1)
            [ "$(cat err)" = "orb: out of memory" ] ||
                fail "$run under $limit K: status 1, '$(head -c 300 err)'"
            if [ $run = described ]; then
                [ -e s.png ] && fail "$run under $limit K: a snapshot was left behind"
                [ -e t.trace ] && grep -Evq '^[0-9]+ [A-Za-z_]' t.trace &&
                    fail "$run under $limit K: a broken line in the trace"
            fi
            ;;
        *) fail "$run under $limit K: status $status, '$(head -c 300 err)'" ;;
        esac
        outcomes="$outcomes $status"
    done
done
counts=$(tr ' ' '\n' <<<"$outcomes" | grep . | sort | uniq -c | awk '{ printf "%s status %s, ", $1, $2 }')
grep -qw 1 <<<"$outcomes" || echo "no limit ran out of memory inside the program ($counts)"
finish "out of memory: $counts"

#!/usr/bin/env bash
# `orb --json` and `orb --drives` of the real binary on this host and on a described machine.
# Usage: json.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s%N)
"$orb" --json >"$work/host.json" 2>"$work/err"
status=$?
ms=$((($(date +%s%N) - start) / 1000000))
[ "$status" -eq 0 ] || fail "orb --json: status $status ($(cat "$work/err"))"
[ -s "$work/err" ] && fail "orb --json writes to stderr: $(cat "$work/err")"
jq -e '.version == 1 and .machine == "host"' "$work/host.json" >/dev/null || fail "not a version 1 host document"
jq -e '.drives | map(.letter) | index("C")' "$work/host.json" >/dev/null || fail "no drive C"
jq -e '.drives[] | select(.letter == "C") | .host.mountPoint == "/"' "$work/host.json" >/dev/null ||
    fail "C: is not /"
# (Free bytes against df: JsonReport.FreeBytesOfEveryHostDriveAreDfAvail, which can wait for a
# moment when the disk is still.)
answering=$(jq -r '.drives[] | select(.answers) | .letter' "$work/host.json")
[ -n "$answering" ] || fail "no drive answers"
# The same drives as --drives lists (less those without a medium, which do not answer).
listed=$("$orb" --drives | tail -n +2 | awk '{ sub(":", "", $1); print $1 }' | sort | tr '\n' ' ')
jsoned=$(jq -r '.drives[].letter' "$work/host.json" | sort | tr '\n' ' ')
for letter in $jsoned; do
    grep -qw "$letter" <<<"$listed" || fail "--json has $letter, --drives does not ($listed)"
done
echo "orb --json on this host: ${ms} ms, drives $answering" | tr '\n' ' '
echo

# A drive that does not answer is listed with its reason; a word is not a drive.
"$orb" --machine "$src/docs/machines/486.json" --json C q F >"$work/486.json" || fail "--machine --json: status $?"
[ "$(jq -c '[.drives[] | [.letter, .reason]]' "$work/486.json")" = '[["C",null],["Q","absent"],["F","cd-rom"]]' ] ||
    fail "486 drives: $(jq -c '[.drives[] | [.letter, .reason]]' "$work/486.json")"
"$orb" --json C Drive >"$work/out" 2>"$work/err"
[ $? -eq 2 ] || fail "orb --json C Drive: not status 2"
grep -q "'Drive'" "$work/err" || fail "orb --json C Drive: $(cat "$work/err")"
[ -s "$work/out" ] && fail "orb --json C Drive writes to stdout"

# -h is --help, -V and -v are --version: not drive letters.
[ "$("$orb" -h | head -1)" = "$("$orb" --help | head -1)" ] || fail "-h is not --help"
[ "$("$orb" -V)" = "$("$orb" --version)" ] || fail "-V is not --version"
[ "$("$orb" -v)" = "$("$orb" --version)" ] || fail "-v is not --version"

# Extreme /proc/meminfo figures, bound over the real one in a private mount namespace: what is
# shown keeps its sense (no more free than there is, no figure wrapped negative).
# row: MemTotal|MemAvailable|expected lowFreePercent|expected lowText
meminfo_rows=(
    "16318652|18014398509481983|100|15936M Low memory"
    "16318652|18014398509481984|100|15936M Low memory"
    "16318652|3296367704|100|15936M Low memory"
    "16318652|8159326|50|7968M Low memory"
)
if unshare -rm true 2>/dev/null; then
    for row in "${meminfo_rows[@]}"; do
        IFS='|' read -r total available percent text <<<"$row"
        printf 'MemTotal: %s kB\nMemFree: 1000 kB\nMemAvailable: %s kB\n' "$total" "$available" \
            >"$work/meminfo"
        unshare -rm sh -c 'mount --bind "$1" /proc/meminfo && exec "$2" --json' sh \
            "$work/meminfo" "$orb" >"$work/mem.json" 2>"$work/err"
        got=$(jq -r '.profile.memory | "\(.lowFreePercent)|\(.lowText)|\(.lowFreeBytes > 0)"' \
            "$work/mem.json" 2>/dev/null)
        [ "$got" = "$percent|$text|true" ] ||
            fail "meminfo $total/$available: $got ($(head -c 200 "$work/err")), wanted $percent|$text|true"
    done
else
    echo "SKIP: meminfo figures: no private mount namespace (unshare -rm)"
fi

finish "all json checks passed"

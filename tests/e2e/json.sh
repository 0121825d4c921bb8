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
jq -e '.version == 2 and .machine == "host"' "$work/host.json" >/dev/null || fail "not a version 2 host document"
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
# shown keeps its sense (no more free than there is, no figure wrapped negative), and a figure
# that is missing or absurd is the kernel's own (sysinfo: its total is the real MemTotal).
total=$(awk '$1 == "MemTotal:" { print $2 }' /proc/meminfo)
half=$((total / 2))
# row: the meminfo text|expected lowFreePercent ("kernel": the kernel's free memory, 1-100)
meminfo_rows=(
    "MemTotal: $total kB\nMemAvailable: $half kB|$(((half + 110) * 100 / total))"
    "MemTotal: $total kB\nMemAvailable: 18014398509481983 kB|kernel"
    "MemTotal: $total kB\nMemAvailable: 18014398509481984 kB|kernel"
    "MemTotal: $total kB\nMemAvailable: $((total + 1)) kB|kernel"
    "MemAvailable: 500000 kB|$(((500000 + 110) * 100 / total))" # was 78142 %
    "MemTotal: 1 kB\nMemAvailable: 1 kB|$(((1 + 110) * 100 / total))" # was 11100 %
    "MemTotal: $((total + 1)) kB\nMemAvailable: $half kB|$(((half + 110) * 100 / total))"
    "MemTotal: 99999999999999999999 kB\nMemAvailable: 999999999999999 kB|kernel"
)
if unshare -rm true 2>/dev/null; then
    for row in "${meminfo_rows[@]}"; do
        IFS='|' read -r text percent <<<"$row"
        printf "$text\nMemFree: 1000 kB\n" >"$work/meminfo"
        unshare -rm sh -c 'mount --bind "$1" /proc/meminfo && exec "$2" --json' sh \
            "$work/meminfo" "$orb" >"$work/mem.json" 2>"$work/err"
        got=$(jq -r '.profile.memory | "\(.lowFreePercent)|\(.baseK)|\(.lowFreeBytes > 0)"' \
            "$work/mem.json" 2>/dev/null)
        IFS='|' read -r gotPercent gotBase positive <<<"$got"
        if [ "$percent" = kernel ]; then
            [ "$gotPercent" -ge 1 ] 2>/dev/null && [ "$gotPercent" -le 100 ] || gotPercent="$gotPercent (not 1-100)"
            percent=$gotPercent
        fi
        [ "$gotPercent|$gotBase|$positive" = "$percent|$total|true" ] ||
            fail "meminfo '$text': $got ($(head -c 200 "$work/err")), wanted $percent|$total|true"
    done
else
    skip "meminfo figures: no private mount namespace (unshare -rm)"
fi

finish "all json checks passed"

#!/usr/bin/env bash
# Filesystems mounted over others, in a private mount namespace: a filesystem that its path no
# longer reaches has no letter, no mount point is listed twice, and every letter's figures in
# `orb --json` are those df gives for its mount point.
# Usage: over_mount.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

skip_without mkfs.ext2 unshare jq df
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    skip_test "loop mounts need root and a private mount namespace (unshare -m)"
fi
# Each of its own size, so that the figures tell them apart.
for image in low:12M top:20M hidden:16M; do
    truncate -s "${image#*:}" "${image%:*}.img"
    image=${image%:*}
    mkfs.ext2 -q -F $image.img >mkfs.log 2>&1 || { fail "mkfs.ext2: $(head -c 300 mkfs.log)"; finish ""; }
done
mkdir -p d up/in

# Inside the namespace: "low" with "top" mounted over it on d, "hidden" on up/in with a tmpfs
# (never a drive) over up; then the drive list, the JSON and df for every letter.
unshare -m bash -s "$orb" "$work" <<'INNER' >inner.log 2>&1
orb=$1; work=$2; cd "$work" || exit 9
mount -o loop low.img d 2>mount.err || { echo "SKIP: no loop mount here: $(head -c 200 mount.err)"; exit 77; }
mount -o loop top.img d
mount -o loop hidden.img up/in
for image in low top hidden; do echo "$image=$(losetup -n -O NAME -j $image.img | head -1)"; done
mount -t tmpfs none up
"$orb" --drives >drives.txt 2>drives.err || echo "FAIL: orb --drives: status $? $(cat drives.err)"
# df and --json agree when the disk stood still between them; a busy shared disk is asked again
# (its figures can move and come back between the three reads), and a difference counts only
# when a still disk showed it three times.
for letter in $(tail -n +2 drives.txt | awk '$2 != "-" { print substr($1, 1, 1) }'); do
    point=$(awk -v l="$letter:" '$1 == l { print $2 }' drives.txt)
    agreed=busy # the disk never stood still long enough to tell
    differed=0
    for _ in $(seq 10); do
        before=$(df -B1 --output=avail,used "$(printf '%b' "$point")" | tail -1 | awk '{ print $1, $2 }')
        json=$("$orb" --json "$letter" | jq -r '.drives[0].bytes | "\(.free) \(.used)"')
        after=$(df -B1 --output=avail,used "$(printf '%b' "$point")" | tail -1 | awk '{ print $1, $2 }')
        [ "$json" = "$before" ] || [ "$json" = "$after" ] && { agreed=yes; break; }
        [ "$before" = "$after" ] && differed=$((differed + 1))
        [ "$differed" -ge 3 ] && { agreed=no; break; } # the disk stood still: they differ
    done
    echo "letter $letter $point json=$json df=$before agreed=$agreed"
done
INNER
inner_status=$?

inner_outcome inner.log $inner_status || finish ""
value() { sed -n "s/^$1=//p" inner.log; }
low=$(value low)
top=$(value top)
hidden=$(value hidden)
[ -n "$top" ] && [ -n "$hidden" ] || fail "the mounts: $(cat inner.log)"
grep -q " $top " drives.txt || fail "the top filesystem has no letter: $(cat drives.txt)"
grep -q " $low " drives.txt && fail "the covered filesystem ($low) has a letter: $(cat drives.txt)"
grep -q " $hidden " drives.txt && fail "the filesystem under a covered directory ($hidden) has a letter: $(cat drives.txt)"
twice=$(tail -n +2 drives.txt | awk '$2 != "-" { print $2 }' | sort | uniq -d)
[ -z "$twice" ] || fail "mount points listed twice: $twice"
grep -q "^letter " inner.log || fail "no letters: $(cat inner.log)"
while IFS= read -r line; do
    fail "--json and df differ: $line"
done < <(grep "^letter .*agreed=no" inner.log)
grep "^letter .*agreed=busy" inner.log | sed 's/^/not compared (a busy shared disk): /'
# The test's own filesystems stand still: they must agree.
grep -q "^letter .* $work/d json=.*agreed=yes" inner.log || fail "$work/d: $(cat inner.log)"
finish "over-mounted filesystems: $(grep -c '^letter ' inner.log) letters, each as df gives it"

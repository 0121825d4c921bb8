#!/usr/bin/env bash
# End-to-end: a dashboard left running follows its drive. A small filesystem image of the test's
# own, loop-mounted in a private mount namespace, is filled while ORB runs headless on it; at the
# end the trace and the last frame show the figures df gives at that moment. Unmounted while
# shown, the drive gives way to the next one.
# Usage: live_figures.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

skip_without mkfs.ext2 unshare convert compare
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    skip_test "a loop mount needs root and a private mount namespace (unshare -m)"
fi
truncate -s 24M disk.img
mkfs.ext2 -q -F disk.img >mkfs.log 2>&1 || { fail "mkfs.ext2: $(head -c 300 mkfs.log)"; finish ""; }
mkdir disk

# Inside the namespace: mount, find the letter, show it, fill it during the run, then note df and
# draw the filled drive afresh. The mount goes with the namespace.
unshare -m bash -s "$orb" "$work" <<'INNER' >inner.log 2>&1
orb=$1; work=$2; cd "$work" || exit 9
mount -o loop disk.img disk 2>mount.err || { echo "SKIP: no loop mount here: $(head -c 200 mount.err)"; exit 77; }
letter=$("$orb" --drives | awk -v m="$work/disk" '$2 == m { print substr($1, 1, 1) }')
[ -n "$letter" ] || { echo "FAIL: the image has no drive letter"; exit 1; }
echo "letter=$letter"
"$orb" --headless --quit-after 200 --snapshot before.png "$letter" >/dev/null 2>&1
"$orb" --headless --quit-after 12000 --trace run.trace --snapshot last.png "$letter" >run.out 2>run.err &
pid=$!
for _ in $(seq 300); do grep -q ' initgraph ' run.trace 2>/dev/null && break; sleep 0.1; done
df -B1 --output=avail "$work/disk" | tail -1 | tr -d ' ' | sed 's/^/avail_before=/'
dd if=/dev/zero of=disk/fill bs=1M count=8 conv=fsync status=none
sync
wait $pid
echo "status=$?"
df -B1 --output=avail,used "$work/disk" | tail -1 | awk '{ print "avail_after=" $1; print "used_after=" $2 }'
"$orb" --headless --quit-after 200 --snapshot fresh.png "$letter" >/dev/null 2>&1
# The drive goes away while it is shown: the next pass goes on to the next drive that answers.
"$orb" --headless --quit-after 9000 --trace gone.trace "$letter" >/dev/null 2>gone.err &
pid=$!
for _ in $(seq 300); do grep -q ' initgraph ' gone.trace 2>/dev/null && break; sleep 0.1; done
umount disk
wait $pid
echo "gone_status=$?"
INNER
inner_outcome inner.log $? || finish ""
value() { sed -n "s/^$1=//p" inner.log; }
grep -qx 'status=0' inner.log || fail "the run: $(cat inner.log) $(head -c 300 run.err 2>/dev/null)"
avail_before=$(value avail_before)
avail_after=$(value avail_after)
used_after=$(value used_after)
[ -n "$avail_after" ] && [ "$avail_after" -lt "$avail_before" ] ||
    fail "the fill did not show in df: $(cat inner.log)"

# The texts drawn at a position (the first text after a move there), in the order drawn.
texts_at() {
    awk -v at="moveto $1 $2" '
        $2 == "moveto" { wanted = (substr($0, index($0, $2)) == at); next }
        wanted && $2 == "outtext" { t = substr($0, index($0, "\"") + 1); sub(/"$/, "", t); print t; wanted = 0 }
    ' run.trace
}
bytes=$(texts_at 79 364)
headline=$(texts_at 169 19)
[ "$(head -1 <<<"$bytes")" = "$avail_before" ] ||
    fail "first byte line $(head -1 <<<"$bytes"), df said $avail_before before the fill"
[ "$(tail -1 <<<"$bytes")" = "$avail_after" ] ||
    fail "last byte line $(tail -1 <<<"$bytes"), df says $avail_after"
percent=$((avail_after * 100 / (avail_after + used_after)))
[ "$(tail -1 <<<"$headline")" = "$percent" ] ||
    fail "last headline $(tail -1 <<<"$headline") %, df gives $percent %"
[ "$(grep -c ' initgraph ' run.trace)" -ge 2 ] || fail "the dashboard was never drawn again"
[ "$(grep -c ' getdfree ' run.trace)" -eq 1 ] || fail "the passes' queries reached the trace"

# Unmounted while shown: a later pass selects the next drive that answers, as a typed letter would.
grep -qx 'gone_status=0' inner.log || fail "the unmount run: $(cat inner.log) $(head -c 300 gone.err)"
number=$(($(printf '%d' "'$(value letter)") - 64))
queries=$(awk '$2 == "getdfree" { print $3 }' gone.trace | tr '\n' ' ')
# The first selection asked the image's drive, the next one (after the unmount) another drive.
[ "$(awk '$2 == "getdfree"' gone.trace | wc -l)" -ge 2 ] && [ "${queries%% *}" = "$number" ] &&
    [ "$(awk '$2 == "getdfree" { d = $3 } END { print d }' gone.trace)" != "$number" ] ||
    fail "after the unmount: screens $(grep -c ' initgraph ' gone.trace), drives asked $queries"

# The last frame shows the drive as a dashboard drawn afresh shows it: the drive pie with the
# title, the legend, the headline and the byte line (the memory figures and the clock move on).
same_region() { # GEOMETRY A B: true when the two PNGs agree there, pixel for pixel
    convert "$2" -crop "$1" +repage a.png && convert "$3" -crop "$1" +repage b.png &&
        [ "$(compare -metric AE a.png b.png null: 2>&1)" = 0 ]
}
regions="239x239+40+120 300x70+339+79 300x55+169+19 260x16+79+364"
for region in $regions; do
    same_region "$region" last.png fresh.png || fail "the last frame differs from a fresh one at $region"
done
changed=0
for region in $regions; do same_region "$region" before.png last.png || changed=$((changed + 1)); done
[ "$changed" -ge 3 ] || fail "the frame before the fill looks like the one after ($changed regions differ)"

finish "live figures: the byte line went from $avail_before to $avail_after, as df says"

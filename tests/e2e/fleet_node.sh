#!/usr/bin/env bash
# `orb --from` against a real node_exporter on loopback: the same drive letters and the same
# figures to the byte as `orb --json` on this host; and what a bad address or page gets.
# Usage: fleet_node.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$1
src=$2
exporter=$(command -v prometheus-node-exporter || command -v node_exporter || true)
if [ -z "$exporter" ]; then
    echo "SKIP: prometheus-node-exporter is not installed (scripts/deps installs it)"
    exit 77
fi
work=$(mktemp -d)
exporter_pid=
server_pid=
silent_pid=
cleanup() {
    [ -n "$silent_pid" ] && kill "$silent_pid" 2>/dev/null && wait "$silent_pid" 2>/dev/null
    [ -n "$exporter_pid" ] && kill "$exporter_pid" 2>/dev/null && wait "$exporter_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Every filesystem is listed: ORB sorts out which are drives by its own rules.
port=$(free_port)
"$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.filesystem --collector.meminfo --collector.uname \
    --collector.filesystem.mount-points-exclude='^/(proc|sys)($|/)' \
    --collector.filesystem.fs-types-exclude='^(proc|sysfs)$' >exporter.log 2>&1 &
exporter_pid=$!
url="http://127.0.0.1:$port/metrics"
until_true 30 python3 -c "import urllib.request; urllib.request.urlopen('$url')" 2>/dev/null ||
    { fail "node_exporter did not come up: $(tail -3 exporter.log)"; finish ""; }

# The figures of the reads, drive by drive: letter, mount point, free, used, total bytes.
figures() { jq -r '.drives[] | select(.answers) | "\(.letter) \(.host.mountPoint) \(.bytes.free) \(.bytes.used) \(.bytes.total)"' "$1"; }
# On a busy computer a filesystem is written between any two reads: the remote read is taken
# between two local ones, and is right when each drive's letter, mount point and total are theirs
# and its free and used bytes lie between theirs (equal to one of them when nothing moved).
between() {
    python3 - "$1" "$2" "$3" <<'PY'
import sys
rows = [dict((l.split()[0], l.split()[1:]) for l in open(f) if l.strip()) for f in sys.argv[1:]]
before, remote, after = rows
ok = before.keys() == remote.keys() == after.keys()
for letter in remote if ok else []:
    b, r, a = before[letter], remote[letter], after[letter]
    ok = ok and b[0] == r[0] == a[0] and b[3] == r[3] == a[3]
    for i in (1, 2):
        ok = ok and min(int(b[i]), int(a[i])) <= int(r[i]) <= max(int(b[i]), int(a[i]))
sys.exit(0 if ok else 1)
PY
}
same=0
exact=0
for attempt in 1 2 3; do
    "$orb" --json >before.json 2>local.err || { fail "orb --json: $(cat local.err)"; break; }
    "$orb" --from "$url" --json >remote.json 2>remote.err || { fail "orb --from --json: $(cat remote.err)"; break; }
    "$orb" --json >after.json 2>local.err || { fail "orb --json: $(cat local.err)"; break; }
    figures before.json >before.txt
    figures remote.json >remote.txt
    figures after.json >after.txt
    if cmp -s before.txt remote.txt || cmp -s remote.txt after.txt; then
        same=1
        exact=1
        break
    fi
    between before.txt remote.txt after.txt && same=1
    sleep 0.5
done
[ "$same" = 1 ] || fail "drives differ: before $(tr '\n' ';' <before.txt) remote $(tr '\n' ';' <remote.txt) after $(tr '\n' ';' <after.txt)"
cp before.json local.json
[ "$(jq .profile.memory.baseK local.json)" = "$(jq .profile.memory.baseK remote.json)" ] ||
    fail "memory total: local $(jq .profile.memory.baseK local.json), remote $(jq .profile.memory.baseK remote.json)"
[ "$(jq -c .profile.dos local.json)" = "$(jq -c .profile.dos remote.json)" ] || fail "version differs"
jq -e --arg url "$url" '.version == 2 and .machine == "remote" and .remote.url == $url and
    .remote.name == "'"$(uname -n)"'"' remote.json >/dev/null || fail "remote document: $(jq -c '{version, machine, remote}' remote.json)"
[ -s remote.err ] && fail "orb --from --json writes to stderr: $(cat remote.err)"
"$orb" --from "$url" --drives >drives.txt 2>&1 || fail "--from --drives: $(cat drives.txt)"
[ "$(head -1 drives.txt)" = "$(uname -n):" ] || fail "--drives name line: $(head -1 drives.txt)"
grep -q '^C:  */ ' drives.txt || fail "--drives has no C: at /: $(cat drives.txt)"
echo "orb --from node_exporter: drives $(awk '{print $1}' remote.txt | tr '\n' ' ')$([ "$exact" = 1 ] && echo "equal to the byte" || echo "between two local reads (the disk was being written)")"

# Bad addresses and pages: one line, a status, and never a hang past the 2 s time-out.
# A web server whose /metrics is a web page, and that has no Prometheus API.
mkdir -p site
echo '<html><body>Hello</body></html>' >site/metrics
sport=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory site "$sport" >/dev/null 2>&1 &
server_pid=$!
accepts() { python3 -c "import socket, sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])))" "$1" 2>/dev/null; }
until_true 30 accepts "$sport" || fail "the page server did not come up"
dead=$(free_port)
# A port that takes the connection and never answers.
silent=$(free_port)
python3 -c "import socket, time; s = socket.socket(); s.bind(('127.0.0.1', $silent)); s.listen(); time.sleep(120)" &
silent_pid=$!
until_true 30 accepts "$silent" || fail "the silent server did not come up"
while read -r expect status target; do
    start=$(date +%s%N)
    timeout 10 "$orb" --from "$target" --json >out 2>err
    got=$?
    ms=$((($(date +%s%N) - start) / 1000000))
    [ "$got" = "$status" ] || fail "$target: status $got, not $status ($(cat err))"
    [ "$(wc -l <err)" = 1 ] || fail "$target: not one line: $(cat err)"
    grep -q "$expect" err || fail "$target: '$(cat err)' does not say '$expect'"
    [ -s out ] && fail "$target: wrote a document"
    [ "$ms" -lt 5000 ] || fail "$target: took $ms ms"
done <<EOT
refused 1 http://127.0.0.1:$dead/metrics
no.answer.within.2.s 1 http://127.0.0.1:$silent/metrics
no.such.host 1 http://no.such.host.invalid:9100/metrics
credentials 2 http://user:secret@127.0.0.1:$port/metrics
only.http 2 ftp://127.0.0.1/metrics
not.node_exporter 1 http://127.0.0.1:$sport/metrics
HTTP.status.404 1 http://127.0.0.1:$sport/nothing/metrics
not.a.Prometheus.server 1 http://127.0.0.1:$sport/
EOT
grep -rq secret err && fail "a password was printed"
finish "orb --from: bad addresses get one line"

#!/usr/bin/env bash
# `orb --from` against a real Prometheus on loopback that scrapes a real node_exporter and a
# second machine served from a fixture file: every machine in the order of their names, --host,
# PgDn to the other machine as characters in tmux, and a machine that stops answering marked
# stale, then back by itself.
# Usage: fleet_prometheus.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$1
src=$2
exporter=$(command -v prometheus-node-exporter || command -v node_exporter || true)
prometheus=$(command -v prometheus || true)
if [ -z "$exporter" ] || [ -z "$prometheus" ]; then
    echo "SKIP: prometheus or prometheus-node-exporter is not installed (scripts/deps installs them)"
    exit 77
fi
work=$(mktemp -d)
pids=()
exporter_pid=
cleanup() {
    [ -n "$exporter_pid" ] && kill "$exporter_pid" 2>/dev/null && wait "$exporter_pid" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
answers() { python3 -c "import urllib.request, sys; urllib.request.urlopen(sys.argv[1])" "$1" 2>/dev/null; }

eport=$(free_port)
start_exporter() {
    "$exporter" --web.listen-address="127.0.0.1:$eport" --collector.disable-defaults \
        --collector.filesystem --collector.meminfo --collector.uname >>exporter.log 2>&1 &
    exporter_pid=$!
}
start_exporter
# The second machine: tests/fleet/small.prom ("pi") as a /metrics page.
mkdir -p pi
cp "$src/tests/fleet/small.prom" pi/metrics
fport=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory pi "$fport" >/dev/null 2>&1 &
pids+=($!)
pport=$(free_port)
cat >prometheus.yml <<EOT
global:
  scrape_interval: 1s
  scrape_timeout: 900ms
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:$eport', '127.0.0.1:$fport']
EOT
"$prometheus" --config.file=prometheus.yml --storage.tsdb.path=data \
    --web.listen-address="127.0.0.1:$pport" >prometheus.log 2>&1 &
pids+=($!)
url="http://127.0.0.1:$pport"
# Both targets scraped: two machines with node_uname_info.
two() { [ "$("$orb" --from "$url" --drives 2>/dev/null | grep -c ':$')" = 2 ]; }
until_true 60 two || { fail "Prometheus did not scrape both: $(tail -3 prometheus.log)"; finish ""; }

me=$(uname -n)
"$orb" --from "$url" --json >fleet.json 2>err || fail "--json: $(cat err)"
names=$(jq -r '[.[].remote.name] | join(" ")' fleet.json)
expected=$(printf '%s\n' pi "$me" | sort | tr '\n' ' ' | sed 's/ $//')
[ "$names" = "$expected" ] || fail "machines: '$names', not '$expected'"
jq -e '.[] | select(.remote.name == "pi") | .drives[] | select(.letter == "C") | .bytes.free == 12288000' fleet.json >/dev/null ||
    fail "pi's C: free: $(jq -c '.[] | select(.remote.name == "pi") | .drives' fleet.json)"
"$orb" --from "$url" --host pi --json >pi.json 2>err || fail "--host pi: $(cat err)"
jq -e '.[0].remote.name == "pi" and length == 1' pi.json >/dev/null || fail "--host pi: $(head -c 300 pi.json)"
"$orb" --from "$url" --host nobody --json >out 2>err
[ $? = 1 ] && grep -q "no machine named 'nobody'" err || fail "--host nobody: $(cat err)"

# As characters in a real tmux, from this machine's dashboard PgDn steps to the other machine:
# its name in the top left cell and its own figures (pi's C: has 12288000 bytes free).
if command -v tmux >/dev/null; then
    tm() { tmux -S "$work/tmux.sock" -f /dev/null "$@"; }
    tm new-session -d -s orb -x 80 -y 25 "env -u DISPLAY -u WAYLAND_DISPLAY '$orb' --from '$url' \
        --host '$me' --terminal=text --trace '$work/t-tmux' --quit-after 60000 2>'$work/e-tmux'; \
        echo \$? >'$work/s-tmux'; sleep 600"
    tm set-option -t orb status off >/dev/null
    first_line() { tm capture-pane -p -t orb | head -1 | sed 's/^ *//'; }
    shows_me() { [[ "$(first_line)" == "$me"* ]] && grep -q ' ReadMouse\| bioskey 1' "$work/t-tmux"; }
    until_true 60 shows_me || fail "tmux: no dashboard of $me: $(tm capture-pane -p -t orb | head -5) $(cat "$work/e-tmux" "$work/s-tmux" 2>&1)"
    tm send-keys -t orb NPage
    shows_pi() { [[ "$(first_line)" == pi* ]] && tm capture-pane -p -t orb | grep -q '12288000'; }
    until_true 30 shows_pi || fail "tmux: PgDn did not show pi: $(tm capture-pane -p -t orb)"
    grep -q 'outtextxy 4 4 "pi"' "$work/t-tmux" || fail "tmux: pi's name not drawn"
    tm send-keys -t orb Escape
    until_true 30 test -s "$work/s-tmux" || fail "tmux: orb did not end after Esc"
    [ "$(cat "$work/s-tmux" 2>/dev/null)" = 0 ] || fail "tmux: status $(cat "$work/s-tmux"): $(cat "$work/e-tmux")"
    tm kill-server
else
    echo "tmux is not installed (scripts/test installs it): PgDn in the terminal is not checked"
fi

# The dashboard of this machine, read through Prometheus: its exporter killed, then back.
"$orb" --from "$url" --host "$me" --headless --quit-after 40000 --trace trace.txt >/dev/null 2>orb.err &
orb_pid=$!
pids+=($orb_pid)
until_true 30 grep -qs "outtextxy 4 4" trace.txt || fail "no name drawn"
kill "$exporter_pid"
wait "$exporter_pid" 2>/dev/null
exporter_pid=
until_true 20 grep -q 'outtextxy 4 16 "STALE"' trace.txt || fail "not marked stale"
stale_at=$(grep -c "outtextxy 4 4" trace.txt)
start_exporter
back() { [ "$(grep -c "outtextxy 4 4" trace.txt)" -gt "$stale_at" ]; }
until_true 20 back || fail "not drawn again when it answered"
last=$(grep "outtextxy 4 4\|outtextxy 4 16" trace.txt | tail -1)
grep -q 'outtextxy 4 4' <<<"$last" || fail "still stale after it answered: $last"
kill "$orb_pid" 2>/dev/null
finish "orb --from Prometheus: $names; stale and back"

#!/usr/bin/env bash
# Run by hand (not in CI): ORB against conky on the same virtual X server at the same time, for
# 50 s of idle dashboard (5-55 s) and 60 s of savers (70-130 s); then ORB alone in a
# pseudo-terminal with sixel graphics (40 s of idle dashboard), the Wayland window (weston nested
# in the same X server, 40 s of idle dashboard), start-up to the first frame, `orb --version`,
# and the latency from an X key event to the next frame shown.
# Processor time comes from /proc/PID/task/*/schedstat (nanoseconds; the clock ticks of
# /proc/PID/stat are too coarse at this level), wake-ups are the context switches, voluntary and
# involuntary, of all the process's threads.
# Usage: bench/idle_vs_peers.sh [ORB_BINARY]   (a release build: build/release/orb)
set -u
here=$(dirname "$(realpath "$0")")
orb=$(realpath "${1:-build/release/orb}")
for tool in Xvfb xdotool strace python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb xdotool strace python3)"; exit 1; }
done
if ! command -v conky >/dev/null; then
    sudo_cmd=()
    [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q conky-std >&2 || exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }

# sample PID: "processor-ns switches" now, summed over the threads
sample() {
    local ns=0 sw=0 task n v i
    for task in /proc/"$1"/task/*; do
        read -r n _ <"$task/schedstat" 2>/dev/null || continue
        v=$(awk '$1 == "voluntary_ctxt_switches:" || $1 == "nonvoluntary_ctxt_switches:" {s += $2}
                 END {print s + 0}' "$task/status" 2>/dev/null)
        ns=$((ns + n))
        sw=$((sw + ${v:-0}))
    done
    echo "$ns $sw"
}
# rate FROM TO SECONDS: CPU % of one core and wake-ups a second between two samples
rate() {
    read -r t0 w0 <<<"$1"
    read -r t1 w1 <<<"$2"
    awk -v t=$((t1 - t0)) -v w=$((w1 - w0)) -v s="$3" \
        'BEGIN {printf "%.4f %.2f", 100 * t / 1e9 / s, w / s}'
}

cat >"$work/conky.conf" <<'CONF'
conky.config = { out_to_x = true, own_window = true, own_window_type = 'normal',
                 update_interval = 1.0, double_buffer = true, alignment = 'top_left' }
conky.text = [[
${time %a %b %d %Y %H:%M:%S}
CPU ${cpu}% ${cpubar}
RAM $mem / $memmax ${membar}
/ ${fs_free /} free ${fs_bar /}
]]
CONF

"$orb" --quit-after 135000 C >/dev/null 2>"$work/orb.err" &
orb_pid=$!
pids+=($orb_pid)
conky -q -c "$work/conky.conf" >/dev/null 2>&1 &
conky_pid=$!
pids+=($conky_pid)

sleep 5
o5=$(sample $orb_pid) c5=$(sample $conky_pid)
sleep 50
o55=$(sample $orb_pid) c55=$(sample $conky_pid)
sleep 15
o70=$(sample $orb_pid) c70=$(sample $conky_pid)
sleep 60
o130=$(sample $orb_pid) c130=$(sample $conky_pid)
orb_rss=$(field $orb_pid VmHWM) conky_rss=$(field $conky_pid VmHWM)
orb_threads=$(field $orb_pid Threads) conky_threads=$(field $conky_pid Threads)
wait $orb_pid
kill $conky_pid 2>/dev/null

read -r oi_cpu oi_wake <<<"$(rate "$o5" "$o55" 50)"
read -r ci_cpu ci_wake <<<"$(rate "$c5" "$c55" 50)"
read -r os_cpu os_wake <<<"$(rate "$o70" "$o130" 60)"
read -r cs_cpu cs_wake <<<"$(rate "$c70" "$c130" 60)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }

printf '%-34s %10s %10s %8s\n' figure orb conky ratio
printf '%-34s %10s %10s %8s\n' "idle CPU % (5-55 s)" "$oi_cpu" "$ci_cpu" "$(ratio "$oi_cpu" "$ci_cpu")"
printf '%-34s %10s %10s %8s\n' "idle wake-ups/s" "$oi_wake" "$ci_wake" "$(ratio "$oi_wake" "$ci_wake")"
printf '%-34s %10s %10s %8s\n' "savers CPU % (70-130 s)" "$os_cpu" "$cs_cpu" "$(ratio "$os_cpu" "$cs_cpu")"
printf '%-34s %10s %10s %8s\n' "savers wake-ups/s" "$os_wake" "$cs_wake" "$(ratio "$os_wake" "$cs_wake")"
printf '%-34s %10s %10s %8s\n' "peak RSS kB" "$orb_rss" "$conky_rss" "$(ratio "$orb_rss" "$conky_rss")"
printf '%-34s %10s %10s\n' "threads" "$orb_threads" "$conky_threads"
[ -s "$work/orb.err" ] && echo "orb's standard error: $(head -c 300 "$work/orb.err")"

# The terminal: the idle dashboard in sixel, in a pseudo-terminal (no X server involved).
python3 "$here/terminal_bench.py" "$orb" 40 sixel >"$work/terminal" 2>&1
read -r tt_cpu tt_wake <<<"$(awk '/idle dashboard/ {for (i = 1; i <= NF; ++i) {
    if ($i == "CPU") c = $(i + 1); if ($i == "wake-ups/s") w = $(i - 1)}} END {print c, w}' "$work/terminal")"
printf '%-34s %10s\n' "terminal sixel idle CPU %" "$tt_cpu"
printf '%-34s %10s\n' "terminal sixel idle wake-ups/s" "$tt_wake"

# The Wayland window: weston nested in the same X server (its X11 back end), ORB started with
# DISPLAY unset, so that SDL's renderer draws it (GL, Mesa's software rasteriser here); 40 s of
# idle dashboard beside the X window's figures above. Skipped where weston is not installed.
if command -v weston >/dev/null; then
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston --backend=x11-backend.so --socket=orb-bench --width=800 --height=600 --idle-time=0 \
        >"$work/weston.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/orb-bench" ] && break; sleep 0.1; done
    env -u DISPLAY WAYLAND_DISPLAY=orb-bench "$orb" --quit-after 50000 C >/dev/null 2>"$work/wl.err" &
    wl_pid=$!
    pids+=($wl_pid)
    sleep 5
    w5=$(sample $wl_pid)
    sleep 40
    w45=$(sample $wl_pid)
    wl_rss=$(field $wl_pid VmHWM) wl_threads=$(field $wl_pid Threads)
    wait $wl_pid
    read -r wl_cpu wl_wake <<<"$(rate "$w5" "$w45" 40)"
    printf '%-34s %10s %10s %8s\n' "" wayland x11 ratio
    printf '%-34s %10s %10s %8s\n' "window idle CPU %" "$wl_cpu" "$oi_cpu" "$(ratio "$wl_cpu" "$oi_cpu")"
    printf '%-34s %10s %10s %8s\n' "window idle wake-ups/s" "$wl_wake" "$oi_wake" "$(ratio "$wl_wake" "$oi_wake")"
    printf '%-34s %10s %10s %8s\n' "window peak RSS kB" "$wl_rss" "$orb_rss" "$(ratio "$wl_rss" "$orb_rss")"
    printf '%-34s %10s %10s\n' "window threads" "$wl_threads" "$orb_threads"
    [ -s "$work/wl.err" ] && echo "orb's standard error on Wayland: $(head -c 300 "$work/wl.err")"
else
    echo "weston is not installed: the Wayland window is not measured"
fi

# Whole-process times, median of 21 runs, in ms.
median_ms() {
    local times=()
    for _ in $(seq 21); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {printf "%.1f", a[int((NR + 1) / 2)] / 1000}'
}
# The run ends at its first wait after 1 ms: the first dashboard has been drawn.
echo "start-up to the first frame, headless (ms): $(median_ms "$orb" --headless --quit-after 1 C)"
echo "orb --version (ms): $(median_ms "$orb" --version)"
echo "/bin/true, the same way (ms): $(median_ms /bin/true)"
if command -v perf >/dev/null; then
    perf stat -r 50 -x, -e task-clock "$orb" --version 2>&1 >/dev/null |
        awk -F, '{printf "orb --version CPU (perf task-clock, mean of 50): %.2f ms\n", $1}'
fi

# Latency from a key to the next frame: strace's times of reading the KeyPress event (X event
# type 2) and of the next image written to the connection: a PutImage request (major opcode 72,
# 'H', sent by ORB itself on the painter's own connection, or in a writev of Xlib's) or, from a
# window on SDL's surface, MIT-SHM PutImage (130, minor 3, as Xvfb numbers the extension). Each
# key 'c' draws the dashboard of C: anew. When that leaves every pixel as the
# window shows it (the same figures, the same second), nothing is sent, and the next frame is the
# time line's new second, a few hundred ms on: the median is the figure to read.
"$orb" --quit-after 60000 C >/dev/null 2>&1 &
orb_pid=$!
pids+=($orb_pid)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^ORB$' | head -1)
sleep 2
# ORB runs on one thread; -f is left out so that the child that asks a filesystem for its free
# space is not slowed by strace itself (it runs on its own, as without strace).
strace -ttt -e trace=recvmsg,writev,sendto -p $orb_pid -o "$work/strace" 2>/dev/null &
strace_pid=$!
sleep 1
for _ in $(seq 15); do
    xdotool key --window "$window" c
    sleep 0.7
done
kill $strace_pid
sleep 0.5
kill $orb_pid 2>/dev/null
awk '/recvmsg\(/ && /iov_base="\\(002|2[^0-7])/ {start = $1; next}
     (/writev\(/ && /iov_base="(H|\\202\\3)/ || /sendto\([0-9]+, "H/) && start > 0 {
         print ($1 - start) * 1000; start = 0}' \
    "$work/strace" | sort -n >"$work/latency"
n=$(wc -l <"$work/latency")
echo "key to next frame, ms (median of $n): $(awk '{a[NR] = $1} END {printf "%.2f", a[int((NR + 1) / 2)]}' "$work/latency")"
echo "  all: $(tr '\n' ' ' <"$work/latency")"

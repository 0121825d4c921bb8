# What the end-to-end scripts share; each sources it (it is not a test of its own: only *.sh are).

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# inner_outcome LOG [CASE]: tells the SKIP lines and counts the FAIL lines that a case run in its
# own namespace wrote to LOG, under the name CASE; status 1 when the case was skipped.
inner_outcome() {
    local label=${2:+$2: }
    if grep -q '^SKIP' "$1"; then
        grep '^SKIP' "$1" | sed "s/^SKIP: /SKIP: $label/"
        return 1
    fi
    if grep -q '^FAIL' "$1"; then fail "$label$(grep '^FAIL' "$1")"; fi
    return 0
}

# finish MESSAGE: ends the script, with status 1 after the count of failed checks, else with
# MESSAGE and status 0.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1"
    exit 0
}

is_png() { [ -s "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; }

# skip_without TOOL...: ends the script with a SKIP line when a tool is not installed.
skip_without() {
    local tool
    for tool; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/test installs it)"
            exit 0
        fi
    done
}

# start_xvfb DIR [SCREEN]: a virtual X server on a display it picks itself (so that parallel runs
# never collide); sets xvfb_pid and exports DISPLAY once it accepts clients. False when it did
# not come up within 30 s; its messages are in DIR/xvfb.log.
start_xvfb() {
    local dir=$1 screen=${2:-1024x768x24}
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    until_true 30 test -s "$dir/display" || return 1
    export DISPLAY=":$(head -1 "$dir/display")"
}

# until_true SECONDS CONDITION...: polls the condition every 0.1 s; false when time runs out.
until_true() {
    local limit=$(($1 * 10)) _
    shift
    for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# fuse_helper_ready WHAT: builds the FUSE test server (tests/e2e/dead_fuse.c) as ./dead_fuse, and
# checks that a private mount namespace and /dev/fuse are there; false, with a SKIP line naming
# WHAT and the reason, when anything is missing.
fuse_helper_ready() {
    if ! cc -o dead_fuse "$src/tests/e2e/dead_fuse.c" 2>cc.err; then
        echo "SKIP: $1: cannot build the FUSE helper: $(head -c 200 cc.err)"
        return 1
    fi
    if ! unshare -rm true 2>/dev/null; then
        echo "SKIP: $1: no private mount namespace can be made here (unshare -rm)"
        return 1
    fi
    [ -e /dev/fuse ] || { echo "SKIP: $1: no /dev/fuse"; return 1; }
}

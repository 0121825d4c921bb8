# What the end-to-end scripts share; each sources it (it is not a test of its own: only *.sh are).

# A script ends with status 0 when every check ran and passed, 1 when one failed, and 77 (ctest's
# "skipped") when nothing failed but something could not run here; each SKIP line says what and
# why, and scripts/test lists them at the end.
failures=0
skipped=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# skip REASON: a case that cannot run here; the script goes on with the others.
skip() {
    echo "SKIP: $*"
    skipped=$((skipped + 1))
}

# skip_test REASON: nothing of the script can run here; it ends at once, skipped.
skip_test() {
    echo "SKIP: $*"
    exit 77
}

# inner_outcome LOG STATUS [CASE]: the outcome of a case run in a shell of its own (a namespace)
# that wrote its SKIP and FAIL lines to LOG and ended with STATUS (77 when skipped): counts its
# failures and skips under the name CASE. Status 1 when the case did not run to its end, so that
# its results are not looked at.
inner_outcome() {
    local label=${3:+$3: } line
    if grep -q '^FAIL' "$1"; then
        while IFS= read -r line; do fail "$label${line#FAIL: }"; done < <(grep '^FAIL' "$1")
        return 1
    fi
    if [ "$2" = 77 ] || grep -q '^SKIP' "$1"; then
        grep -q '^SKIP' "$1" || echo "SKIP: ${label}skipped without a reason" >>"$1"
        while IFS= read -r line; do skip "$label${line#SKIP: }"; done < <(grep '^SKIP' "$1")
        return 1
    fi
    if [ "$2" != 0 ]; then
        fail "${label}ended with status $2: $(tail -c 300 "$1")"
        return 1
    fi
    return 0
}

# finish MESSAGE: ends the script: status 1 after the count of failed checks, else 77 after the
# count of skipped cases, else MESSAGE and status 0.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    if [ "$skipped" -ne 0 ]; then
        echo "$skipped case(s) skipped; the others passed"
        exit 77
    fi
    echo "$1"
    exit 0
}

is_png() { [ -s "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; }

# skip_without TOOL...: ends the script as skipped when a tool is not installed.
skip_without() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null || skip_test "$tool is not installed (scripts/test installs it)"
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
# checks that a private mount namespace and /dev/fuse are there; false when anything is missing:
# a helper that does not build fails, a machine without namespaces or FUSE skips WHAT.
fuse_helper_ready() {
    if ! cc -o dead_fuse "$src/tests/e2e/dead_fuse.c" 2>cc.err; then
        fail "$1: cannot build the FUSE helper: $(head -c 200 cc.err)"
        return 1
    fi
    if ! unshare -rm true 2>/dev/null; then
        skip "$1: no private mount namespace can be made here (unshare -rm)"
        return 1
    fi
    [ -e /dev/fuse ] || { skip "$1: no /dev/fuse"; return 1; }
}

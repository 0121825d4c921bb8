#!/usr/bin/env bash
# Broken outside input ends the run at once with status 2 and one printable line naming the
# file or the argument: machine files that cannot be a description, and out-of-range values.
# Usage: broken_inputs.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '{"drives":[{"letter":"C","availableClusters":1e400}]}' >"$work/huge.json"
printf '{"equipment":-1e400}' >"$work/negative-huge.json"
printf '{"drives":[{"letter":"C","totalClusters":-3}]}' >"$work/negative.json"
printf '{"memory":{"baseMemoryK":640.5}}' >"$work/fractional.json"
head -c 5000 /dev/zero | tr '\0' '[' >"$work/deep.json"
printf '{"name":"\xff\xfe\x1b[2J"}' >"$work/utf8.json"
printf '{"keys":[{"at":5,"key":"ab\\ncd\\u001b[31mRED"}]}' >"$work/escape.json"
printf '{"mouse":true,"mouse":false}' >"$work/twice.json"
printf '{"keys":[{"at":18446744073709521616,"key":27}]}' >"$work/late-key.json"
printf '{"keys":[{"at":1000000000000,"key":27}]}' >"$work/distant-key.json"
: >"$work/empty.json"
mkdir "$work/directory.json"
{ printf '{"name":"'; head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '"}'; } \
    >"$work/10mb.json"
mkdir "$work/$(printf 'bad\033[31mname')"

# case: file, then a fragment the message must hold
cases=(
    "$work/huge.json|drives[0].availableClusters: number overflow"
    "$work/negative-huge.json|equipment: number overflow"
    "$work/negative.json|drives[0].totalClusters: expected a number from 0 to 65535"
    "$work/fractional.json|memory.baseMemoryK: expected a number"
    "$work/deep.json|nested more than 16 deep"
    "$work/utf8.json|ill-formed UTF-8 byte"
    "$work/escape.json|unknown key name \"ab\\ncd\\x1b[31mRED\""
    "$work/twice.json|mouse: given twice"
    "$work/late-key.json|keys[0].at: expected a number from 0 to 3600000"
    "$work/distant-key.json|keys[0].at: expected a number from 0 to 3600000"
    "$work/empty.json|unexpected end of input"
    "$work/directory.json|is a directory"
    "/dev/null|unexpected end of input"
    "$work/10mb.json|too large for a machine file (more than 4 MB)"
    "/dev/zero|too large for a machine file (more than 4 MB)"
    "$work/missing.json|cannot open the file (No such file or directory)"
    "$work/bad\033[31mname/x.json|bad\\x1b[31mname/x.json: cannot open"
)
for entry in "${cases[@]}"; do
    file=${entry%%|*}
    file=$(printf '%b' "$file")
    fragment=${entry#*|}
    name=$(basename "$file")
    start=$(date +%s%N)
    timeout 20 "$orb" --machine "$file" --quit-after 1000 C >"$work/out" 2>"$work/err"
    status=$?
    ms=$((($(date +%s%N) - start) / 1000000))
    [ "$status" -eq 2 ] || fail "$name: status $status, wanted 2 ($(head -c 300 "$work/err"))"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: $(wc -l <"$work/err") lines on stderr"
    [ -s "$work/out" ] && fail "$name: writes to stdout"
    grep -qF -- "$fragment" "$work/err" || fail "$name: message '$(cat -v "$work/err")' lacks '$fragment'"
    LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err" && fail "$name: control byte in '$(cat -v "$work/err")'"
    [ "$ms" -lt 5000 ] || fail "$name: took $ms ms"
done

# Command lines: out-of-range times and arguments quoted in the message.
expect_usage_error() {
    local fragment=$1
    shift
    "$orb" "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq 2 ] || fail "orb $*: status $status, wanted 2"
    head -n 1 "$work/err" | grep -qF -- "$fragment" || fail "orb $*: message '$(cat -v "$work/err")' lacks '$fragment'"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "orb $*: $(wc -l <"$work/err") lines on stderr"
    LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err" && fail "orb $*: control byte in '$(cat -v "$work/err")'"
}
expect_usage_error "invalid value '1000000000001' for --quit-after (milliseconds from 0 to 1000000000000" \
    --headless --quit-after 1000000000001
expect_usage_error "invalid value '18446744073710' for --quit-after" --quit-after=18446744073710
expect_usage_error "unrecognized option '--a\\nb\\x1b[2J'" $'--a\nb\e[2J'
expect_usage_error "invalid value '5\\r\\x1b[K' for --quit-after" --quit-after $'5\r\e[K'

finish "all broken-input checks passed"

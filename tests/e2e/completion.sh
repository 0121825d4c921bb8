#!/usr/bin/env bash
# The shell completion of orb, driven as the shells drive it: the candidates bash and zsh offer
# for a table of command lines (options, --terminal= values, files, drive letters and the S/B
# options).
# Usage: completion.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
    echo "SKIP: bash-completion is not installed (scripts/test installs it)"
    exit 77
fi
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$2" && pwd)
completion=$source_dir/packaging/orb.bash-completion
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An `orb` that answers --drives with a table of four drives (one a diskette, one without a
# medium, one with an escaped space) and passes everything else to the real binary.
mkdir "$work/fake" "$work/real" "$work/files" "$work/files/sub"
cat >"$work/fake/orb" <<FAKE
#!/bin/sh
if [ "\$1" = --drives ]; then
    cat <<'TABLE'
DRIVE  MOUNTED-ON        DEVICE     TYPE     ACCESS  MEDIA
A:     -                 /dev/fd0   -        local   diskette
C:     /                 /dev/vda   ext4     local   -
D:     /mnt/my\\040disk    /dev/vdb1  ext4     local   -
E:     -                 /dev/sr0   -        local   cd-rom
TABLE
    exit 0
fi
exec "$orb" "\$@"
FAKE
chmod +x "$work/fake/orb"
ln -s "$orb" "$work/real/orb"
touch "$work/files/m.json" "$work/files/notes.txt" "$work/files/t1.txt" "$work/files/t2.log"

# candidates PATH_DIR LINE: the candidates, sorted and on one line, for LINE with the cursor at
# its end. The words are split as readline splits them: at blanks, and '=' as a word of its own.
candidates() {
    (cd "$work/files" && PATH="$1:$PATH" bash --norc --noprofile -c '
        source "$1"
        source "$2"
        COMP_WORDBREAKS=$'"'"' \t\n"\x27><=;|&(:'"'"'
        line=$3
        COMP_LINE=$line
        COMP_POINT=${#line}
        COMP_WORDS=()
        read -ra parts <<<"$line"
        for word in "${parts[@]}"; do
            while [[ $word == *=* ]]; do
                [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
                COMP_WORDS+=("=")
                word=${word#*=}
            done
            [[ -n $word ]] && COMP_WORDS+=("$word")
        done
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _orb orb "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " " | sed "s/ $//"
    ' _ "$bash_completion" "$completion" "$2")
}

while IFS='|' read -r line expected; do
    got=$(candidates "$work/fake" "$line")
    [ "$got" = "$expected" ] || fail "'$line': got '$got', expected '$expected'"
done <<'TABLE'
orb --sn|--snapshot
orb --terminal=|kitty sixel text
orb --terminal=s|sixel
orb --terminal |A C D E
orb --machine |m.json sub
orb --machine=m|m.json
orb --trace t|t1.txt t2.log
orb --snapshot |m.json notes.txt sub t1.txt t2.log
orb --quit-after |
orb --from |
orb --host pi |A C D E
orb --netrc-file |m.json notes.txt sub t1.txt t2.log
orb |A C D E
orb d|d
orb C |B S
orb C S |B S
orb C S B |
orb --json C D |A C D E
orb --headless --quit-after 500 |A C D E
orb --trace=t.txt |A C D E
orb -- |A C D E
orb -- -|
orb --drives |
orb -v |
orb ./|./m.json ./notes.txt ./sub ./t1.txt ./t2.log
orb ./s|./sub
orb --json ./|
orb C ./|
TABLE

# The options are those --help lists, whatever they become.
expected=$("$orb" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ' | sed 's/ $//')
got=$(candidates "$work/fake" "orb --")
[ "$got" = "$expected" ] || fail "options: got '$got', --help lists '$expected'"
for option in --machine --terminal --json --quit-after --help; do
    [[ " $got " == *" $option "* ]] || fail "options: no $option in '$got'"
done

# The real binary's table: this machine always has a drive C.
got=$(candidates "$work/real" "orb ")
[[ " $got " == *" C "* ]] || fail "drives of this machine: got '$got', no C"

# zsh: its own completion system in an interactive zsh (tests/e2e/zsh_candidates.zsh).
if ! command -v zsh >/dev/null; then
    echo "zsh is not installed (scripts/test installs it): its completion is not checked"
    finish "all bash completion checks passed"
fi
mkdir "$work/zsh"
cp "$source_dir/packaging/_orb" "$work/zsh/"
zsh_table='orb --terminal=|kitty sixel text
orb --te|--terminal
orb |A C D E
orb d|D
orb C |B S
orb --machine |m.json sub
orb --json C |A C D E
orb --quit-after |
orb --headless |A C D E
orb ./s|sub'
mapfile -t lines < <(cut -d'|' -f1 <<<"$zsh_table")
mapfile -t expected < <(cut -d'|' -f2 <<<"$zsh_table")
lines+=("orb --")
expected+=("$(grep -oE -- '--[a-z][a-z-]*' <<<"$("$orb" --help)" | sort -u | tr '\n' ' ' | sed 's/ $//')")
mapfile -t got < <(cd "$work/files" && PATH="$work/fake:$PATH" timeout 120 \
    zsh -f "$source_dir/tests/e2e/zsh_candidates.zsh" "$work/zsh" "${lines[@]}")
for i in "${!lines[@]}"; do
    [ "${got[i]-}" = "${expected[i]}" ] ||
        fail "zsh '${lines[i]}': got '${got[i]-(nothing)}', expected '${expected[i]}'"
done

finish "all completion checks passed"

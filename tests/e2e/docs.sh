#!/usr/bin/env bash
# The README, the manual page and --help say the same: every key the README lists is in the
# manual, and all three give the same default drive, the same reading of a path and the same
# pace of a scan.
# Usage: docs.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
src=$2
skip_without groff

readme=$(cat "$src/README.md")
rendered=$(groff -man -Tutf8 "$src/docs/orb.1" 2>/dev/null | sed 's/.\x08//g')
page=$(tr -s ' \n' ' ' <<<"$rendered")
keys=$(sed -n '/^## Keys and mouse/,/^## /p' "$src/README.md")
help=$("$1" --help | tr -s ' \n' ' ')

# The keys and buttons of the README's table (first column, one name between commas), each in the
# manual's section of its kind, as a word of its own.
[ -n "$keys" ] || fail "the README has no key table"
keys_section=$(sed -n '/^KEYS/,/^MOUSE/p' <<<"$rendered" | tr -s ' \n' ' ')
mouse_section=$(sed -n '/^MOUSE/,/^LINUX/p' <<<"$rendered" | tr -s ' \n' ' ')
while IFS= read -r name; do
    case $name in
    *button*) section=$mouse_section ;;
    *) section=$keys_section ;;
    esac
    grep -qwF -- "$name" <<<"$section" || fail "the manual does not name '$name' of the README"
done < <(grep '^| ' <<<"$keys" | tail -n +2 | grep -v '^| \(a letter\|any other key\)' |
    cut -d'|' -f2 | tr ',' '\n' | sed -E 's/^ *//; s/ *$//; /^$/d; /^-+$/d')

# The default drive and the scan's pace, in the same words everywhere.
for where in README manual help; do
    case $where in
    README) text=$(tr -s ' \n' ' ' <<<"$readme") ;;
    manual) text=$page ;;
    help) text=$help ;;
    esac
    grep -q "holds the orb program\|holds the \`orb\` program" <<<"$text" ||
        fail "$where does not say the default drive is the one that holds the orb program"
    grep -q "not the working directory\|not the drive of the working directory" <<<"$text" ||
        fail "$where does not say that the working directory does not choose the drive"
    grep -q "a file or directory to show the drive that holds it" <<<"$text" ||
        fail "$where does not say that a path shows the drive that holds it"
    grep -q "10 s\(econds\)\? with a mouse" <<<"$text" || fail "$where does not give a scan's 10 s"
    grep -q "8\.3 s\(econds\)\? without" <<<"$text" || fail "$where does not give a scan's 8.3 s"
done

finish "README, manual and --help agree"

#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the binary, the man page, the desktop entry and the
# icon, each checked by the tool that reads it.
# Usage: install.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
build=$(cd "$(dirname "$1")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || fail "cmake --install: $(cat "$prefix.log")"
rm -f "$prefix.log"

bin=$prefix/bin/orb
man=$prefix/share/man/man1/orb.1
desktop=$prefix/share/applications/orb.desktop
icon=$prefix/share/icons/hicolor/48x48/apps/orb.png

[ -x "$bin" ] || fail "no executable $bin"
[ "$("$bin" --version 2>&1)" = "$("$1" --version)" ] || fail "installed binary: $("$bin" --version 2>&1)"

[ -s "$man" ] || fail "no man page $man"
warnings=$(groff -man -Tutf8 -ww -z "$man" 2>&1)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(groff -man -Tutf8 "$man" 2>/dev/null | sed 's/.\x08//g')
for section in NAME SYNOPSIS OPTIONS KEYS MOUSE LINUX "EXIT STATUS" FILES; do
    grep -q "^$section" <<<"$page" || fail "man page has no $section section"
done
# Every option of --help is in the man page.
for option in $("$1" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$page" || fail "man page does not mention $option"
done

[ -s "$desktop" ] || fail "no desktop entry $desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
grep -qx 'Icon=orb' "$desktop" || fail "desktop entry names no icon orb"

[ "$(head -c 8 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    fail "no PNG icon $icon"
# 48 x 48, as the folder says: width and height are the first fields of the IHDR chunk.
[ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 0 48 0 0 0 48" ] ||
    fail "icon is not 48x48"

finish "all install checks passed"

#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the binary, the man page, the desktop entry, the
# icon, the documents, the software-centre metadata and the shell completion, each checked by
# the tool that reads it.
# Usage: install.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
build=$(cd "$(dirname "$1")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || fail "cmake --install: $(cat "$prefix.log")"
rm -f "$prefix.log"

bin=$prefix/bin/orb
man=$prefix/share/man/man1/orb.1.gz
desktop=$prefix/share/applications/orb.desktop
icon=$prefix/share/icons/hicolor/48x48/apps/orb.png

[ -x "$bin" ] || fail "no executable $bin"
[ "$("$bin" --version 2>&1)" = "$("$1" --version)" ] || fail "installed binary: $("$bin" --version 2>&1)"

[ -s "$man" ] || fail "no man page $man"
warnings=$(zcat "$man" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(zcat "$man" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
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

# Transparent around the pie, opaque inside it (the black of its hatch included).
alpha=$(python3 - "$icon" "$2/tests/e2e" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from fake_terminal import read_png
rows = read_png(sys.argv[1])
print(" ".join(str(rows[y][x][3]) if len(rows[y][x]) == 4 else "opaque"
               for x, y in [(0, 0), (47, 47), (0, 24), (24, 24), (30, 14)]))
PY
)
[ "$alpha" = "0 0 0 255 255" ] || fail "icon alpha at the corners, the edge, the centre, the hatch: $alpha"

doc=$prefix/share/doc/orb
for file in README.md json.md json.schema.json machine.md HERSHEY-NOTICE copyright changelog.gz; do
    [ -s "$doc/$file" ] || fail "no $doc/$file"
done
grep -q 'share/doc/orb/json\.md' <<<"$page" || fail "the man page does not say where json.md is"
zcat "$doc/changelog.gz" | head -1 | grep -qF "orb ($("$1" --version | cut -d' ' -f2))" ||
    fail "the change log does not begin with this version"

metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null)
if [ ! -s "$metainfo" ]; then
    fail "no metainfo under $prefix/share/metainfo"
elif command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -s "$prefix/share/applications/$launchable" ] || fail "metainfo launches '$launchable'"
    grep -qF "<release version=\"$("$1" --version | cut -d' ' -f2)\"" "$metainfo" ||
        fail "metainfo names no release of this version"
else
    fail "appstreamcli is not installed (scripts/test installs it)"
fi

# The completion lies where each shell looks for it under a prefix other than /usr.
[ -s "$prefix/share/bash-completion/completions/orb" ] || fail "no bash completion"
[ -s "$prefix/share/zsh/site-functions/_orb" ] || fail "no zsh completion"

finish "all install checks passed"

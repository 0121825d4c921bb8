#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the binary, the man page, the desktop entry, the
# icons, the documents and their links, the software-centre metadata and the shell completion,
# each checked by the tool that reads it.
# Usage: install.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
skip_without groff desktop-file-validate appstreamcli python3 rsvg-convert compare
build=$(cd "$(dirname "$1")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || fail "cmake --install: $(cat "$prefix.log")"
rm -f "$prefix.log"

bin=$prefix/bin/orb
man=$prefix/share/man/man1/orb.1.gz
desktop=$prefix/share/applications/io.github.orb_dashboard.orb.desktop
icons=$prefix/share/icons/hicolor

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

# The icon at every size its folder names: width and height are the first fields of the IHDR
# chunk. Transparent around the pie, opaque inside it (the black of its hatch included), at the
# same places of each size: the corners, the middle of the left edge, the centre, the hatch.
for size in 48 128 256; do
    icon=$icons/${size}x$size/apps/orb.png
    is_png "$icon" || { fail "no PNG icon $icon"; continue; }
    [ "$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "$size $size" ] ||
        fail "icon $icon is not ${size}x$size"
    alpha=$(python3 - "$icon" "$2/tests/e2e" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from fake_terminal import read_png
rows = read_png(sys.argv[1])
at = lambda x, y: rows[y * len(rows) // 48][x * len(rows) // 48]
print(" ".join(str(at(x, y)[3]) for x, y in [(0, 0), (47, 47), (0, 24), (24, 24), (30, 14)]))
PY
)
    [ "$alpha" = "0 0 0 255 255" ] ||
        fail "icon $size: alpha at the corners, the edge, the centre, the hatch: $alpha"
done
# The scalable icon, drawn by the library the desktops draw icons with, is the picture of the
# 256-pixel PNG: the same shapes, colours and transparency, up to the smoothing of the edges.
svg=$icons/scalable/apps/orb.svg
if rsvg-convert -w 256 -h 256 -o "$prefix/svg.png" "$svg" 2>"$prefix/rsvg.err"; then
    error=$(compare -metric RMSE "$prefix/svg.png" "$icons/256x256/apps/orb.png" null: 2>&1 |
        sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    awk -v e="${error:-1}" 'BEGIN { exit !(e < 0.02) }' ||
        fail "the SVG icon drawn differs from the 256-pixel one (RMSE ${error:-?})"
    rm -f "$prefix/svg.png"
else
    fail "the SVG icon $svg cannot be drawn: $(head -c 300 "$prefix/rsvg.err")"
fi

doc=$prefix/share/doc/orb
for file in README.md behaviour.md json.md json.schema.json machine.md screenshot.png \
    HERSHEY-NOTICE copyright changelog.gz; do
    [ -s "$doc/$file" ] || fail "no $doc/$file"
done
# Every link of the installed documents to a file of their own leads to an installed file.
links=0
for md in "$doc"/*.md; do
    while IFS= read -r target; do
        links=$((links + 1))
        [ -e "$doc/${target%%#*}" ] || fail "${md##*/} links $target, which is not installed"
    done < <(grep -o '](\([^)]*\))' "$md" | sed 's/^](//; s/)$//' | grep -Ev '^([a-z]+:|#)')
done
[ "$links" -ge 4 ] || fail "the installed documents link only $links files"
grep -q 'MIT' "$doc/copyright" && grep -q '^License: Expat' "$doc/copyright" ||
    fail "the copyright file does not give the MIT licence"
grep -q 'share/doc/orb/json\.md' <<<"$page" || fail "the man page does not say where json.md is"
zcat "$doc/changelog.gz" | head -1 | grep -qF "orb ($("$1" --version | cut -d' ' -f2))" ||
    fail "the change log does not begin with this version"

metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null)
if [ ! -s "$metainfo" ]; then
    fail "no metainfo under $prefix/share/metainfo"
else
    # With and without the network: nothing in it is fetched, and nothing is even a warning.
    for net in --no-net ""; do
        out=$(appstreamcli validate $net "$metainfo" 2>&1) || fail "appstreamcli validate $net: $out"
        ! grep -Eq '^[EW]: ' <<<"$out" || fail "appstreamcli validate $net: $out"
    done
    grep -qx '  <project_license>MIT</project_license>' "$metainfo" || fail "metainfo: not MIT"
    [ "${metainfo##*/}" = io.github.orb_dashboard.orb.metainfo.xml ] || fail "metainfo: ${metainfo##*/}"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -s "$prefix/share/applications/$launchable" ] || fail "metainfo launches '$launchable'"
    grep -qF "<release version=\"$("$1" --version | cut -d' ' -f2)\"" "$metainfo" ||
        fail "metainfo names no release of this version"
fi

# The completion lies where each shell looks for it under a prefix other than /usr.
[ -s "$prefix/share/bash-completion/completions/orb" ] || fail "no bash completion"
[ -s "$prefix/share/zsh/site-functions/_orb" ] || fail "no zsh completion"

finish "all install checks passed"

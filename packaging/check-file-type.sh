#!/usr/bin/env bash
# check-file-type.sh BUILD_DIR SOURCE_DIR
# Installs the build into an empty folder, builds a MIME database there from the system's
# types and the installed clsf type, and asks the desktop's own lookup (gio) what each file
# is: every clsf of the examples and of the real corpus, and a .cls beginning with each kind
# of clsf statement, is text/x-clsf; a LaTeX class stays text/x-tex.
# Exit 77 (skipped) without gio, update-mime-database or the system's type list.
set -euo pipefail
build=$1
source=$2

system_types=/usr/share/mime/packages/freedesktop.org.xml
if ! command -v gio >/dev/null || ! command -v update-mime-database >/dev/null ||
    [ ! -f "$system_types" ]; then
    echo "gio, update-mime-database or $system_types missing: skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
data="$work/data"
mkdir -p "$data/mime/packages" "$work/home"
cp "$system_types" "$work/root/usr/share/mime/packages/"* "$data/mime/packages/"
XDG_DATA_HOME="$work/home" update-mime-database "$data/mime" 2>/dev/null

failures=0
expect() {  # expect TYPE FILE
    local got
    got=$(XDG_DATA_DIRS="$data" XDG_DATA_HOME="$work/home" \
        gio info -a standard::content-type "$2" | sed -n 's/^ *standard::content-type: //p')
    if [ "$got" != "$1" ]; then
        echo "FAIL: $2 is $got, not $1"
        failures=$((failures + 1))
    fi
}

files="$work/files"
mkdir -p "$files"
n=0
# The first line of a clsf: a statement, an ignored line or a comment of the CAM system.
for first in 'TOOL PATH/PROFILE,TOOL1' 'FROM/0.0,0.0,100.0' '$$ centerline data' \
    'TLDATA/MILL,10.0' 'MSYS/0.0,0.0,0.0' 'USRSEQ/2,123,800' 'RAPID' 'GOTO/1.0,2.0,3.0' \
    'CIRCLE/0,0,0,0,0,1,5' 'FEDRAT/MMPM,500' 'CUTCOM/LEFT,1' 'PAINT/COLOR,1' 'NURBS/' \
    'CYCLE/DRILL,5' 'END-OF-PATH' $'\xef\xbb\xbfFROM/0.0,0.0,100.0'; do
    n=$((n + 1))
    printf '%s\r\nGOTO/1.0,2.0,3.0\r\n' "$first" >"$files/part$n.cls"
    expect text/x-clsf "$files/part$n.cls"
done
printf 'RAPID\nGOTO/1.0,2.0,3.0\n' >"$files/part.clsf"
expect text/x-clsf "$files/part.clsf"
# LaTeX classes, as TeX distributions ship them.
printf '\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesClass{memo}\n' >"$files/memo.cls"
printf '\\ProvidesClass{letter2}[2024/01/01]\n' >"$files/letter2.cls"
printf '%%%% report2.cls: a report class\n\\NeedsTeXFormat{LaTeX2e}\n' >"$files/report2.cls"
for class in memo letter2 report2; do
    expect text/x-tex "$files/$class.cls"
done

expect text/x-clsf "$source/examples/example.cls"
corpus=${PELLOWRIN_CORPUS:-$source/../shared/corpus/real}
if [ -d "$corpus" ]; then
    found=0
    for clsf in "$corpus"/*.cls "$corpus"/*.clsf; do
        [ -f "$clsf" ] || continue
        found=$((found + 1))
        expect text/x-clsf "$clsf"
    done
    echo "real corpus: $found files"
else
    echo "no real corpus at $corpus: its files not checked"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures files of the wrong type"
    exit 1
fi
echo "all files of their type"

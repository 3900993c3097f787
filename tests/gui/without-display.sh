#!/usr/bin/env bash
# without-display.sh PROGRAM VERSION
# The window program where there is no display (over ssh, in a script): --help and --version
# answer as usual; anything else says in Japanese that a display is needed and ends with
# status 1, without the toolkit's trap. In the C locale and in Japanese.
set -uo pipefail
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'FROM/0.0,0.0,100.0\n' >"$work/part.cls"

no_display="pellowrin: ウィンドウを開くディスプレイが有りません（DISPLAY も WAYLAND_DISPLAY も使えません）。
ディスプレイの無いところでは pellowrin-convert で変換してください。"
failures=0
check() {  # check NAME STATUS STDOUT-PATTERN STDERR -- COMMAND...
    local name=$1 status=$2 out=$3 err=$4
    shift 5
    "$@" >"$work/out" 2>"$work/err"
    local got=$? bad=0
    [ "$got" -eq "$status" ] || bad=1
    if [ -n "$out" ]; then
        grep -qx -- "$out" "$work/out" || bad=1
    elif [ -s "$work/out" ]; then
        bad=1
    fi
    [ "$(cat "$work/err")" = "$err" ] || bad=1
    if [ "$bad" -ne 0 ]; then
        echo "FAIL: $name: status $got"
        sed 's/^/  stdout: /' "$work/out"
        sed 's/^/  stderr: /' "$work/err"
        failures=$((failures + 1))
    fi
}
for locale in C ja_JP.UTF-8; do
    run=(env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL="$locale" LANG="$locale" "$program")
    check "$locale --help" 0 '使い方: pellowrin \[CLSF\]' "" -- "${run[@]}" --help
    check "$locale -h with a file" 0 '  -h, --help     この説明を表示します' "" -- "${run[@]}" "$work/part.cls" -h
    check "$locale --version" 0 "pellowrin (Pellowrin) $version" "" -- "${run[@]}" --version
    check "$locale -V" 0 "pellowrin (Pellowrin) $version" "" -- "${run[@]}" -V
    check "$locale no arguments" 1 "" "$no_display" -- "${run[@]}"
    check "$locale a clsf" 1 "" "$no_display" -- "${run[@]}" "$work/part.cls"
    check "$locale an unknown option" 1 "" "$no_display" -- "${run[@]}" --frobnicate
    check "$locale a display that is not there" 1 "" "$no_display" -- \
        env DISPLAY=:64999 LC_ALL="$locale" "$program" "$work/part.cls"
    check "$locale --display that is not there" 1 "" "$no_display" -- \
        "${run[@]}" --display=:64999
done
if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"

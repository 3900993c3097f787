#!/usr/bin/env bash
# Generates the locales that the tests run in (Debian's "locales" package must be installed):
# ja_JP.UTF-8, the locale of a Japanese workshop's computer, and de_DE.UTF-8, one with a decimal
# comma. Other locales may be named as arguments. Locales that exist already are left alone.
# As root it calls localedef directly, otherwise through sudo.
set -euo pipefail

if [ "$#" -eq 0 ]; then
    set -- ja_JP.UTF-8 de_DE.UTF-8
fi
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi

# locale -a spells "ja_JP.UTF-8" as "ja_JP.utf8".
have() {
    local wanted
    wanted=$(printf '%s' "$1" | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')
    locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx -- "$wanted"
}

for name in "$@"; do
    if have "$name"; then
        continue
    fi
    source=${name%%.*}
    charmap=${name#*.}
    [ "$charmap" = "$name" ] && charmap=UTF-8
    echo "generating locale $name"
    # localedef exits 1 on warnings alone; the check below says whether the locale is there.
    "${as_root[@]}" localedef -i "$source" -c -f "$charmap" -A /usr/share/locale/locale.alias \
        "$name" || true
    if ! have "$name"; then
        echo "make-locales: could not generate $name" >&2
        exit 1
    fi
done

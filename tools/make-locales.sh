#!/usr/bin/env bash
# Generates the locales that the tests run in (Debian's locales package, localedef): the
# window and the Windows programs under wine are tested in a Japanese one too. The one place
# where locales are made; call it after tools/install-packages.sh.
# Usage: tools/make-locales.sh [LOCALE ...]   (default: ja_JP.UTF-8)
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi

[ $# -gt 0 ] || set -- ja_JP.UTF-8

if ! command -v localedef >/dev/null || [ ! -d /usr/share/i18n/locales ]; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends locales
fi

for wanted in "$@"; do
    name=${wanted%%.*}
    charset=${wanted#*.}
    # locale -a lists ja_JP.UTF-8 as ja_JP.utf8.
    normal="$name.$(echo "$charset" | tr 'A-Z' 'a-z' | tr -d -)"
    if locale -a 2>/dev/null | grep -qxF "$normal"; then
        continue
    fi
    echo "making locale $wanted"
    # -c: warnings about the locale source do not stop it; whether it was made is checked below.
    "${as_root[@]}" localedef -i "$name" -c -f "$charset" -A /usr/share/locale/locale.alias \
        "$wanted" || true
    if ! locale -a 2>/dev/null | grep -qxF "$normal"; then
        echo "tools/make-locales.sh: could not make the locale $wanted" >&2
        exit 1
    fi
done

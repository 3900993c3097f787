#!/bin/sh
# Runs a Windows program of the window (the window tests, the screenshot driver) under wine in a
# display of its own (xvfb-run), with a wine prefix of its own beside the program, made on first
# use: the template's face "MS UI Gothic" is mapped to the IPA P Gothic face, and wine draws the
# window frames itself, as there is no window manager. The program runs in the caller's locale
# (LC_ALL), else in the Japanese one when it exists. Arguments: the program, then its arguments. Set XVFB_SCREEN for the screen, and
# SCREENSHOT to a PNG file to take the screen, trimmed to the window, SCREENSHOT_AFTER seconds
# after the start (default 4).
set -eu
exe=$1
shift
folder=$(cd "$(dirname "$exe")" && pwd)
export WINEPREFIX=${PELLOWRIN_WINDOW_PREFIX:-$folder/wine-window}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${LC_ALL:-}" ] && locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    export LC_ALL=ja_JP.UTF-8
fi

exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1024x768x24} -nolisten tcp" sh -c '
    exe=$1
    shift
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wine reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "MS UI Gothic" \
            /d IPAPGothic /f >/dev/null 2>&1
        wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
        # The caption buttons are drawn with the Marlett face that fonts-wine ships.
        if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
            cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
        fi
        # A crash is reported on standard error, not in a dialog that nobody closes.
        wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 \
            /f >/dev/null 2>&1
    fi
    status=0
    if [ -n "${SCREENSHOT:-}" ]; then
        wine "$exe" "$@" &
        sleep "${SCREENSHOT_AFTER:-4}"
        import -window root png:- | convert png:- -trim +repage "$SCREENSHOT"
        wait $! || status=$?
    else
        wine "$exe" "$@" || status=$?
    fi
    # The server of the prefix ends on its own once the program is gone; the display outlives it.
    wineserver -w
    exit $status
' sh "$exe" "$@"

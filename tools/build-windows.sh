#!/usr/bin/env bash
# The Windows programs, built on Debian with the mingw-w64 cross compiler and tested under wine:
#   1. installs what it needs (the compiler, GoogleTest's sources, wine, zip, a Japanese locale),
#   2. builds pellowrin-convert.exe, the window pellowrin.exe (where its back end is in the tree)
#      and the tests into build-windows/ (or $BUILD_DIR), statically linked,
#   3. runs the tests under wine, once in an English and once in a Japanese locale
#      (code page 932), with a wine prefix of its own inside the build folder,
#   4. converts the example as 加工/部品.cls in both locales and compares the bytes with the
#      Linux build's, and checks that a console shows the Japanese texts readable,
#   5. packs Pellowrin-<version>-win64.zip into the build folder.
# Further arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

build_dir=${BUILD_DIR:-build-windows}
jobs=$(nproc 2>/dev/null || echo 2)

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi

# 1. Packages, only when something is missing (an apt-get run costs time even then).
packages=(
    cmake                            # the build
    g++-mingw-w64-x86-64-posix       # the cross compiler (posix threads)
    binutils-mingw-w64-x86-64        # objdump, to check the DLLs the programs need
    googletest                       # GoogleTest's sources, built with the cross compiler
    wine wine64                      # runs the tests
    zip                              # the package
    locales                          # the Japanese locale of the second test run
    xvfb xauth                       # the window test: a display for wine
    fonts-wine fonts-ipafont-gothic  # the window test: wine's caption face, the dialog's face
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
fi
tools/make-locales.sh ja_JP.UTF-8

# The locales of the two test runs. Under plain C wine cannot store any non-ASCII file name on
# the Linux side, so the English run uses C.UTF-8 (Windows code page 1252, names in UTF-8).
english=C.UTF-8
japanese=ja_JP.UTF-8

mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
export WINEPREFIX="$build_dir/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install Mono or Gecko

# 2. The prefix is made while the programs are built; the tests are listed only when ctest runs.
wineboot_pid=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    LANG=$english LC_ALL=$english wineboot --init >"$build_dir/wineboot.log" 2>&1 &
    wineboot_pid=$!
fi

cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DPELLOWRIN_TESTS=ON "$@"
cmake --build "$build_dir" -j"$jobs"

if [ -n "$wineboot_pid" ]; then
    wait "$wineboot_pid" || { cat "$build_dir/wineboot.log"; exit 1; }
fi
wineserver -w

# Nothing but Windows' own DLLs.
programs=("$build_dir/pellowrin-convert.exe")
[ -f "$build_dir/pellowrin.exe" ] && programs+=("$build_dir/pellowrin.exe")
for program in "${programs[@]}"; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' |
        grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|advapi32|ole32|oleaut32|uxtheme|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' || true)
    if [ -n "$foreign" ]; then
        echo "tools/build-windows.sh: $(basename "$program") needs DLLs beside it: $foreign" >&2
        exit 1
    fi
done

# 3. The tests in both locales.
for locale in "$english" "$japanese"; do
    echo "== Windows tests under wine, $locale"
    LANG=$locale LC_ALL=$locale ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" \
        ${CTEST_ARGS:-}
    wineserver -w
done

# 4. The same NC bytes as the Linux build, from a Japanese folder and file name.
linux_convert=${LINUX_CONVERT:-}
if [ -z "$linux_convert" ]; then
    cmake -S . -B "$build_dir/linux" -DPELLOWRIN_GUI=OFF -DPELLOWRIN_TESTS=OFF >/dev/null
    cmake --build "$build_dir/linux" -j"$jobs" --target pellowrin-convert >/dev/null
    linux_convert="$build_dir/linux/pellowrin-convert"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux/加工/_ncf" "$work/windows/加工/_ncf"
cp examples/example.cls "$work/linux/加工/部品.cls"
cp examples/example.cls "$work/windows/加工/部品.cls"
(cd "$work/linux" && "$linux_convert" '加工/部品.cls' >/dev/null)
for locale in "$english" "$japanese"; do
    rm -f "$work/windows/加工/_ncf/部品.ncf"
    (cd "$work/windows" && LANG=$locale LC_ALL=$locale \
        wine "$build_dir/pellowrin-convert.exe" '加工\部品.cls' >/dev/null)
    if ! cmp "$work/linux/加工/_ncf/部品.ncf" "$work/windows/加工/_ncf/部品.ncf"; then
        echo "tools/build-windows.sh: 部品.ncf differs from the Linux build's ($locale)" >&2
        exit 1
    fi
    echo "== 加工\\部品.cls converted to the Linux build's bytes under wine, $locale"
done
wineserver -w

# A console (wine gives one on a terminal, here the pseudo-terminal of script) shows the
# Japanese texts readable in either code page; raw UTF-8 bytes would come out garbled.
for locale in "$english" "$japanese"; do
    shown=$(LANG=$locale LC_ALL=$locale timeout 120 script -qec \
        "wine '$build_dir/pellowrin-convert.exe' --help" /dev/null </dev/null |
        sed 's/\x1b\[[0-9;?]*[A-Za-z]//g')
    if ! grep -q '使い方: pellowrin-convert' <<<"$shown"; then
        echo "tools/build-windows.sh: the console shows the help unreadable ($locale):" >&2
        echo "$shown" >&2
        exit 1
    fi
    echo "== Japanese text readable in a console under wine, $locale"
done
wineserver -w

# 5. The package: the programs, the guide and the read-me, in a folder of the same name.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
name="Pellowrin-$version-win64"
mkdir -p "$work/$name"
cp "${programs[@]}" "$work/$name/"
cp docs/guide.html "$work/$name/"
# Windows' editors read a UTF-8 text with Japanese in it reliably with a byte-order mark and
# CR LF line ends.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' docs/windows-readme.txt; } >"$work/$name/README.txt"
rm -f "$build_dir/$name.zip"
(cd "$work" && zip -q -r -X "$build_dir/$name.zip" "$name")
echo "== $build_dir/$name.zip"
zip -sf "$build_dir/$name.zip"

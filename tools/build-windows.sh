#!/usr/bin/env bash
# The Windows programs, built on Debian with the mingw-w64 cross compiler and tested under wine:
#   1. installs what it needs (the compiler, GoogleTest's sources, wine, zip, a Japanese locale),
#   2. builds pellowrin-convert.exe, the window pellowrin.exe (where its back end is in the tree)
#      and the tests into build-windows/ (or $BUILD_DIR), statically linked,
#   3. runs the tests under wine, once in an English and once in a Japanese locale
#      (code page 932), with a wine prefix of its own inside the build folder,
#   4. converts the example as 加工/部品.cls in both locales and compares the bytes with the
#      Linux build's, and checks that a console shows the Japanese texts readable,
#   5. packs Pellowrin-<version>-win64.zip into the build folder: the stripped programs, the
#      guide, the read-me and the licences, after checking that the third-party notice names
#      every runtime library that the linker took,
#   6. builds the installer Pellowrin-<version>-x64.msi with wixl and tests it under wine in a
#      prefix of its own: install, an upgrade over an older version, uninstall.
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
    wixl msitools                    # the installer, and reading its tables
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

# On a fresh machine under the load of the build, wineboot now and then fails half-way ("could not
# load kernel32.dll"): a prefix that failed is made again from nothing, once.
remake_prefix() {
    cat "$build_dir/wineboot.log"
    echo "tools/build-windows.sh: wineboot failed in $WINEPREFIX; the prefix is made again" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot --init >"$build_dir/wineboot.log" 2>&1 || { cat "$build_dir/wineboot.log"; exit 1; }
}
if [ -n "$wineboot_pid" ] && ! wait "$wineboot_pid"; then
    LANG=$english LC_ALL=$english remake_prefix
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
    # Under load wine now and then fails to start a test process at all (the test "fails" in
    # 0.01 s with no output); a test that fails twice fails the run.
    LANG=$locale LC_ALL=$locale ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" \
        --repeat until-pass:2 ${CTEST_ARGS:-}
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

# 5. The package: the stripped programs, the guide, the read-me and the licences, in a folder
# of the same name.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")

# What the programs link statically, from the linker's maps: every library that is neither ours
# nor the import library of a Windows DLL they load must be named in the third-party notice.
notice=packaging/windows/THIRD-PARTY-NOTICES.txt
for program in "${programs[@]}"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' |
        tr 'A-Z' 'a-z' | sed 's/\.dll$//')
    for library in $(grep -oE '^[^ (]+\.a\(' "$program.map" | sed 's/($//' | xargs -n1 basename |
        sort -u); do
        name=${library#lib}
        name=${name%.a}
        case $library in
            libpellowrin_*.a | objects.a) continue ;;
            libstdc++.a | libgcc.a | libgcc_eh.a) heading=$name ;;
            libpthread.a) heading=winpthreads ;;
            libmingw32.a | libmingwex.a | libmsvcrt.a) heading=$name ;;
            *)
                if grep -qx "$name" <<<"$dlls"; then continue; fi
                heading=$name
                ;;
        esac
        if ! grep -qF "$heading" "$notice"; then
            echo "tools/build-windows.sh: $(basename "$program") links $library, which $notice does not name" >&2
            exit 1
        fi
    done
done
echo "== $notice names every runtime library linked into the programs"

name="Pellowrin-$version-win64"
stage="$work/$name"
mkdir -p "$stage"
for program in "${programs[@]}"; do
    x86_64-w64-mingw32-strip -o "$stage/$(basename "$program")" "$program"
    if x86_64-w64-mingw32-objdump -h "$stage/$(basename "$program")" | grep -q '\.debug'; then
        echo "tools/build-windows.sh: $(basename "$program") is not stripped" >&2
        exit 1
    fi
done
cp docs/guide.html "$stage/"
# Windows' editors read a UTF-8 text with Japanese in it reliably with a byte-order mark and
# CR LF line ends.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' docs/windows-readme.txt; } >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
sed 's/$/\r/' "$notice" >"$stage/THIRD-PARTY-NOTICES.txt"
rm -f "$build_dir/$name.zip"
(cd "$work" && zip -q -r -X "$build_dir/$name.zip" "$name")
echo "== $build_dir/$name.zip"
zip -sf "$build_dir/$name.zip"

# 6. The installer. Windows Installer compares only three fields of a version (255.255.65535),
# so the fourth of the project's version goes into the third: 1.2.3.4 is 1.2.3004.
IFS=. read -r v_major v_minor v_patch v_tweak <<<"$version"
v_tweak=${v_tweak:-0}
if [ "$v_major" -gt 255 ] || [ "$v_minor" -gt 255 ] || [ "$v_patch" -gt 64 ] ||
    [ "$v_tweak" -gt 999 ]; then
    echo "tools/build-windows.sh: version $version does not fit the installer's version" >&2
    exit 1
fi
msi_version="$v_major.$v_minor.$((v_patch * 1000 + v_tweak))"
msi="$build_dir/Pellowrin-$version-x64.msi"
cp resources/pellowrin.ico "$stage/"
# wixl takes the files relative to the folder it runs in.
(cd "$stage" && wixl -a x64 -D Version="$version" -D MsiVersion="$msi_version" \
    -o "$msi" "$source_dir/packaging/windows/pellowrin.wxs")
# An older version to upgrade from: the same files under a lower version.
older_version="$v_major.$v_minor.$((v_patch * 1000 + v_tweak - 1))"
if [ "$((v_patch * 1000 + v_tweak))" -eq 0 ]; then
    older_version="$v_major.$((v_minor > 0 ? v_minor - 1 : 0)).0"
fi
older_msi="$work/Pellowrin-older-x64.msi"
(cd "$stage" && wixl -a x64 -D Version="$older_version" -D MsiVersion="$older_version" \
    -o "$older_msi" "$source_dir/packaging/windows/pellowrin.wxs")
rm "$stage/pellowrin.ico"
echo "== $msi (installer version $msi_version)"

# Under wine, in a prefix of its own that starts empty; winemenubuilder would write menu entries
# into the home folder.
msi_prefix="$build_dir/wine-prefix-msi"
rm -rf "$msi_prefix"
(
    export WINEPREFIX=$msi_prefix
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export LANG=$japanese LC_ALL=$japanese
    fail() {
        echo "tools/build-windows.sh: installer: $*" >&2
        exit 1
    }
    wineboot --init >"$build_dir/wineboot.log" 2>&1 || remake_prefix
    wineserver -w
    installed="$WINEPREFIX/drive_c/Program Files/Pellowrin"
    classes='HKLM\Software\Classes'
    # The key and value names of wine's answers are in the code page of the locale (932): read
    # byte by byte.
    value() {  # key [value name]: the value's data
        local query
        if [ $# -gt 1 ]; then query=(/v "$2"); else query=(/ve); fi
        wine reg query "$1" "${query[@]}" 2>/dev/null | tr -d '\r' |
            LC_ALL=C sed -n 's/^    [^ ].*    REG_[A-Z_]*    //p'
    }
    products() {  # the versions of the installed products named Pellowrin, one a line
        wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
            tr -d '\r' | LC_ALL=C awk '
                /^HKEY_/ { if (name == "Pellowrin") print version; name = ""; version = "" }
                $1 == "DisplayName" { name = $3 }
                $1 == "DisplayVersion" { version = $3 }
                END { if (name == "Pellowrin") print version }'
    }
    shortcuts() { find "$WINEPREFIX/drive_c" -name 'Pellowrin.lnk' | wc -l; }

    wine msiexec /i "$older_msi" /qn || fail "the older version does not install"
    [ "$(products)" = "$older_version" ] || fail "the older version is not installed: $(products)"
    wine msiexec /i "$msi" /qn || fail "$msi does not install over the older version"
    [ "$(products)" = "$msi_version" ] ||
        fail "after the upgrade the installed versions are: $(products | tr '\n' ' ')"

    expected="LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt guide.html pellowrin-convert.exe pellowrin.exe"
    [ "$(cd "$installed" && ls | sort | tr '\n' ' ')" = "$expected " ] ||
        fail "the install folder holds: $(ls "$installed" | tr '\n' ' ')"
    for file in $expected; do
        cmp -s "$installed/$file" "$stage/$file" || fail "$file differs from the package's"
    done
    [ "$(shortcuts)" -eq 1 ] || fail "no Start menu shortcut"
    # The shortcut is in the all-users Start menu on Windows (a per-machine package puts
    # ProgramMenuFolder there); wine's msiexec puts it into the user's.
    msiinfo export "$msi" Property | tr -d '\r' | grep -qx 'ALLUSERS	1' || fail "not per machine"
    msiinfo export "$msi" Shortcut | tr -d '\r' | grep -q '^StartMenu	ProgramMenuFolder	Pellowrin	' ||
        fail "no shortcut Pellowrin in the Start menu's folder"

    exe='C:\Program Files\Pellowrin\pellowrin.exe'
    [ "$(value "$classes\\Pellowrin.clsf\\DefaultIcon")" = "\"$exe\",0" ] || fail "no icon of the file type"
    [ "$(value "$classes\\Pellowrin.clsf\\shell\\open\\command")" = "\"$exe\" \"%1\"" ] ||
        fail "no open verb"
    [ "$(value "$classes\\Pellowrin.clsf\\shell\\edit\\command")" = '"C:\windows\system32\notepad.exe" "%1"' ] ||
        fail "no edit verb in Notepad"
    [ "$(value "$classes\\.clsf")" = Pellowrin.clsf ] || fail ".clsf is not Pellowrin's"
    wine reg query "$classes\\.clsf\\OpenWithProgids" /v Pellowrin.clsf >/dev/null 2>&1 ||
        fail ".clsf does not offer Pellowrin"
    wine reg query "$classes\\.cls\\OpenWithProgids" /v Pellowrin.clsf >/dev/null 2>&1 ||
        fail ".cls does not offer Pellowrin"
    [ "$(value "$classes\\.cls")" != Pellowrin.clsf ] || fail ".cls was taken"

    shown=$(cd "$installed" && wine ./pellowrin-convert.exe --version | tr -d '\r')
    [ "$shown" = "pellowrin-convert (Pellowrin) $version" ] || fail "the installed program says: $shown"
    echo "== the installer installs and upgrades under wine"

    wine msiexec /x "$msi" /qn || fail "the uninstall fails"
    [ ! -e "$installed" ] || fail "the uninstall leaves: $(ls -A "$installed" | tr '\n' ' ')"
    [ "$(shortcuts)" -eq 0 ] || fail "the uninstall leaves the shortcut"
    [ -z "$(products)" ] || fail "the uninstall leaves the product registered"
    for key in Pellowrin.clsf .clsf .cls 'Applications\pellowrin.exe'; do
        if wine reg query "$classes\\$key" >/dev/null 2>&1; then
            fail "the uninstall leaves $classes\\$key"
        fi
    done
    echo "== the uninstall leaves nothing under wine"
    wineserver -w
)
echo "== $msi"

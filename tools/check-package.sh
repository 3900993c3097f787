#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) and checks it: its files against
# packaging/installed-files.txt, dependencies found from the linked libraries, lintian without
# errors. With --install (CI, on a machine of its own) it also installs the package with
# apt-get, converts two files with the installed program, reads its manual page and removes it.
# Build folder: $BUILD_DIR, default "build-package".
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-package}
# A plain configure, as if GoogleTest were missing: the programs build, the tests are off.
configure=$(cmake -S . -B "$build_dir" -DCMAKE_INSTALL_PREFIX=/usr -DPELLOWRIN_TESTS=AUTO \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
case "$configure" in
    *"The tests are off"*) ;;
    *) echo "check-package: configure without GoogleTest does not say the tests are off" >&2; exit 1 ;;
esac
cmake --build "$build_dir" -j"$(nproc 2>/dev/null || echo 2)"
rm -f "$build_dir"/pellowrin_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/pellowrin_*.deb)
echo "built $deb"

fail() {
    echo "check-package: $*" >&2
    exit 1
}

# The package holds exactly the files of the list (with the window), under /usr.
expected=$(sed -e '/^#/d' -e '/^$/d' -e 's/^window: //' -e 's|^|./usr/|' \
    packaging/installed-files.txt | sort)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$expected" != "$actual" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the package's files differ from packaging/installed-files.txt"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libwxgtk3.2; do
    case "$depends" in
        *"$library"*) ;;
        *) fail "Depends lacks $library: $depends" ;;
    esac
done

# lintian refuses to run as root without this.
lintian --allow-root --fail-on error "$deb"
echo "lintian: no errors"

if [ "${1:-}" != "--install" ]; then
    exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get install -y "./$deb"
trap '"${as_root[@]}" apt-get remove -y pellowrin >/dev/null' EXIT

[ "$(pellowrin-convert --version)" = "pellowrin-convert (Pellowrin) $(dpkg-deb -f "$deb" Version)" ] ||
    fail "pellowrin-convert --version"
man -w pellowrin-convert >/dev/null || fail "man pellowrin-convert finds no page"
MANWIDTH=80 man pellowrin-convert | grep -q USRSEQ/ || fail "the manual page does not show"
# In a Japanese locale man shows the Japanese page (where the locale is made).
if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    case "$(LC_ALL=ja_JP.UTF-8 man -w pellowrin-convert)" in
        */ja/man1/pellowrin-convert.1.gz) ;;
        *) fail "man finds no Japanese page in ja_JP.UTF-8" ;;
    esac
    LC_ALL=ja_JP.UTF-8 MANWIDTH=80 man pellowrin-convert | grep -q 終了ステータス ||
        fail "the Japanese manual page does not show"
fi

work=$(mktemp -d)
cp examples/example.cls "$work/a.cls"
cp examples/example.cls "$work/b.cls"
(cd "$work" && pellowrin-convert --mkdir --json a.cls b.cls >out.json)
[ "$(wc -l <"$work/out.json")" -eq 2 ] || fail "not one JSON line per file: $(cat "$work/out.json")"
grep -q '^{"clsf":"a.cls","outcome":"written"' "$work/out.json" || fail "a.cls: $(cat "$work/out.json")"
[ -s "$work/_ncf/a.ncf" ] && [ -s "$work/_ncf/b.ncf" ] || fail "no NC files"
rm -rf "$work"
echo "the installed package converts, and its manual page shows"

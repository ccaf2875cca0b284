#!/usr/bin/env bash
# The release package, as an operator gets it: the zip is made, its SHA-256 file checked,
# its file list compared with the list it must hold, and it is unpacked into a fresh
# directory under the Wine prefix, where the main job runs from it (install, start,
# status, stop, remove) with the test Java runtime laid beside it.
#   package_test.sh <directory of the built programs> <source root> <version>
set -euo pipefail
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
bin=$1
source=$2
version=$3

work=$(mktemp -d "$WINEPREFIX/drive_c/zandrel-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

zip=$("$source/packaging/make_package.sh" "$bin" "$source" "$version" "$work/dist")
[ "$zip" = "$work/dist/zandrel-$version-windows-x64.zip" ] || fail "package named $zip"
(cd "$work/dist" && sha256sum --check --status "zandrel-$version-windows-x64.zip.sha256") ||
  fail "the SHA-256 file does not match the zip"

expected='LICENSE
bin/zandrel.exe
bin/zandrelcheck.exe
bin/zandrelctl.exe
bin/zandrelsvc.exe
bin/zandrelsvcmsg.dll
config/jvm.config.example
docs/operator-guide.md'
listed=$(unzip -Z1 "$zip" | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"

# The same inputs make the same zip.
first=$(sha256sum < "$zip")
"$source/packaging/make_package.sh" "$bin" "$source" "$version" "$work/dist" >/dev/null
[ "$(sha256sum < "$zip")" = "$first" ] || fail "a second package of the same files differs"

installation=$work/Zandrel
mkdir "$installation"
unzip -q "$zip" -d "$installation"
for program in zandrel.exe zandrelsvc.exe zandrelsvcmsg.dll zandrelcheck.exe zandrelctl.exe; do
  cmp -s "$bin/$program" "$installation/bin/$program" || fail "bin/$program differs from the build"
done
# Every key of the example is there, commented out.
for key in java.home java.args java.class.path; do
  grep -q "^#$key=" "$installation/config/jvm.config.example" || fail "jvm.config.example lacks $key"
done
grep -qvE '^(#|$)' "$installation/config/jvm.config.example" &&
  fail "jvm.config.example has a line that is not a comment"

ZANDREL_DEMO_SERVICE=ZandrelPackage$$ "$source/tests/demo.sh" --unpacked "$bin" "$installation" ||
  fail "the main job did not succeed from the unpacked package"
echo "package test passed"

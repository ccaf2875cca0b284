#!/usr/bin/env bash
# Assembles the release zip from built programs and the source tree's documents:
#   make_package.sh <directory of the built programs> <source root> <version> <output directory>
# writes <output directory>/zandrel-<version>-windows-x64.zip and its .sha256 file, and
# prints the zip's path. The zip holds exactly:
#   bin\zandrel.exe bin\zandrelsvc.exe bin\zandrelsvcmsg.dll bin\zandrelcheck.exe bin\zandrelctl.exe
#   config\jvm.config.example  docs\operator-guide.md  LICENSE
set -euo pipefail
bin=$1
source=$2
version=$3
out=$4
name=zandrel-$version-windows-x64

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/bin" "$stage/config" "$stage/docs" "$out"
for program in zandrel.exe zandrelsvc.exe zandrelsvcmsg.dll zandrelcheck.exe zandrelctl.exe; do
  [ -f "$bin/$program" ] || { echo "make_package.sh: $bin/$program is missing; build first" >&2; exit 1; }
  cp "$bin/$program" "$stage/bin/"
done
cp "$source/packaging/jvm.config.example" "$stage/config/"
cp "$source/docs/operator-guide.md" "$stage/docs/"
cp "$source/LICENSE" "$stage/LICENSE"

# The same inputs give the same zip: fixed times and order, no extra attributes.
find "$stage" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-946684800}" {} +
rm -f "$out/$name.zip" "$out/$name.zip.sha256"
(cd "$stage" && LC_ALL=C find . -type f | LC_ALL=C sort | sed 's|^\./||' |
  TZ=UTC zip -X -q -D "$out/$name.zip" -@)
(cd "$out" && sha256sum "$name.zip" > "$name.zip.sha256")
echo "$out/$name.zip"

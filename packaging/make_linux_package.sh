#!/usr/bin/env bash
# Assembles the Linux release from the built launcher and the source tree's files:
#   make_linux_package.sh <the built launcher> <source root> <version> <output directory>
# writes into <output directory>
#   zandrel-<version>-linux-x64.tar.gz and its .sha256 file: one directory zandrel/, to
#     unpack under /opt (bin/zandrel, config/jvm.config.example,
#     config/application.properties.example, lib/, systemd/zandrel.service,
#     docs/operator-guide-linux.md, LICENSE);
#   zandrel_<version>_amd64.deb: the launcher under /usr/lib/zandrel, its config a link to
#     /etc/zandrel (conffiles), the unit, the account (sysusers.d) and its directories
#     (tmpfiles.d), and the maintainer scripts of packaging/linux/debian;
# and prints both packages' paths. The same inputs give the same files.
set -euo pipefail
launcher=$1
source=$2
version=$3
out=$4
linux=$source/packaging/linux
epoch=${SOURCE_DATE_EPOCH:-946684800}

[ -x "$launcher" ] || { echo "make_linux_package.sh: $launcher is missing; build first" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out"

# The guide's Linux section: from its heading to the next heading of the same level.
linux_section() {
  local text
  text=$(sed -n '/^## Linux$/,/^## /p' "$source/docs/operator-guide.md" | sed '$ { /^## /d }')
  [ -n "$text" ] || { echo "make_linux_package.sh: the guide has no Linux section" >&2; exit 1; }
  printf '%s\n' "$text"
}

# The unit with the launcher's directory moved from /opt/zandrel to $1; its comments keep
# naming both layouts.
unit_for() {
  sed -E "/^(WorkingDirectory|ExecStart|ExecStop)=/ s|/opt/zandrel|$1|" "$linux/zandrel.service"
}

# Stripped, as Debian ships programs: the build's symbols are of no use to an operator.
install_launcher() {
  install -D -m 0755 "$launcher" "$1"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$1"
}

write_tarball() {
  local name=zandrel-$version-linux-x64 top=$stage/tar/zandrel
  install_launcher "$top/bin/zandrel"
  install -D -m 0644 "$linux/jvm.config" "$top/config/jvm.config.example"
  install -D -m 0644 "$linux/application.properties" "$top/config/application.properties.example"
  install -d -m 0755 "$top/lib"
  unit_for /opt/zandrel | install -D -m 0644 /dev/stdin "$top/systemd/zandrel.service"
  linux_section | install -D -m 0644 /dev/stdin "$top/docs/operator-guide-linux.md"
  install -D -m 0644 "$source/LICENSE" "$top/LICENSE"
  find "$stage/tar" -exec touch -h -d "@$epoch" {} +
  rm -f "$out/$name.tar.gz" "$out/$name.tar.gz.sha256"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -C "$stage/tar" \
    -cf - zandrel | gzip -9n >"$out/$name.tar.gz"
  (cd "$out" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
  echo "$out/$name.tar.gz"
}

# The libraries the launcher links, as Debian names their packages.
shared_library_depends() {
  local work=$stage/shlibs
  mkdir -p "$work/debian"
  printf 'Source: zandrel\n\nPackage: zandrel\nArchitecture: amd64\n' >"$work/debian/control"
  (cd "$work" && dpkg-shlibdeps -O "$1" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
}

write_control() {
  local root=$1 size
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  cat >"$root/DEBIAN/control" <<EOF
Package: zandrel
Version: $version
Architecture: amd64
Maintainer: Zandrel developers <developers@zandrel.example.org>
Installed-Size: $size
Depends: $(shared_library_depends "$root/usr/lib/zandrel/bin/zandrel"), systemd
Recommends: openjdk-17-jre-headless | java17-runtime-headless
Section: java
Priority: optional
Homepage: https://zandrel.example.org/
Description: launcher and systemd service of the Zandrel server
 The Zandrel launcher runs the Zandrel server's Java virtual machine inside its
 own process, tells systemd when the server is ready, and keeps systemd's
 watchdog fed for as long as the server's HTTP port answers.
 .
 This package holds the launcher, a hardened systemd unit, the zandrel account
 and its directories. The server's jars go into /usr/lib/zandrel/lib, its
 settings into /etc/zandrel.
EOF
}

write_deb() {
  local name=zandrel_${version}_amd64 root=$stage/deb
  local home=$root/usr/lib/zandrel doc=$root/usr/share/doc/zandrel
  install_launcher "$home/bin/zandrel"
  # lib/ is the server's to fill: the package brings it empty.
  install -d -m 0755 "$home/lib" "$root/DEBIAN"
  ln -s /etc/zandrel "$home/config"
  install -D -m 0644 "$linux/jvm.config" "$root/etc/zandrel/jvm.config"
  install -D -m 0644 "$linux/application.properties" "$root/etc/zandrel/application.properties"
  install -D -m 0644 "$linux/zandrel.default" "$root/etc/default/zandrel"
  unit_for /usr/lib/zandrel | install -D -m 0644 /dev/stdin "$root/usr/lib/systemd/system/zandrel.service"
  install -D -m 0644 "$linux/zandrel.sysusers" "$root/usr/lib/sysusers.d/zandrel.conf"
  install -D -m 0644 "$linux/zandrel.tmpfiles" "$root/usr/lib/tmpfiles.d/zandrel.conf"
  install -D -m 0644 "$linux/debian/copyright" "$doc/copyright"
  linux_section | install -D -m 0644 /dev/stdin "$doc/operator-guide-linux.md"
  sed "s/@VERSION@/$version/; s/@DATE@/$(LC_ALL=C date -u -R -d "@$epoch")/" \
    "$linux/debian/changelog" | gzip -9n >"$doc/changelog.gz"
  chmod 0644 "$doc/changelog.gz"
  for script in postinst prerm postrm; do
    install -m 0755 "$linux/debian/$script" "$root/DEBIAN/$script"
  done
  (cd "$root" && find etc -type f | LC_ALL=C sort | sed 's|^|/|') >"$root/DEBIAN/conffiles"
  write_control "$root"
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -print | LC_ALL=C sort |
    sed 's|^\./||' | xargs md5sum) >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/conffiles" "$root/DEBIAN/md5sums"
  find "$root" -exec touch -h -d "@$epoch" {} +
  rm -f "$out/$name.deb"
  SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$name.deb" >/dev/null
  echo "$out/$name.deb"
}

umask 022
write_tarball
write_deb

#!/usr/bin/python3
"""Builds the Linux release from a built launcher and checks it without touching the machine.

  check_linux_package.py <built launcher> <source root> <version> <work directory>

Runs packaging/make_linux_package.sh into <work directory>, then checks the tarball's and the
package's files and modes against the tables below, runs lintian on the package (no error
allowed; a missing lintian skips that step with a line that says so), and installs the
package into a scratch root the way dpkg does with DPKG_ROOT set: its files from
`dpkg-deb -x`, then its maintainer scripts, with stand-ins for systemctl and systemd-sysusers
first on PATH (systemd-tmpfiles is the machine's own, working in the scratch root). Upgrade,
removal and purge follow. Prints one line per finding and "ok: ..." at the end; exit code 0
when nothing was found, 1 otherwise, 77 when dpkg-deb is missing.
"""

import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tarfile

# (path, kind, mode, link target): d directory, f file, l link.
PACKAGE = [
    ("etc", "d", 0o755), ("etc/default", "d", 0o755), ("etc/default/zandrel", "f", 0o644),
    ("etc/zandrel", "d", 0o755), ("etc/zandrel/application.properties", "f", 0o644),
    ("etc/zandrel/jvm.config", "f", 0o644),
    ("usr", "d", 0o755), ("usr/lib", "d", 0o755), ("usr/lib/systemd", "d", 0o755),
    ("usr/lib/systemd/system", "d", 0o755),
    ("usr/lib/systemd/system/zandrel.service", "f", 0o644),
    ("usr/lib/sysusers.d", "d", 0o755), ("usr/lib/sysusers.d/zandrel.conf", "f", 0o644),
    ("usr/lib/tmpfiles.d", "d", 0o755), ("usr/lib/tmpfiles.d/zandrel.conf", "f", 0o644),
    ("usr/lib/zandrel", "d", 0o755), ("usr/lib/zandrel/bin", "d", 0o755),
    ("usr/lib/zandrel/bin/zandrel", "f", 0o755), ("usr/lib/zandrel/lib", "d", 0o755),
    ("usr/lib/zandrel/config", "l", "/etc/zandrel"),
    ("usr/share", "d", 0o755), ("usr/share/doc", "d", 0o755),
    ("usr/share/doc/zandrel", "d", 0o755), ("usr/share/doc/zandrel/changelog.gz", "f", 0o644),
    ("usr/share/doc/zandrel/copyright", "f", 0o644),
    ("usr/share/doc/zandrel/operator-guide-linux.md", "f", 0o644),
]
CONFFILES = ["/etc/default/zandrel", "/etc/zandrel/application.properties",
             "/etc/zandrel/jvm.config"]
TARBALL = [
    ("zandrel", "d", 0o755), ("zandrel/LICENSE", "f", 0o644), ("zandrel/bin", "d", 0o755),
    ("zandrel/bin/zandrel", "f", 0o755), ("zandrel/config", "d", 0o755),
    ("zandrel/config/application.properties.example", "f", 0o644),
    ("zandrel/config/jvm.config.example", "f", 0o644), ("zandrel/docs", "d", 0o755),
    ("zandrel/docs/operator-guide-linux.md", "f", 0o644), ("zandrel/lib", "d", 0o755),
    ("zandrel/systemd", "d", 0o755), ("zandrel/systemd/zandrel.service", "f", 0o644),
]
# What the account's stand-in adds to the scratch root; the uid is nobody else's there.
ACCOUNT_UID = 991

# Each stand-in records its arguments, one call a line. The account's also does what
# systemd-sysusers would do for zandrel.conf in the root it is given.
STANDINS = {
    "systemctl": '#!/bin/sh\necho "systemctl $*" >>"$ZANDREL_STANDIN_LOG"\n',
    "systemd-sysusers": f"""#!/bin/sh
echo "systemd-sysusers $*" >>"$ZANDREL_STANDIN_LOG"
root=
for a in "$@"; do case $a in --root=*) root=${{a#--root=}} ;; esac; done
[ -n "$root" ] || {{ echo "stand-in: refusing to change this machine's accounts" >&2; exit 1; }}
grep -q '^zandrel:' "$root/etc/passwd" 2>/dev/null && exit 0
mkdir -p "$root/etc"
echo "zandrel:x:{ACCOUNT_UID}:{ACCOUNT_UID}:Zandrel server:/var/lib/zandrel:/usr/sbin/nologin" >>"$root/etc/passwd"
echo "zandrel:x:{ACCOUNT_UID}:" >>"$root/etc/group"
""",
}

findings = []


def find(message):
    findings.append(message)


def describe(path):
    info = os.lstat(path)
    if stat.S_ISLNK(info.st_mode):
        return ("l", os.readlink(path))
    kind = "d" if stat.S_ISDIR(info.st_mode) else "f"
    return (kind, stat.S_IMODE(info.st_mode))


def check_tree(where, top, expected):
    """The tree under |top| holds exactly |expected|, with those kinds and modes."""
    seen = {}
    for directory, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(directory, name)
            seen[os.path.relpath(path, top)] = describe(path)
    wanted = {path: (kind, mode) for path, kind, mode in expected}
    for path in sorted(set(seen) | set(wanted)):
        if path not in seen:
            find(f"{where}: {path} is missing")
        elif path not in wanted:
            find(f"{where}: {path} is not expected")
        elif seen[path] != wanted[path]:
            find(f"{where}: {path} is {seen[path]}, expected {wanted[path]}")


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def check_tarball(work, version):
    name = os.path.join(work, f"zandrel-{version}-linux-x64.tar.gz")
    with open(name + ".sha256") as f:
        line = f.read()
    with open(name, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    if line != f"{digest}  {os.path.basename(name)}\n":
        find(f"tarball: the .sha256 file says {line!r}, the file's hash is {digest}")
    with tarfile.open(name) as archive:
        for member in archive.getmembers():
            if member.uid != 0 or member.gid != 0:
                find(f"tarball: {member.name} belongs to {member.uid}:{member.gid}, not root")
        top = os.path.join(work, "tarball")
        archive.extractall(top)
    check_tree("tarball", top, TARBALL)
    with open(os.path.join(top, "zandrel/systemd/zandrel.service")) as f:
        if "ExecStart=/opt/zandrel/bin/zandrel start\n" not in f.read():
            find("tarball: the unit does not run /opt/zandrel/bin/zandrel")


def check_listing(deb):
    listing = run(["dpkg-deb", "-c", deb]).stdout
    print(listing, end="")
    control = run(["dpkg-deb", "-f", deb]).stdout
    for field in ("Package: zandrel", "Architecture: amd64", "Depends: "):
        if field not in control:
            find(f"package: the control file has no {field!r}")


def check_lintian(deb):
    lintian = shutil.which("lintian")
    if lintian is None:
        print("lintian is not installed (package lintian; ./dev.sh installs it): not run")
        return
    # lintian warns when run as root; its verdict is the same.
    result = run([lintian, "--no-tag-display-limit", deb])
    print("lintian:", result.stdout.strip() or "no tags")
    for line in result.stdout.splitlines():
        if line.startswith("E:"):
            find(f"lintian: {line}")
    if result.returncode != 0 and not any(line.startswith("E:") for line in result.stdout.splitlines()):
        find(f"lintian failed: {result.returncode}\n{result.stderr}")


def machine_state():
    """What the scripts must leave alone on this machine."""
    state = {}
    for path in ("/etc/passwd", "/etc/group", "/etc/shadow", "/var/lib/dpkg/statoverride"):
        if os.path.exists(path):
            with open(path, "rb") as f:
                state[path] = hashlib.sha256(f.read()).hexdigest()
    for path in ("/var/lib/zandrel", "/var/log/zandrel", "/etc/zandrel", "/usr/lib/zandrel",
                 "/etc/systemd/system/multi-user.target.wants/zandrel.service"):
        state[path] = os.path.lexists(path)
    return state


class ScratchInstall:
    def __init__(self, work, deb):
        self.root = os.path.join(work, "root")
        self.control = os.path.join(work, "control")
        self.log = os.path.join(work, "standins.log")
        self.deb = deb
        bindir = os.path.join(work, "standins")
        os.makedirs(bindir)
        for name, text in STANDINS.items():
            path = os.path.join(bindir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.env = dict(os.environ, DPKG_ROOT=self.root, ZANDREL_STANDIN_LOG=self.log,
                        PATH=bindir + os.pathsep + os.environ.get("PATH", ""))

    def unpack(self):
        os.makedirs(self.root)
        for command in (["dpkg-deb", "-x", self.deb, self.root],
                        ["dpkg-deb", "-e", self.deb, self.control]):
            result = run(command)
            if result.returncode != 0:
                find(f"{' '.join(command)}: {result.returncode} {result.stderr}")

    def script(self, name, *arguments):
        """Runs one maintainer script; the stand-ins' calls it made."""
        open(self.log, "w").close()
        result = run([os.path.join(self.control, name), *arguments], env=self.env)
        if result.returncode != 0:
            find(f"{name} {' '.join(arguments)}: exit code {result.returncode}\n{result.stderr}")
        with open(self.log) as f:
            return f.read().splitlines()

    def remove_files(self):
        """What dpkg removes: every file but the conffiles, then the empty directories."""
        paths = sorted((p for p, _, _ in PACKAGE), key=len, reverse=True)
        for path in paths:
            full = os.path.join(self.root, path)
            if "/" + path in CONFFILES:
                continue
            if os.path.isdir(full) and not os.path.islink(full):
                if not os.listdir(full):
                    os.rmdir(full)
            elif os.path.lexists(full):
                os.remove(full)


def expect_calls(step, calls, expected):
    if calls != expected:
        find(f"{step}: the scripts called {calls}, expected {expected}")


def check_directory(root, path, mode):
    full = os.path.join(root, path)
    if not os.path.isdir(full):
        find(f"install: {path} was not made")
        return
    info = os.stat(full)
    if (stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid) != (mode, ACCOUNT_UID, ACCOUNT_UID):
        find(f"install: {path} is {oct(stat.S_IMODE(info.st_mode))} {info.st_uid}:{info.st_gid}, "
             f"expected {oct(mode)} {ACCOUNT_UID}:{ACCOUNT_UID}")


def check_unit(root):
    """The package's unit, with its own paths, passes the unit's checks."""
    checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_linux_unit.py")
    result = run([sys.executable, checker, os.path.join(root, "usr/lib/systemd/system/zandrel.service"),
                  "/usr/lib/zandrel"])
    print(result.stdout, end="")
    if result.returncode not in (0, 77):
        find(f"package: its unit fails the unit's checks (exit code {result.returncode})")


def check_settings_override(root, present):
    """application.properties is the service group's only, through dpkg's override."""
    path = "/etc/zandrel/application.properties"
    overrides = os.path.join(root, "var/lib/dpkg/statoverride")
    listed = os.path.exists(overrides) and path in open(overrides).read()
    if listed != present:
        find(f"{path}: its override is {'missing' if present else 'still listed'}")
    if present:
        info = os.stat(root + path)
        if (stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid) != (0o640, 0, ACCOUNT_UID):
            find(f"install: {path} is {oct(stat.S_IMODE(info.st_mode))} "
                 f"{info.st_uid}:{info.st_gid}, expected 0o640 0:{ACCOUNT_UID}")


def check_install(work, deb):
    install = ScratchInstall(work, deb)
    root = f"--root={install.root}"
    install.unpack()
    check_tree("package", install.root, PACKAGE)
    # dpkg's own database in the root, where dpkg-statoverride keeps its overrides.
    os.makedirs(os.path.join(install.root, "var/lib/dpkg"))
    check_unit(install.root)
    with open(os.path.join(install.control, "conffiles")) as f:
        if f.read().split() != CONFFILES:
            find("package: the conffiles are not " + " ".join(CONFFILES))
    calls = install.script("postinst", "configure", "")
    expect_calls("first install", calls, [
        f"systemd-sysusers {root} zandrel.conf",
        f"systemctl {root} enable zandrel.service"])
    for path in ("var/lib/zandrel", "var/log/zandrel"):
        check_directory(install.root, path, 0o750)
    check_settings_override(install.root, present=True)
    # An upgrade keeps the operator's choice of enabling.
    calls = install.script("postinst", "configure", "0.9.0")
    expect_calls("upgrade", calls, [f"systemd-sysusers {root} zandrel.conf"])
    calls = install.script("prerm", "upgrade", "1.0.1")
    expect_calls("prerm upgrade", calls, [])
    calls = install.script("prerm", "remove")
    expect_calls("removal", calls, [f"systemctl {root} disable zandrel.service"])
    install.remove_files()
    install.script("postrm", "remove")
    for path in CONFFILES + ["/var/lib/zandrel", "/var/log/zandrel"]:
        if not os.path.exists(install.root + path):
            find(f"removal: {path} went; a removal keeps it")
    install.script("postrm", "purge")
    check_settings_override(install.root, present=False)
    for path in ("/var/lib/zandrel", "/var/log/zandrel"):
        if os.path.exists(install.root + path):
            find(f"purge: {path} is still there")


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    launcher, source, version, work = argv[1:]
    if shutil.which("dpkg-deb") is None or shutil.which("dpkg-shlibdeps") is None:
        print("dpkg-deb or dpkg-shlibdeps is not installed (packages dpkg, dpkg-dev): not checked")
        return 77
    if shutil.which("systemd-tmpfiles") is None:
        print("systemd-tmpfiles is not installed (package systemd): not checked")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    before = machine_state()
    result = run([os.path.join(source, "packaging/make_linux_package.sh"), launcher, source,
                  version, work])
    if result.returncode != 0:
        print(result.stdout, result.stderr)
        find(f"make_linux_package.sh: exit code {result.returncode}")
    else:
        deb = os.path.join(work, f"zandrel_{version}_amd64.deb")
        check_tarball(work, version)
        check_listing(deb)
        check_lintian(deb)
        check_install(work, deb)
    after = machine_state()
    for key in before:
        if before[key] != after[key]:
            find(f"this machine changed: {key}")
    for finding in findings:
        print(finding)
    if findings:
        return 1
    print(f"ok: the Linux release {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

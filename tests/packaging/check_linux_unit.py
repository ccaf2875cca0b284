#!/usr/bin/python3
"""Checks a systemd unit of the server with systemd's own analyser (systemd does not run here).

  check_linux_unit.py <unit file> <installation directory>

The unit must hold the hardening settings the guide names and never MemoryDenyWriteExecute;
`systemd-analyze security --offline=true` must rate it 2.5 or less; `systemd-analyze verify`
must pass against a scratch root that holds the system's units and a stand-in launcher at
<installation directory>/bin/zandrel. Prints one line per finding and "ok: ..." at the end;
exit code 0 when nothing was found, 1 otherwise, 77 when systemd-analyze is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

LIMIT = 2.5
# Each must be set, to the value given when there is one.
REQUIRED = {
    "Type": "notify", "NotifyAccess": "all", "NoNewPrivileges": "yes",
    "ProtectSystem": "strict", "ProtectHome": "yes", "PrivateTmp": "yes",
    "PrivateDevices": "yes", "ProtectKernelTunables": "yes", "ProtectKernelModules": "yes",
    "ProtectKernelLogs": "yes", "ProtectControlGroups": "yes", "LockPersonality": "yes",
    "CapabilityBoundingSet": "", "SystemCallFilter": "@system-service",
    "RestrictAddressFamilies": None, "LimitNOFILE": None,
    "EnvironmentFile": "-/etc/default/zandrel", "WatchdogSec": None,
}


def settings(text):
    """{key: [values]} of the [Service] section."""
    found = {}
    section = None
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            section = line
        elif section == "[Service]" and "=" in line:
            key, value = line.split("=", 1)
            found.setdefault(key, []).append(value)
    return found


def check_settings(text, findings):
    found = settings(text)
    for key, value in REQUIRED.items():
        if key not in found:
            findings.append(f"{key} is not set")
        elif value is not None and value not in found[key]:
            findings.append(f"{key} is {found[key]}, not {value!r}")
    if "MemoryDenyWriteExecute" in found:
        findings.append("MemoryDenyWriteExecute is set: the VM's JIT cannot run under it")


def check_score(analyze, unit, findings):
    run = subprocess.run([analyze, "security", "--offline=true", unit],
                         capture_output=True, text=True)
    match = re.search(r"Overall exposure level for \S+: ([0-9.]+) (\w+)", run.stdout)
    if not match:
        findings.append(f"systemd-analyze security gave no level:\n{run.stdout}{run.stderr}")
        return
    score = float(match.group(1))
    print(f"systemd-analyze security: {score} {match.group(2)}")
    if score > LIMIT:
        findings.append(f"exposure {score} is above {LIMIT}")


def check_verify(analyze, unit, installation, findings):
    root = tempfile.mkdtemp(prefix="zandrel-unit-")
    try:
        os.makedirs(os.path.join(root, "usr/lib/systemd"))
        shutil.copytree("/usr/lib/systemd/system", os.path.join(root, "usr/lib/systemd/system"),
                        symlinks=True)
        launcher = os.path.join(root, installation.lstrip("/"), "bin/zandrel")
        os.makedirs(os.path.dirname(launcher))
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(launcher, 0o755)
        units = os.path.join(root, "etc/systemd/system")
        os.makedirs(units)
        shutil.copy(unit, os.path.join(units, "zandrel.service"))
        run = subprocess.run([analyze, "verify", f"--root={root}",
                              "/etc/systemd/system/zandrel.service"],
                             capture_output=True, text=True)
        if run.returncode != 0 or run.stdout.strip() or run.stderr.strip():
            findings.append(f"systemd-analyze verify: {run.returncode}\n{run.stdout}{run.stderr}")
    finally:
        shutil.rmtree(root)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    unit, installation = argv[1], argv[2]
    analyze = shutil.which("systemd-analyze")
    if analyze is None:
        print("systemd-analyze is not installed (package systemd); the unit is not checked")
        return 77
    findings = []
    with open(unit, encoding="utf-8") as f:
        check_settings(f.read(), findings)
    check_score(analyze, unit, findings)
    check_verify(analyze, unit, installation, findings)
    for finding in findings:
        print(f"{unit}: {finding}")
    if findings:
        return 1
    print(f"ok: {unit}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

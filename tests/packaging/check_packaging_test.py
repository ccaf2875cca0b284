#!/usr/bin/python3
"""What check_packaging.py finds: each row spoils one packaging file in a copy of the tree
in one way and expects the check to fail with the words given; the unspoilt copy passes.

  check_packaging_test.py <source root>
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DOCKERFILE = "packaging/windows-container/Dockerfile"
LINUX_DOCKERFILE = "packaging/linux/Dockerfile"
WINDOWS_POD = "packaging/kubernetes/zandrel-windows.yaml"
LINUX_POD = "packaging/kubernetes/zandrel-linux.yaml"
NOMAD = "packaging/nomad/zandrel.nomad.hcl"
PLAYBOOK = "packaging/ansible/zandrel.yml"

# (check, file, text, replacement, words the check must print)
CASES = [
    ("windows-dockerfile", DOCKERFILE, "/v StopTimeout /t REG_SZ", "/v StopTimeout /t REG_DWORD",
     "StopTimeout is stored as REG_DWORD; the wrapper reads a REG_SZ"),
    ("windows-dockerfile", DOCKERFILE, "/v RestartLimit ", "/v RestartLimits ",
     "RestartLimits is no value the wrapper reads"),
    ("windows-dockerfile", DOCKERFILE, "/v StartTimeout /t REG_SZ /d 300",
     "/v StartTimeout /t REG_SZ /d 30", "StartTimeout = 30 is below its minimum 60"),
    ("windows-dockerfile", DOCKERFILE, "/d 150000", "/d 120000",
     "WaitToKillServiceTimeout 120000 ms is not above StopTimeout 120 s"),
    ("windows-dockerfile", DOCKERFILE, '"-console", "Zandrel"', '"-console", "Other"',
     "not the wrapper in console mode"),
    ("windows-dockerfile", DOCKERFILE, 'ENTRYPOINT ["C:', "ENTRYPOINT [C:",
     "ENTRYPOINT is no valid JSON array"),
    ("windows-dockerfile", DOCKERFILE, 'SHELL ["cmd", "/S", "/C"]', "SHELL cmd /S /C",
     "SHELL takes a JSON array"),
    ("windows-dockerfile", DOCKERFILE, "COPY jre/", "COPY ../jre/",
     "../jre/ is not inside the build context"),
    ("windows-dockerfile", DOCKERFILE, "USER ContainerUser", "USR ContainerUser",
     "unknown instruction USR"),
    ("windows-dockerfile", DOCKERFILE, "ARG ZANDREL_VERSION=1.0.0\n", "",
     "$ZANDREL_VERSION is used before an ARG or ENV declares it"),
    ("windows-dockerfile", DOCKERFILE, "servercore:ltsc2022", "nanoserver:ltsc2022",
     "the base is not a Server Core image"),
    ("linux-dockerfile", LINUX_DOCKERFILE, "USER zandrel", "USER root", "the server runs as root"),
    ("linux-dockerfile", LINUX_DOCKERFILE, '"start", "console"]', '"start"]',
     "not the launcher in the foreground"),
    ("kubernetes", WINDOWS_POD, "terminationGracePeriodSeconds: 150",
     "terminationGracePeriodSeconds: 120",
     "terminationGracePeriodSeconds 120 is not above the image's StopTimeout 120"),
    ("kubernetes", WINDOWS_POD, "terminationGracePeriodSeconds:", "terminationGracePeriodSecond:",
     "terminationGracePeriodSecond is no field of V1PodSpec"),
    ("kubernetes", WINDOWS_POD, "containerPort: 8080", 'containerPort: "8080"',
     "'8080' is no int"),
    ("kubernetes", WINDOWS_POD, "kubernetes.io/os: windows", "kubernetes.io/os: linux",
     "not bound to Windows nodes"),
    ("kubernetes", WINDOWS_POD, "        - name: zandrel\n", "        - nam: zandrel\n",
     "Invalid value for `name`, must not be `None`"),
    ("kubernetes", LINUX_POD, "targetPort: http", "targetPort: web",
     "the Service's target web is not declared"),
    ("kubernetes", LINUX_POD, 'zandrel/bin/zandrel", "stop"]', 'zandrel/bin/zandrel", "status"]',
     "no preStop hook sends the shutdown word"),
    ("kubernetes", LINUX_POD, "          livenessProbe:\n            httpGet:\n"
     "              path: *probe-path\n              port: http",
     "          livenessProbe:\n            httpGet:\n"
     "              path: *probe-path\n              port: admin", "livenessProbe is no HTTP probe"),
    ("kubernetes", LINUX_POD, "              path: *probe-path\n              port: http\n"
     "            periodSeconds: 20", "              path: /other\n              port: http\n"
     "            periodSeconds: 20", "the probes ask for different paths"),
    ("kubernetes", LINUX_POD, "          emptyDir: {}\n        - name: logs",
     "          hostPath:\n            path: /tmp\n        - name: logs",
     "/tmp is not writable under readOnlyRootFilesystem"),
    ("kubernetes", LINUX_POD, "  application.properties: |", "  app.properties: |",
     "the ConfigMap zandrel-linux-config has no application.properties"),
    ("kubernetes", LINUX_POD, "claimName: zandrel-linux-data", "claimName: other",
     "/var/lib/zandrel is no claim of the file"),
    ("linux-dockerfile", LINUX_DOCKERFILE, "--no-install-recommends default-jre-headless",
     "--no-install-recommends openjdk-17-jre-headless",
     "names /usr/lib/jvm/default-java, which no package it installs provides"),
    ("nomad", NOMAD, 'kill_timeout = "150s"', 'kill_timeout = "2m"',
     "kill_timeout 120 s is not above StopTimeout 120 s"),
    ("nomad", NOMAD, 'kill_timeout = "150s"', 'kill_timout = "150s"',
     "kill_timout is no task field used here"),
    ("nomad", NOMAD, 'driver = "raw_exec"', 'driver = "exec"', "the driver is not raw_exec"),
    ("nomad", NOMAD, 'value     = "windows"', 'value     = "linux"', "is not bound to Windows"),
    ("nomad", NOMAD, '      kill_timeout = "150s"\n', '      kill_timeout = "150s"\n    }\n',
     "packaging/nomad/zandrel.nomad.hcl: "),
    ("ansible", PLAYBOOK, "        data: 1\n        type: dword", "        data: 1\n        type: dwrd",
     "is not one of"),
    ("ansible", PLAYBOOK, "reorganize: false", "reorganise: false",
     "win_acl_inheritance has no option reorganise"),
    ("ansible", PLAYBOOK, 'StopTimeout: "120"', 'StopTimeout: "50"',
     "StopTimeout = 50 is below its minimum 60"),
    ("ansible", PLAYBOOK, "RestartLimit: 5", "RestartLimitt: 5",
     "RestartLimitt is no value the wrapper reads"),
    ("ansible", PLAYBOOK, "zandrel_home: '{{ zandrel_root }}\\{{ zandrel_version }}'",
     "zandrel_home: '{{ zandrel_root }}\\current'", "not a directory of its own for each release"),
    ("ansible", PLAYBOOK, "      HealthCheckStartPeriod: 60\n",
     "      HealthCheckStartPeriod: 60\n      StopOnPreshutdown: 1\n",
     "StopOnPreshutdown is stored for NT SERVICE"),
    ("ansible", PLAYBOOK, "      loop: \"{{ zandrel_dword_values | dict2items }}\"\n"
     "      notify: Restart the service\n", "      loop: \"{{ zandrel_dword_values | dict2items }}\"\n",
     "Store the DWORD values: a changed value restarts no service"),
    ("ansible", PLAYBOOK, "        path: '{{ zandrel_home }}\\logs'\n        user:",
     "        path: 'HKLM:\\SYSTEM\\CurrentControlSet\\Services\\Zandrel'\n        user:",
     "grants a right on the service key"),
]

FILES = ["rules/service_values.h", "packaging/make_package.sh"]


def copy_tree(root, target):
    for path in FILES:
        os.makedirs(os.path.join(target, os.path.dirname(path)), exist_ok=True)
        shutil.copy(os.path.join(root, path), os.path.join(target, path))
    shutil.copytree(os.path.join(root, "packaging"), os.path.join(target, "packaging"),
                    dirs_exist_ok=True)


def run_check(check, root):
    return subprocess.run([sys.executable, os.path.join(HERE, "check_packaging.py"), check, root],
                          capture_output=True, text=True, check=False)


def main(argv):
    root = argv[1]
    failures = 0
    checks = sorted({case[0] for case in CASES})
    with tempfile.TemporaryDirectory() as work:
        copy_tree(root, work)
        for check in checks:
            result = run_check(check, work)
            if result.returncode != 0:
                failures += 1
                print(f"FAIL unspoilt {check}: {result.stdout}{result.stderr}")
    for check, path, text, replacement, words in CASES:
        with tempfile.TemporaryDirectory() as work:
            copy_tree(root, work)
            with open(os.path.join(work, path), encoding="utf-8") as f:
                content = f.read()
            if content.count(text) != 1:
                failures += 1
                print(f"FAIL {path}: {text!r} is there {content.count(text)} times, not once")
                continue
            with open(os.path.join(work, path), "w", encoding="utf-8") as f:
                f.write(content.replace(text, replacement))
            result = run_check(check, work)
            if result.returncode != 1 or words not in result.stdout:
                failures += 1
                print(f"FAIL {check} with {replacement!r} in {path}: exit {result.returncode}, "
                      f"expected {words!r} in: {result.stdout}{result.stderr}")
    print(f"{len(CASES) + len(checks) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

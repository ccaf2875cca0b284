#!/usr/bin/python3
"""Checks the files under packaging/ without running an engine (none can run here).

  check_packaging.py <check> <source root>

<check> is one of: windows-dockerfile, linux-dockerfile, kubernetes, nomad, ansible.
Each parses its files with the parser this machine has for the format (PyYAML and the
Kubernetes API models of python3-kubernetes, pyhcl, ansible-doc; a Dockerfile reader of its
own), and checks what ties them to the wrapper: registry values that exist with their
types and minimums (rules/service_values.h), the console entrypoint, and stop
graces longer than StopTimeout. Prints one line per finding and "ok: ..." at the end;
exit code 0 when nothing was found, 1 otherwise, 2 for a usage error.
"""

import json
import os
import re
import subprocess
import sys

SERVICE_KEY = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\"
SERVICE_NAME = "Zandrel"
WRAPPER = "C:\\Zandrel\\bin\\zandrelsvc.exe"

findings = []


def find(message):
    findings.append(message)


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


# --- the wrapper's registry values -----------------------------------------------------

def service_values(root):
    """{name: (registry type, minimum)} from the rows of service_values.h."""
    text = read(root, "rules/service_values.h")
    names = dict(re.findall(r'constexpr char (k\w+Value)\[\] = "(\w+)";', text))
    table = text[text.index("kServiceValues[] = {"):]
    table = table[:table.index("};")]
    rows = {}
    for match in re.finditer(r"(TextNumberRow|DwordNumberRow|DwordFlagRow|MultiTextRow|CommandRow|\{)\s*\(?"
                             r"ServiceValueId::\w+,\s*(k\w+Value)[,)]([^;]*?)(?=\n    [A-Z{]|\Z)",
                             table, re.S):
        kind, constant, rest = match.groups()
        args = [a.strip() for a in rest.split(",")]
        if kind == "TextNumberRow":
            rows[names[constant]] = ("REG_SZ", int(args[2]))
        elif kind == "DwordNumberRow":
            rows[names[constant]] = ("REG_DWORD", int(args[2]))
        elif kind == "DwordFlagRow":
            rows[names[constant]] = ("REG_DWORD", 0)
        elif kind == "MultiTextRow":
            rows[names[constant]] = ("REG_MULTI_SZ", 0)
        elif kind == "CommandRow":
            rows[names[constant]] = ("REG_SZ", 0)
        else:
            registry = "REG_DWORD" if "ValueType::kDword" in rest else "REG_SZ"
            rows[names[constant]] = (registry, 0)
    if len(rows) != len(re.findall(r"ServiceValueId::k\w+,", table)) or not rows:
        find("service_values.h: the rows could not all be read")
    return rows


def check_value(where, rows, name, registry, data):
    if name not in rows:
        find(f"{where}: {name} is no value the wrapper reads")
        return
    expected, minimum = rows[name]
    if registry != expected:
        find(f"{where}: {name} is stored as {registry}; the wrapper reads a {expected}")
    try:
        number = int(str(data), 0)
    except ValueError:
        if (name not in ("Parameters", "HealthCheckPath") and expected != "REG_MULTI_SZ"
                and not name.endswith("Command") and name not in ("ProcessPriority", "LogDirectory")):
            find(f"{where}: {name} = {data!r} is no number")
        return
    if number < minimum:
        find(f"{where}: {name} = {number} is below its minimum {minimum}")


# --- Dockerfiles --------------------------------------------------------------------------

INSTRUCTIONS = {"FROM", "ARG", "ENV", "RUN", "COPY", "ADD", "WORKDIR", "USER", "EXPOSE",
                "ENTRYPOINT", "CMD", "SHELL", "LABEL", "HEALTHCHECK", "STOPSIGNAL", "VOLUME"}
JSON_ONLY = {"SHELL"}
JSON_OR_SHELL = {"ENTRYPOINT", "CMD", "RUN"}


def read_dockerfile(path, text):
    """[(line number, instruction, arguments)], with continuations joined."""
    lines = text.split("\n")
    escape = "\\"
    for line in lines:
        directive = re.match(r"#\s*(\w+)\s*=\s*(\S+)\s*$", line)
        if not directive:
            break
        if directive.group(1).lower() == "escape":
            escape = directive.group(2)
            if escape not in ("\\", "`"):
                find(f"{path}: escape directive {escape!r} is neither \\ nor `")
    instructions = []
    pending, start = "", 0
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if stripped.startswith("#") or (not stripped and not pending):
            continue
        if not pending:
            start = number
        if stripped.endswith(escape):
            pending += stripped[:-1] + " "
            continue
        pending += stripped
        word, _, arguments = pending.partition(" ")
        instructions.append((start, word.upper(), arguments.strip()))
        if word != word.upper():
            find(f"{path}:{start}: write the instruction {word} in capitals")
        pending = ""
    if pending:
        find(f"{path}: the file ends inside a continued line")
    return instructions


def json_form(path, number, instruction, arguments):
    if not arguments.startswith("["):
        if instruction in JSON_ONLY:
            find(f"{path}:{number}: {instruction} takes a JSON array")
        return None
    try:
        words = json.loads(arguments)
    except ValueError as error:
        find(f"{path}:{number}: {instruction} is no valid JSON array: {error}")
        return None
    if not isinstance(words, list) or not all(isinstance(w, str) for w in words):
        find(f"{path}:{number}: {instruction} must be a JSON array of strings")
        return None
    return words


def check_dockerfile(path, text):
    """The instructions, each checked on its own and for the order of FROM and ARG."""
    instructions = read_dockerfile(path, text)
    seen_from = False
    args_before, declared = set(), set()
    for number, instruction, arguments in instructions:
        if instruction not in INSTRUCTIONS:
            find(f"{path}:{number}: unknown instruction {instruction}")
            continue
        if not arguments:
            find(f"{path}:{number}: {instruction} without arguments")
        if not seen_from and instruction not in ("ARG", "FROM"):
            find(f"{path}:{number}: {instruction} before FROM")
        if instruction in JSON_ONLY | JSON_OR_SHELL:
            json_form(path, number, instruction, arguments)
        for name in re.findall(r"\$\{?(\w+)", arguments if instruction != "RUN" else ""):
            scope = args_before if instruction == "FROM" else declared
            if name not in scope:
                find(f"{path}:{number}: ${name} is used before an ARG or ENV declares it")
        if instruction == "ARG":
            name = arguments.split("=", 1)[0]
            (declared if seen_from else args_before).add(name)
        elif instruction == "ENV":
            declared.update(re.findall(r"(\w+)=", arguments) or [arguments.split()[0]])
        elif instruction == "FROM":
            seen_from = True
            declared = set()
        elif instruction in ("COPY", "ADD"):
            sources = [w for w in arguments.split() if not w.startswith("--")][:-1]
            for source in sources:
                if source.startswith("/") or re.match(r"[A-Za-z]:", source) or ".." in source:
                    find(f"{path}:{number}: {source} is not inside the build context")
    if not seen_from:
        find(f"{path}: no FROM")
    return instructions


def reg_adds(run):
    """(key, value name, type, data) of each `reg add` in a RUN's commands."""
    for command in run.split("&&"):
        words = re.findall(r'"[^"]*"|\S+', command.strip())
        words = [w.strip('"') for w in words]
        if words[:2] != ["reg", "add"]:
            continue
        options = {}
        i = 3
        while i < len(words):
            if words[i] in ("/v", "/t", "/d") and i + 1 < len(words):
                options[words[i]] = words[i + 1]
                i += 2
            else:
                i += 1
        yield words[2], options.get("/v"), options.get("/t", "REG_SZ"), options.get("/d")


def windows_dockerfile(root):
    path = "packaging/windows-container/Dockerfile"
    instructions = check_dockerfile(path, read(root, path))
    rows = service_values(root)
    values, control = {}, {}
    for number, instruction, arguments in instructions:
        if instruction != "RUN":
            continue
        for key, name, registry, data in reg_adds(arguments):
            where = f"{path}:{number}"
            if key == SERVICE_KEY + SERVICE_NAME:
                check_value(where, rows, name, registry, data)
                values[name] = data
            elif key == "HKLM\\SYSTEM\\CurrentControlSet\\Control":
                control[name] = (registry, data)
            else:
                find(f"{where}: reg add to {key}, neither the service key nor Control")
    entry = [json_form(path, n, i, a) for n, i, a in instructions if i == "ENTRYPOINT"]
    if entry != [[WRAPPER, "-console", SERVICE_NAME]]:
        find(f"{path}: the entrypoint is {entry}, not the wrapper in console mode")
    stop = int(values.get("StopTimeout", 180))
    wait = control.get("WaitToKillServiceTimeout")
    if wait is None or wait[0] != "REG_SZ":
        find(f"{path}: WaitToKillServiceTimeout is not set as a REG_SZ")
    elif int(wait[1]) <= stop * 1000:
        find(f"{path}: WaitToKillServiceTimeout {wait[1]} ms is not above StopTimeout {stop} s")
    base = [a for n, i, a in instructions if i == "ARG" and a.startswith("BASE_IMAGE=")]
    if not base or "windows/servercore" not in base[0]:
        find(f"{path}: the base is not a Server Core image: {base}")
    copies = " ".join(a for n, i, a in instructions if i == "COPY")
    package = re.search(r"name=zandrel-\$version-windows-x64", read(root, "packaging/make_package.sh"))
    if not package or "zandrel-${ZANDREL_VERSION}-windows-x64.zip" not in copies:
        find(f"{path}: the release zip is not copied under the name make_package.sh gives it")
    if "jre/" not in copies:
        find(f"{path}: no runtime is taken from the build context")
    users = [a for n, i, a in instructions if i == "USER"]
    if users[-1:] != ["ContainerUser"]:
        find(f"{path}: the entrypoint does not run as ContainerUser")
    return {"StopTimeout": stop, "WaitToKill": int(wait[1]) if wait else 0}


def linux_dockerfile(root):
    path = "packaging/linux/Dockerfile"
    instructions = check_dockerfile(path, read(root, path))
    entry = [json_form(path, n, i, a) for n, i, a in instructions if i == "ENTRYPOINT"]
    if entry != [["/opt/zandrel/bin/zandrel", "start", "console"]]:
        find(f"{path}: the entrypoint is {entry}, not the launcher in the foreground")
    users = [a for n, i, a in instructions if i == "USER"]
    if not users or users[-1] in ("root", "0"):
        find(f"{path}: the server runs as root")
    workdirs = [a for n, i, a in instructions if i == "WORKDIR"]
    if workdirs[-1:] != ["/opt/zandrel/bin"]:
        find(f"{path}: the working directory is not the launcher's, as the service has it")
    # The runtime the comment promises: /usr/lib/jvm/default-java comes with
    # default-jre-headless (or default-jdk-headless), not with an openjdk package alone.
    runs = " ".join(a for n, i, a in instructions if i == "RUN")
    if "/usr/lib/jvm/default-java" in read(root, path) and not re.search(
            r"\bdefault-jre-headless\b|\bdefault-jdk-headless\b", runs):
        find(f"{path}: names /usr/lib/jvm/default-java, which no package it installs provides")
    return instructions


# --- Kubernetes ---------------------------------------------------------------------------

def model_check(where, value, type_name):
    """Every key of |value| is a field of the API type |type_name|, recursively."""
    from kubernetes.client import models
    if type_name.startswith("list["):
        if not isinstance(value, list):
            find(f"{where}: a list was expected")
            return
        for i, item in enumerate(value):
            model_check(f"{where}[{i}]", item, type_name[5:-1])
        return
    if type_name.startswith("dict("):
        if not isinstance(value, dict):
            find(f"{where}: a map was expected")
        return
    simple = {"str": str, "int": int, "bool": bool, "float": (int, float)}
    if type_name in simple:
        if not isinstance(value, simple[type_name]) or (type_name == "int" and
                                                         isinstance(value, bool)):
            find(f"{where}: {value!r} is no {type_name}")
        return
    if type_name in ("object", "datetime"):
        return
    model = getattr(models, type_name)
    if not isinstance(value, dict):
        find(f"{where}: a {type_name} was expected")
        return
    fields = {json_name: python for python, json_name in model.attribute_map.items()}
    for key, item in value.items():
        if key not in fields:
            find(f"{where}: {key} is no field of {type_name}")
        else:
            model_check(f"{where}.{key}", item, model.openapi_types[fields[key]])


def kubernetes_documents(root, path):
    import yaml
    from kubernetes import client
    documents = [d for d in yaml.safe_load_all(read(root, path)) if d is not None]
    api = client.ApiClient()
    for document in documents:
        version = document.get("apiVersion", "")
        group = version.split("/")[0].capitalize() if "/" in version else ""
        type_name = "V1" + document.get("kind", "") if version.endswith("v1") else ""
        where = f"{path}: {document.get('kind')} {document.get('metadata', {}).get('name')}"
        if group not in ("", "Apps") or not hasattr(client.models, type_name):
            find(f"{where}: {version} {document.get('kind')} is not checked here")
            continue
        model_check(where, document, type_name)
        try:  # the models refuse missing required fields
            api._ApiClient__deserialize(document, type_name)
        except (ValueError, TypeError) as error:
            find(f"{where}: {error}")
    return documents


def pod_of(documents, path):
    deployments = [d for d in documents if d.get("kind") == "Deployment"]
    if len(deployments) != 1:
        find(f"{path}: one Deployment expected, {len(deployments)} found")
        return None, None
    pod = deployments[0]["spec"]["template"]["spec"]
    containers = pod.get("containers", [])
    if len(containers) != 1:
        find(f"{path}: one container expected")
        return pod, None
    return pod, containers[0]


def check_probes_and_service(path, documents, container):
    ports = {p.get("name") for p in container.get("ports", [])}
    ports |= {p.get("containerPort") for p in container.get("ports", [])}
    for probe in ("livenessProbe", "readinessProbe", "startupProbe"):
        port = container.get(probe, {}).get("httpGet", {}).get("port")
        if port not in ports:
            find(f"{path}: {probe} is no HTTP probe of a port the container declares")
    for service in (d for d in documents if d.get("kind") == "Service"):
        for port in service["spec"].get("ports", []):
            if port.get("targetPort") not in ports:
                find(f"{path}: the Service's target {port.get('targetPort')} is not declared")


def checked_pod(root, path, system):
    """The documents, and the pod template and container of the file's Deployment, checked
    for |system| nodes."""
    documents = kubernetes_documents(root, path)
    pod, container = pod_of(documents, path)
    if container:
        check_probes_and_service(path, documents, container)
        if pod.get("nodeSelector", {}).get("kubernetes.io/os") != system:
            find(f"{path}: not bound to {system.capitalize()} nodes")
    return documents, pod, container


def kubernetes(root):
    windows = windows_dockerfile(root)
    path = "packaging/kubernetes/zandrel-windows.yaml"
    _, pod, container = checked_pod(root, path, "windows")
    if container:
        grace = pod.get("terminationGracePeriodSeconds", 30)
        if grace <= windows["StopTimeout"]:
            find(f"{path}: terminationGracePeriodSeconds {grace} is not above the image's "
                 f"StopTimeout {windows['StopTimeout']}")
        if container.get("command") or container.get("args"):
            find(f"{path}: the image's entrypoint is overridden")
    path = "packaging/kubernetes/zandrel-linux.yaml"
    documents, pod, container = checked_pod(root, path, "linux")
    if container:
        check_linux_volumes(path, documents, pod, container)
        if container.get("command") != ["/opt/zandrel/bin/zandrel", "start", "console"]:
            find(f"{path}: the command is not the launcher in the foreground")
        stop = container.get("lifecycle", {}).get("preStop", {}).get("exec", {})
        if stop.get("command") != ["/opt/zandrel/bin/zandrel", "stop"]:
            find(f"{path}: no preStop hook sends the shutdown word")
        # zandrel stop waits up to about 5 s per port; the server's own stop comes after.
        if pod.get("terminationGracePeriodSeconds", 30) <= 10:
            find(f"{path}: the grace does not cover the stop command's waits")


def check_linux_volumes(path, documents, pod, container):
    """The configuration from a ConfigMap, something writable for each place the server
    writes under a read-only root, a volume for the data, and one path for every probe."""
    volumes = {v.get("name"): v for v in pod.get("volumes", [])}
    mounts = {m.get("mountPath"): m for m in container.get("volumeMounts", [])}
    for mount in mounts.values():
        if mount.get("name") not in volumes:
            find(f"{path}: the mount {mount.get('mountPath')} names no volume of the pod")
    config = volumes.get(mounts.get("/opt/zandrel/config", {}).get("name"), {})
    maps = {d["metadata"]["name"]: d for d in documents if d.get("kind") == "ConfigMap"}
    name = config.get("configMap", {}).get("name")
    if name not in maps:
        find(f"{path}: /opt/zandrel/config is not a ConfigMap of the file")
    else:
        for key in ("jvm.config", "application.properties"):
            if key not in maps[name].get("data", {}):
                find(f"{path}: the ConfigMap {name} has no {key}")
    if container.get("securityContext", {}).get("readOnlyRootFilesystem"):
        for place in ("/tmp", "/var/log/zandrel"):
            if "emptyDir" not in volumes.get(mounts.get(place, {}).get("name"), {}):
                find(f"{path}: {place} is not writable under readOnlyRootFilesystem "
                     "(no emptyDir mounted there)")
    data = volumes.get(mounts.get("/var/lib/zandrel", {}).get("name"), {})
    claim = data.get("persistentVolumeClaim", {}).get("claimName")
    if claim not in {d["metadata"]["name"] for d in documents
                     if d.get("kind") == "PersistentVolumeClaim"}:
        find(f"{path}: /var/lib/zandrel is no claim of the file")
    paths = {container.get(p, {}).get("httpGet", {}).get("path")
             for p in ("livenessProbe", "readinessProbe", "startupProbe")}
    if len(paths) != 1:
        find(f"{path}: the probes ask for different paths: {sorted(map(str, paths))}")


# --- Nomad --------------------------------------------------------------------------------

NOMAD_KEYS = {
    "job": {"datacenters", "type", "constraint", "group", "region", "namespace", "priority",
            "meta", "update"},
    "group": {"count", "network", "restart", "task", "reschedule", "constraint", "meta",
              "update", "service"},
    "task": {"driver", "config", "kill_timeout", "kill_signal", "service", "resources",
             "env", "constraint", "user", "logs", "meta", "template", "artifact"},
}


def seconds(duration):
    match = re.fullmatch(r"(\d+)(s|m|h)", duration or "")
    if not match:
        find(f"nomad: {duration!r} is no duration")
        return 0
    return int(match.group(1)) * {"s": 1, "m": 60, "h": 3600}[match.group(2)]


def nomad(root):
    import hcl
    path = "packaging/nomad/zandrel.nomad.hcl"
    stop = windows_dockerfile(root)["StopTimeout"]
    try:
        job_file = hcl.loads(read(root, path))
    except ValueError as error:
        find(f"{path}: {error}")
        return
    jobs = job_file.get("job", {})
    for job_name, job in jobs.items():
        for key in set(job) - NOMAD_KEYS["job"]:
            find(f"{path}: job {job_name}: {key} is no job field used here")
        constraint = job.get("constraint", {})
        if constraint != {"attribute": "${attr.kernel.name}", "value": "windows"}:
            find(f"{path}: job {job_name} is not bound to Windows hosts")
        for group_name, group in job.get("group", {}).items():
            for key in set(group) - NOMAD_KEYS["group"]:
                find(f"{path}: group {group_name}: {key} is no group field used here")
            for task_name, task in group.get("task", {}).items():
                where = f"{path}: task {task_name}"
                for key in set(task) - NOMAD_KEYS["task"]:
                    find(f"{where}: {key} is no task field used here")
                if task.get("driver") != "raw_exec":
                    find(f"{where}: the driver is not raw_exec")
                config = task.get("config", {})
                if (config.get("command"), config.get("args")) != (WRAPPER,
                                                                    ["-console", SERVICE_NAME]):
                    find(f"{where}: it does not run the wrapper in console mode")
                kill = seconds(task.get("kill_timeout"))
                if kill <= stop:
                    find(f"{where}: kill_timeout {kill} s is not above StopTimeout {stop} s")
    if not jobs:
        find(f"{path}: no job")


# --- Ansible ------------------------------------------------------------------------------

def module_options(modules):
    """{module: {option or alias: choices or None}} from ansible-doc."""
    out = subprocess.run(["ansible-doc", "-j"] + sorted(modules), capture_output=True,
                         text=True, check=False)
    if out.returncode != 0:
        find(f"ansible-doc: {out.stderr.strip()}")
        return {}
    documented = json.loads(out.stdout)
    options = {}
    for module in modules:
        doc = documented.get(module, {}).get("doc")
        if doc is None:
            find(f"ansible: {module} is not documented here")
            continue
        known = {}
        for name, option in doc.get("options", {}).items():
            for word in [name] + option.get("aliases", []):
                known[word] = option.get("choices")
        options[module] = known
    return options


def ansible(root):
    import yaml
    path = "packaging/ansible/zandrel.yml"
    plays = yaml.safe_load(read(root, path))
    rows = service_values(root)
    handlers = [t for play in plays for t in play.get("handlers", [])]
    tasks = [t for play in plays for t in play.get("tasks", [])] + handlers
    task_words = {"name", "when", "loop", "register", "args", "become", "vars", "notify",
                  "tags", "changed_when", "failed_when", "no_log", "listen"}
    modules = {next(k for k in t if k not in task_words) for t in tasks}
    options = module_options(modules)
    for task in tasks:
        module = next(k for k in task if k not in task_words)
        arguments = task[module]
        if not isinstance(arguments, dict):
            continue  # free-form command
        for key, value in arguments.items():
            known = options.get(module, {})
            if key not in known:
                find(f"{path}: {task['name']}: {module} has no option {key}")
            elif known[key] and "{{" not in str(value):
                choices = [str(c) for c in known[key]]
                words = [w.strip() for w in str(value).split(",")]
                if not all(w in choices for w in words):
                    find(f"{path}: {task['name']}: {key}={value!r} is not one of {choices}")
        if "HKLM:" in str(arguments.get("path", "")) and module.endswith("win_acl"):
            find(f"{path}: {task['name']}: grants a right on the service key")
    variables = plays[0].get("vars", {})
    for name, data in variables.get("zandrel_text_values", {}).items():
        check_value(path, rows, name, "REG_SZ", data)
    for name, data in variables.get("zandrel_dword_values", {}).items():
        check_value(path, rows, name, "REG_DWORD", data)
    if variables.get("zandrel_account") != "NT SERVICE\\{{ zandrel_service }}":
        find(f"{path}: the account is not the service's virtual account")
    check_ansible_flow(path, tasks, handlers, variables, task_words)


def check_ansible_flow(path, tasks, handlers, variables, task_words):
    """Each release in its own directory, a restart on every stored value, and
    StopOnPreshutdown only for an account that may raise the pre-shutdown time-out."""
    if "{{ zandrel_version }}" not in str(variables.get("zandrel_home", "")):
        find(f"{path}: zandrel_home is not a directory of its own for each release")
    restarts = {h["name"] for h in handlers
                if h.get("ansible.windows.win_service", {}).get("state") == "restarted"}
    for task in tasks:
        module = next(k for k in task if k not in task_words)
        arguments = task[module] if isinstance(task[module], dict) else {}
        if module.endswith("win_unzip") and not str(arguments.get("creates", "")).startswith(
                "{{ zandrel_home }}"):
            find(f"{path}: {task['name']}: unpacking is skipped for a directory that is not "
                 "the release's own")
        if module.endswith("win_regedit") and "zandrel_service_key" in str(arguments.get("path")):
            if task.get("notify") not in restarts:
                find(f"{path}: {task['name']}: a changed value restarts no service")
    for kind in ("zandrel_text_values", "zandrel_dword_values"):
        if "StopOnPreshutdown" in variables.get(kind, {}) and \
                variables.get("zandrel_account") != "LocalSystem":
            find(f"{path}: StopOnPreshutdown is stored for {variables.get('zandrel_account')}, "
                 "which cannot raise the pre-shutdown time-out (warning 0x80010400)")


CHECKS = {"windows-dockerfile": windows_dockerfile, "linux-dockerfile": linux_dockerfile,
          "kubernetes": kubernetes, "nomad": nomad, "ansible": ansible}


def main(argv):
    if len(argv) != 3 or argv[1] not in CHECKS:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    CHECKS[argv[1]](argv[2])
    for finding in findings:
        print(finding)
    if findings:
        return 1
    print(f"ok: {argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

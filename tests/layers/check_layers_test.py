#!/usr/bin/env python3
"""What check_layers.py finds in a small tree: an include and a link that go up a layer, a
known crossing that is gone, an include that runs back up between the runtime's folders, a
fake among the product's files, and that tests and uses downward do not count."""
import importlib.util
import io
import pathlib
import sys
import tempfile
from contextlib import redirect_stdout

loader = importlib.util.spec_from_file_location(
    "check_layers", pathlib.Path(__file__).with_name("check_layers.py"))
layers = importlib.util.module_from_spec(loader)
loader.loader.exec_module(layers)


def Run(files, known):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        out = io.StringIO()
        with redirect_stdout(out):
            code = layers.Main(pathlib.Path(root), known)
        return code, out.getvalue().splitlines()


BASE = {
    "rules/properties_text.h": "// pure\n",
    "launcher/vm/vm.cpp": '#include "launcher/platform/platform.h"\n#include "rules/properties_text.h"\n',
    "launcher/platform/platform.h": "// seam\n",
    "service/runtime/run.cpp": '#include "service/common/context.h"\n',
    "service/common/context.h": "// base\n",
    "service/runtime/run_test.cpp": '#include "launcher/control/anything.h"\n',
    "service/runtime/CMakeLists.txt": "add_library(service_runtime STATIC run.cpp)\n"
                                      "target_link_libraries(service_runtime PUBLIC service_common)\n",
    "service/common/CMakeLists.txt": "add_library(service_common STATIC context.cpp)\n",
    "launcher/control/CMakeLists.txt": "add_library(launcher_control STATIC main.cpp)\n",
}


def Main():
    failures = []
    code, lines = Run(BASE, set())
    if code != 0:
        failures.append("downward only: %r" % lines)
    upward = dict(BASE)
    upward["service/runtime/monitor.cpp"] = '#include "launcher/control/properties.h"\n'
    upward["service/runtime/CMakeLists.txt"] += (
        "target_link_libraries(service_runtime PRIVATE launcher_control)\n")
    code, lines = Run(upward, set())
    expected = ["service/runtime/monitor.cpp:1: service/runtime uses launcher/control "
                "(launcher/control/properties.h)",
                "service/runtime/CMakeLists.txt: service/runtime uses launcher/control "
                "(service_runtime -> launcher_control)"]
    if code != 1 or lines[:2] != expected:
        failures.append("upward: %r" % lines)
    code, lines = Run(upward, {("service/runtime", "launcher/control/properties.h"),
                               ("service/runtime", "service_runtime -> launcher_control")})
    if code != 0:
        failures.append("known: %r" % lines)
    code, lines = Run(BASE, {("check", "service/runtime/gone.h")})
    if code != 1 or "known crossing gone" not in lines[0]:
        failures.append("gone: %r" % lines)
    # Inside the runtime: supervision may use capture, capture may not use supervision.
    inner = dict(BASE)
    inner["service/runtime/supervision/loop.cpp"] = '#include "service/runtime/capture/lines.h"\n'
    inner["service/runtime/capture/lines.cpp"] = (
        '#include "service/runtime/supervision/hooks.h"\n')
    code, lines = Run(inner, set())
    if code != 1 or lines[:1] != ["service/runtime/capture/lines.cpp:1: service/runtime/capture "
                                  "uses service/runtime/supervision "
                                  "(service/runtime/supervision/hooks.h)"]:
        failures.append("inner: %r" % lines)
    # A fake belongs in testsupport/, not among the product's files.
    faked = dict(BASE)
    faked["service/runtime/fake_host.cpp"] = "// a fake\n"
    faked["testsupport/fakes/fake_clock.cpp"] = "// a fake where fakes live\n"
    code, lines = Run(faked, set())
    if code != 1 or lines[:1] != ["service/runtime/fake_host.cpp: a fake among the product's "
                                  "files; fakes live in testsupport/"]:
        failures.append("fake: %r" % lines)
    for failure in failures:
        print(failure)
    print("checker cases: %d of 6 as expected" % (6 - len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(Main())

#!/usr/bin/env python3
"""What check_owners.py finds in a small tree: raw closes in product files, and not the
Close of an owner's traits, a closer's own definition, or a test's close."""
import importlib.util
import io
import pathlib
import sys
import tempfile
from contextlib import redirect_stdout

loader = importlib.util.spec_from_file_location(
    "check_owners", pathlib.Path(__file__).with_name("check_owners.py"))
owners = importlib.util.module_from_spec(loader)
loader.loader.exec_module(owners)

TREE = {
    "rules/scoped_file.h": "struct StdioFileTraits {\n  using Handle = FILE*;\n"
                           "  static void Close(Handle file) {\n    int error = errno;\n"
                           "    std::fclose(file);\n    errno = error;\n  }\n};\n",
    "launcher/vm/table.cpp": "void Read() {\n  FILE* f = std::fopen(\"x\", \"r\");\n"
                             "  std::fclose(f);\n}\n",
    "ctl/grants.cpp": "void Grant() {\n  PSID sid = nullptr;\n  LocalFree(sid);  // raw\n}\n",
    "service/runtime/run.cpp": "// CloseHandle(handle) in a comment is no call\n"
                               "bool Done() { return file.Close(); }\n",
    "service/runtime/run_test.cpp": "TEST(Run, X) {\n  CloseHandle(h);\n}\n",
    "check/fake_host.cpp": "void F() { closesocket(s); }\n",
}


def Main():
    with tempfile.TemporaryDirectory() as root:
        for name, text in TREE.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        out = io.StringIO()
        with redirect_stdout(out):
            code = owners.Main(pathlib.Path(root))
    lines = out.getvalue().splitlines()
    expected = ["launcher/vm/table.cpp:3: fclose outside an owner",
                "ctl/grants.cpp:3: LocalFree outside an owner", "2 raw closes"]
    if code != 1 or lines != expected:
        print("expected %r with 1, got %r with %d" % (expected, lines, code))
        return 1
    print("raw closes found, owners' closes passed over")
    return 0


if __name__ == "__main__":
    sys.exit(Main())

#!/usr/bin/env python3
"""What check_tables_used.py finds in a small tree: a row nothing reads, an event nothing
raises, and uses that only tests, fuzzers or fakes make do not count."""
import pathlib
import subprocess
import sys
import tempfile

CHECKER = pathlib.Path(__file__).with_name("check_tables_used.py")

HEADER = """enum class ServiceValueId : uint8_t {
  kRead,
  kReadByName,
  kUnread,
};
"""
EVENTS = """event 0x40010003 Raised information
event 0x40010004 RaisedById information
event 0x80010050 Unraised warning
"""
PRODUCT = """void F() { settings.Number(ServiceValueId::kRead); ReadValue(kReadByNameValue);
  ReportRaised(sink, "x"); ReportEvent(sink, kEventRaisedById); }
"""
ONLY_TESTS = "void T() { ServiceValueId::kUnread; ReportUnraised(sink); }\n"


def Run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        result = subprocess.run([sys.executable, str(CHECKER), root], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()


def Main():
    base = {"rules/service_values.h": HEADER, "service/common/event_list.txt": EVENTS,
            "service/runtime/product.cpp": PRODUCT,
            "service/runtime/product_test.cpp": ONLY_TESTS,
            "service/runtime/product_fuzzer.cpp": ONLY_TESTS,
            "service/runtime/fake_host.cpp": ONLY_TESTS}
    code, lines = Run(base)
    expected = ["setting row Unread: nothing in the wrapper reads it",
                "event Unraised: nothing in the wrapper raises it", "2 unused rows"]
    failures = []
    if (code, lines) != (1, expected):
        failures.append("unused rows: got %r %r" % (code, lines))
    base["service/runtime/more.cpp"] = ONLY_TESTS
    code, lines = Run(base)
    if (code, lines) != (0, ["0 unused rows"]):
        failures.append("all used: got %r %r" % (code, lines))
    for failure in failures:
        print(failure)
    print("checker cases: %d of 2 as expected" % (2 - len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(Main())

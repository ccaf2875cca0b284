#!/usr/bin/env python3
"""Every handle, stream, key, list and block the programs free has an owner: a call of a
closer (CloseHandle, RegCloseKey, closesocket, LocalFree, fclose, freeifaddrs, ...) in a
product file counts only as the Close of an owner's traits (`static void Close(`) or as
one of the few closers that are owners' doors themselves (listed below). Exits 1 naming
each raw close, 0 otherwise. Tests, fuzzers and test support do not count."""
import pathlib
import re
import sys

FOLDERS = ("launcher", "service", "check", "ctl", "rules")
CLOSERS = re.compile(r"(?<![\w.>:])(?:std::)?(CloseHandle|RegCloseKey|closesocket|LocalFree|FindClose|"
                     r"CloseServiceHandle|FreeLibrary|LsaClose|fclose|freeifaddrs|closedir|close|"
                     r"dlclose|DeregisterEventSource|CloseRegistryKey|FreeEnvironmentStrings[AW]?|"
                     r"CryptDestroyHash|CryptReleaseContext|LsaFreeMemory|UnmapViewOfFile|"
                     r"FindCloseChangeNotification|CloseEventLog|freeaddrinfo|pclose)\(")
# A closer's call counts as an owner's when it lies in the body of one of these, which
# begins at most this many lines above it.
OWNER_BODIES = re.compile(r"static void Close\(|^void CloseRegistryKey\(|"
                          r"^inline bool CloseReportingFailure\(|^void CloseKeepingLastError\(")
BODY_LINES = 6
NOT_PRODUCT = re.compile(r"(_test|_fuzzer)\.cpp$|/fake_|_test_support|/testdata/")


def RawCloses(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in (".cpp", ".h") or NOT_PRODUCT.search(relative):
                continue
            lines = path.read_text(errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                code = line.split("//")[0]
                match = CLOSERS.search(code)
                if not match or re.match(r"\s*(?:static\s+)?(?:void|bool|int)\s", code):
                    continue
                above = lines[max(0, number - 1 - BODY_LINES):number]
                if not any(OWNER_BODIES.search(a.strip()) for a in above):
                    yield "%s:%d: %s outside an owner" % (relative, number, match.group(1))


def Main(root):
    faults = list(RawCloses(root))
    for fault in faults:
        print(fault)
    print("%d raw closes" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(Main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))

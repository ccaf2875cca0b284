#!/usr/bin/env python3
"""Every row of the wrapper's tables is used by the product: a setting row that nothing
reads, or an event that nothing raises, passes every test of the tables themselves and
still means a feature that is missing. Exits 1 naming each unused row, 0 otherwise.

A setting row counts as read when its ServiceValueId or its value-name constant appears in
a product file of the wrapper (under service/, or its pure rules under rules/) other than the
rows' own header; an event counts as raised when its reporter or its identifier constant
appears in such a file.
Test files (*_test.cpp), fuzzers and test fakes do not count.
"""
import pathlib
import re
import sys


def ProductFiles(root):
    paths = sorted((root / "service").rglob("*")) + sorted((root / "rules").rglob("*"))
    for path in paths:
        if path.suffix not in (".cpp", ".h"):
            continue
        name = path.name
        if name.endswith("_test.cpp") or name.endswith("_fuzzer.cpp") or name.startswith("fake_"):
            continue
        yield path


def SettingRows(header):
    text = header.read_text()
    enum = re.search(r"enum class ServiceValueId[^{]*\{(.*?)\};", text, re.S).group(1)
    ids = re.findall(r"\b(k[A-Z]\w*)\b", enum)
    return ids


def EventNames(event_list):
    return re.findall(r"^event\s+0x[0-9A-Fa-f]+\s+(\w+)\s", event_list.read_text(), re.M)


def Main(root):
    header = root / "rules/service_values.h"
    files = [(p, p.read_text(errors="replace")) for p in ProductFiles(root)]
    faults = []
    for row in SettingRows(header):
        uses = (r"ServiceValueId::%s\b" % row, r"\b%sValue\b" % row)
        if not any(re.search(u, text) for p, text in files if p != header for u in uses):
            faults.append("setting row %s: nothing in the wrapper reads it" % row[1:])
    for name in EventNames(root / "service/common/event_list.txt"):
        uses = (r"\bReport%s\b" % name, r"\bkEvent%s\b" % name)
        if not any(re.search(u, text) for p, text in files for u in uses):
            faults.append("event %s: nothing in the wrapper raises it" % name)
    for fault in faults:
        print(fault)
    print("%d unused rows" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(Main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))

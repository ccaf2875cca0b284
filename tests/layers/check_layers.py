#!/usr/bin/env python3
"""The layers of the README, checked against the code: every product #include and every
target_link_libraries edge between the product's folders must go to a folder that the
folder may use. Exits 1 naming each edge that crosses a layer the wrong way (and each
known crossing that is gone, so that its line is taken out), 0 otherwise.

A folder is a program's part (launcher/control, service/runtime, check, ...), or one of
the service runtime's folders by concern (service/runtime/capture, ...). Test files
(*_test.cpp, *_fuzzer.cpp), test support, tests and benchmarks may use anything, and a
folder may always use itself. A fake (fake_*) in a product folder is a fault too: fakes live
in testsupport/.
"""
import pathlib
import re
import sys

# Each product folder and the folders it may use, directly or through the folders it uses.
# The service runtime's folders by concern have an order of their own: the run at the top
# (service/runtime itself), then supervision, then status, process and probe, then capture.
CAPTURE = "service/runtime/capture"
BESIDE_CAPTURE = ["service/runtime/status", "service/runtime/process", "service/runtime/probe"]
SUPERVISION = "service/runtime/supervision"
RUNTIME = ["service/runtime", SUPERVISION] + BESIDE_CAPTURE + [CAPTURE]
MAY_USE = {
    "rules": [],
    "launcher/platform": ["rules"],
    "launcher/vm": ["launcher/platform", "rules"],
    "launcher/control": ["launcher/vm", "launcher/platform", "rules"],
    "service/common": ["rules"],
    "service/admin": ["service/common", "rules"],
    CAPTURE: ["service/common", "rules"],
    **{folder: [CAPTURE, "service/common", "rules"] for folder in BESIDE_CAPTURE},
    SUPERVISION: BESIDE_CAPTURE + [CAPTURE, "service/common", "rules"],
    "service/runtime": RUNTIME[1:] + ["service/common", "rules"],
    "service/main": ["service/admin"] + RUNTIME + ["service/common", "rules"],
    "check": ["launcher/control", "launcher/vm", "launcher/platform", "service/common",
              "rules"],
    "ctl": ["check", "service/admin"] + RUNTIME + ["service/common", "launcher/control",
            "launcher/vm", "launcher/platform", "rules"],
}

# Crossings the tree may keep, each by its folder and what it uses: none. A new crossing
# fails; so does one listed here that is gone.
KNOWN_CROSSINGS = set()
NOT_PRODUCT = re.compile(r"(_test|_fuzzer)\.cpp$|/fake_|_test_support|/testdata/")


def FolderOf(relative):
    parts = pathlib.PurePosixPath(relative).parts
    for length in (3, 2, 1):
        folder = "/".join(parts[:length])
        if folder in MAY_USE and len(parts) > length:
            return folder
    return None


def IncludeEdges(root):
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h", ".in") or "build" in path.relative_to(root).parts:
            continue
        relative = path.relative_to(root).as_posix()
        source = FolderOf(relative)
        if source is None or NOT_PRODUCT.search(relative):
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if match:
                target = FolderOf(match.group(1))
                if target is not None:
                    yield "%s:%d" % (relative, number), source, target, match.group(1)


def Targets(root):
    """Each library or program the product's CMake files make, and its folder."""
    folders = {}
    for lists in sorted(root.rglob("CMakeLists.txt")):
        relative = lists.parent.relative_to(root).as_posix()
        folder = FolderOf(relative + "/x")
        if folder is None:
            continue
        text = lists.read_text()
        for name in re.findall(r"add_(?:library|executable)\(\s*([\w-]+)", text):
            folders[name] = folder
    return folders


def LinkEdges(root):
    folders = Targets(root)
    for lists in sorted(root.rglob("CMakeLists.txt")):
        relative = lists.relative_to(root).as_posix()
        text = re.sub(r"#.*", "", lists.read_text())
        for target, body in re.findall(r"target_link_libraries\(\s*([\w-]+)([^)]*)\)", text):
            source = folders.get(target)
            if source is None or re.search(r"_test$|_fuzzer$", target):
                continue
            for library in re.findall(r"[\w:-]+", body):
                if library in folders:
                    yield relative, source, folders[library], "%s -> %s" % (target, library)


def FakesInProduct(root):
    for path in sorted(root.rglob("fake_*")):
        relative = path.relative_to(root).as_posix()
        if path.is_file() and FolderOf(relative) is not None:
            yield relative


def Main(root, known=None):
    known = KNOWN_CROSSINGS if known is None else known
    faults = []
    seen = set()
    edges = list(IncludeEdges(root)) + list(LinkEdges(root))
    for where, source, target, what in edges:
        if source == target or target in MAY_USE[source]:
            continue
        if (source, what) in known:
            seen.add((source, what))
            continue
        faults.append("%s: %s uses %s (%s)" % (where, source, target, what))
    for source, what in sorted(known - seen):
        faults.append("known crossing gone, take its line out: %s uses %s" % (source, what))
    for fake in FakesInProduct(root):
        faults.append("%s: a fake among the product's files; fakes live in testsupport/" % fake)
    for fault in faults:
        print(fault)
    print("%d edges, %d known crossings, %d faults" % (len(edges), len(seen), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(Main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))

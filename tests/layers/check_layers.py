#!/usr/bin/env python3
"""The source folders form layers: a file includes only headers of its own
layer or of layers below it, so that process-wide records and the logic that
reads them never depend on start-up or on windows."""
import pathlib
import re
import sys

RANKS = {
    "res": 0, "core": 1, "process": 2, "tools": 3, "discovery": 4, "build": 5,
    "modes": 6, "winre": 6, "bootwim": 6, "drivers": 6, "app": 7, "ui": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')


def violations(src: pathlib.Path):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(src).parts[0]
        if layer not in RANKS:
            yield f"{path}: folder {layer} has no layer"
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if m and m.group(1) in RANKS and RANKS[m.group(1)] > RANKS[layer]:
                yield f"{path}:{number}: {layer}/ includes {m.group(1)}/"


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src")
    found = list(violations(src))
    for v in found:
        print(v)
    print(f"{len(found)} layer violations")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

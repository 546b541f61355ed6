#!/usr/bin/env python3
"""Prints the test classes of host test scripts, one "stem Class" line each,
so that ctest runs every class (each with its own hosts) as a test of its own
and several run side by side. Reads the scripts' text: importing them at
configure time would need the built tree."""
import ast
import sys


def test_classes(path):
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    # A class runs tests when it has test methods of its own or inherits them
    # from a class of the same script (a variant with other settings).
    with_tests = set()
    for node in tree.body:
        if not isinstance(node, ast.ClassDef):
            continue
        own = any(isinstance(item, ast.FunctionDef) and item.name.startswith("test") for item in node.body)
        inherited = any(isinstance(base, ast.Name) and base.id in with_tests for base in node.bases)
        if own or inherited:
            with_tests.add(node.name)
            # A mixin without bases holds tests but is no test case itself.
            if node.bases:
                yield node.name


def main(paths):
    for path in paths:
        stem = path.rsplit("/", 1)[-1][:-3]
        for name in test_classes(path):
            print(stem, name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

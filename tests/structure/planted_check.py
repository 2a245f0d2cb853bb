#!/usr/bin/env python3
"""Checks a checker: a symbol check must name each planted fault, and nothing else.

Usage: planted_check.py CHECK SCRATCH_DIR      (CHECK: the name of scripts/check-<CHECK>)

planted/<CHECK>/ is a small checkout: its src/ files are compiled as the build compiles them (each top folder of
src/ one object, a unity batch, with line tables; then unoptimised without debug information, one object per
file, as the sanitizer builds are), and the check reads them with the checkout's own lists (a layer, allowed
places, an allow-list). Every Fault*.cpp must be reported (itself, or a Fault*.h it includes, where the call is
made); nothing else may be. An allow-list entry whose file name holds `Gone` must be reported as no longer there,
and no other entry. A file that says `optimised only` on its first line is left out of the unoptimised build.
"""
import importlib.machinery
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import planted_objects  # noqa: E402


def load_check(name):
    path = os.path.join(ROOT, "scripts", "check-" + name)
    loader = importlib.machinery.SourceFileLoader("check_" + name.replace("-", "_"), path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def planted_tree(name):
    base = os.path.join(HERE, "planted", name)
    tree = {}
    for folder, _, files in os.walk(base):
        for file in files:
            path = os.path.join(folder, file)
            tree[os.path.relpath(path, base).replace(os.sep, "/")] = path
    return tree


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    name, scratch = argv[1], argv[2]
    check = load_check(name)
    tree = planted_tree(name)
    root = planted_objects.plant(tree, scratch)
    sources = sorted(path for path in tree if path.startswith("src/") and path.endswith(".cpp"))
    faults = [path for path in sources if os.path.basename(path).startswith("Fault")]
    gone_listed = any("Gone" in open(tree[path], encoding="utf-8").read() for path in tree
                      if path.startswith("scripts/") and path.endswith(".txt"))
    problems = []
    for variant in planted_objects.VARIANTS:
        included = [path for path in sources if variant == "optimised" or "optimised only" not in
                    open(tree[path], encoding="utf-8").readline()]
        groups = {}
        for path in included:
            groups.setdefault(path.split("/")[1], []).append(path)
        objects = planted_objects.compile_objects(root, os.path.join(scratch, "objects"), list(groups.values()),
                                                  variant)
        found, unused = check.check(objects, root)
        reported = {}
        for reference in found:
            for file in reference.files:
                reported.setdefault(file, []).append(reference.what())
        for fault in faults:
            headers = re.findall(r'#include "(Fault\w*\.h)"', open(tree[fault], encoding="utf-8").read())
            made_in = [fault] + [os.path.dirname(fault) + "/" + header for header in headers]
            if fault in included and not any(file in reported for file in made_in):
                problems.append("%s build: the fault planted in %s was not found" % (variant, fault))
        for file, what in sorted(reported.items()):
            if not os.path.basename(file).startswith("Fault"):
                problems.append("%s build: %s was reported but plants no fault: %s" % (variant, file, what))
        for allowance in unused:
            if "Gone" not in allowance.file:
                problems.append("%s build: the allowed %s was called unused" % (variant, allowance.file))
        if gone_listed and not any("Gone" in allowance.file for allowance in unused):
            problems.append("%s build: an allowed entry that is gone was not reported" % variant)
        print("%s build: %d faults planted, reported in %d files" % (variant, len(faults), len(reported)))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Fails when the tool's units include upward across layers or form an include cycle.

Layers, lowest first: base, access (printer access), logic (toolkit-free dialog and download
logic), windows, programs. A unit (X.h with X.cpp) may include units of its own layer or below;
units must not include each other in a cycle, whatever their layers.
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tagsmith")
ORDER = ["base", "access", "logic", "windows", "programs"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(folder, name):
    # The same rule as tagsmith/CMakeLists.txt.
    if (folder == "app" and name == "main") or folder in ("cli", "demo"):
        return "programs"
    if folder == "ui" or name.startswith("Form"):
        return "windows"
    if folder == "base":
        return "base"
    # KeySettings is the key dialogs' toolkit-free model, shared with the command line.
    if (folder in ("connection", "keyproto") and name != "KeySettings") or name == "ParameterBlock":
        return "access"
    return "logic"


def units():
    found = {}
    for folder in sorted(os.listdir(ROOT)):
        path = os.path.join(ROOT, folder)
        if not os.path.isdir(path) or folder == "config":
            continue
        for entry in sorted(os.listdir(path)):
            stem, ext = os.path.splitext(entry)
            if ext not in (".h", ".cpp"):
                continue
            unit = found.setdefault(stem, {"folder": folder, "files": []})
            unit["files"].append(os.path.join(path, entry))
    return found


def main():
    found = units()
    edges = {}
    errors = []
    for stem, unit in found.items():
        unit["layer"] = layer_of(unit["folder"], stem)
        targets = set()
        for file in unit["files"]:
            with open(file, encoding="utf-8") as handle:
                for name in INCLUDE.findall(handle.read()):
                    other = os.path.splitext(os.path.basename(name))[0]
                    if other in found and other != stem:
                        targets.add(other)
        edges[stem] = targets
    for stem, targets in edges.items():
        mine = ORDER.index(found[stem]["layer"])
        for other in sorted(targets):
            theirs = ORDER.index(found[other]["layer"])
            if theirs > mine:
                errors.append(f"{found[stem]['folder']}/{stem} ({found[stem]['layer']}) includes "
                              f"{found[other]['folder']}/{other} ({found[other]['layer']})")
    # Cycles among units (Tarjan's strongly connected components).
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in edges[node]:
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                cycles.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    for cycle in cycles:
        errors.append("include cycle: " + " <-> ".join(cycle))
    for error in errors:
        print(error)
    if errors:
        return 1
    print(f"{len(found)} units, no upward include, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())

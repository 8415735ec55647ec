#!/usr/bin/env python3
"""Fails when the tool's units include upward across layers or form an include cycle.

The layer of every unit (X.h with X.cpp in one folder) comes from tagsmith/layers.txt, which
tagsmith/CMakeLists.txt reads too. A unit may include units of its own layer or below; units must
not include each other in a cycle, whatever their layers. Units are named folder/name, so files
of the same name in two folders (app/main and cli/main) are two units.

    check-layers.py [--list] [--root FOLDER]

--list prints each unit with its layer. --root checks another tree laid out like tagsmith/
(its own layers.txt); the default is the tool's.
"""
import argparse
import fnmatch
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tagsmith")
ORDER = ["base", "access", "logic", "windows", "programs"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
RULE = re.compile(r"^([A-Za-z0-9_]+)/([A-Za-z0-9_*]+)\s+([a-z]+)$")


class MapError(Exception):
    pass


def read_map(path):
    """The rules of the layer map in file order: (folder, name pattern, layer)."""
    rules = []
    try:
        with open(path, encoding="utf-8") as handle:
            lines = handle.read().splitlines()
    except OSError as error:
        raise MapError(f"{path}: cannot be read: {error.strerror}")
    for number, line in enumerate(lines, 1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        match = RULE.match(text)
        if not match:
            raise MapError(f"{path}:{number}: not \"folder/name layer\": {text}")
        if match.group(3) not in ORDER:
            raise MapError(f"{path}:{number}: unknown layer \"{match.group(3)}\" (known: {', '.join(ORDER)})")
        rules.append(match.groups())
    return rules


def layer_of(rules, folder, name):
    # The last matching line wins, as in tagsmith/CMakeLists.txt.
    layer = None
    for rule_folder, pattern, rule_layer in rules:
        if rule_folder == folder and fnmatch.fnmatchcase(name, pattern):
            layer = rule_layer
    return layer


def units(root):
    found = {}
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for entry in sorted(os.listdir(path)):
            stem, ext = os.path.splitext(entry)
            if ext not in (".h", ".cpp"):
                continue
            unit = found.setdefault(f"{folder}/{stem}", {"folder": folder, "name": stem, "files": []})
            unit["files"].append(os.path.join(path, entry))
    return found


def resolve(found, by_name, unit, included):
    """The unit an include names: the one in the includer's folder first, then the only one of
    that name, then the one in the folder the include's path names. None outside the tree."""
    folder_part, base = os.path.split(included)
    name = os.path.splitext(base)[0]
    candidates = by_name.get(name, [])
    if not candidates:
        return None, None
    own = f"{unit['folder']}/{name}"
    if own in candidates:
        return own, None
    if len(candidates) == 1:
        return candidates[0], None
    hinted = [key for key in candidates if folder_part and key == f"{os.path.basename(folder_part)}/{name}"]
    if len(hinted) == 1:
        return hinted[0], None
    return None, f"\"{included}\" could be any of {', '.join(candidates)}"


def check(root, listing=False, out=print):
    """Prints the faults (or the listing) and returns the number of faults."""
    try:
        rules = read_map(os.path.join(root, "layers.txt"))
    except MapError as error:
        out(str(error))
        return 1
    found = units(root)
    by_name = {}
    for key, unit in found.items():
        by_name.setdefault(unit["name"], []).append(key)
    errors = []
    for key, unit in found.items():
        unit["layer"] = layer_of(rules, unit["folder"], unit["name"])
        if unit["layer"] is None:
            errors.append(f"{key}: no line of layers.txt gives its layer")
    if listing:
        for key in sorted(found):
            out(f"{found[key]['layer'] or '?':9} {key}")
    edges = {}
    for key, unit in found.items():
        targets = set()
        for file in unit["files"]:
            with open(file, encoding="utf-8") as handle:
                for included in INCLUDE.findall(handle.read()):
                    other, fault = resolve(found, by_name, unit, included)
                    if fault:
                        errors.append(f"{key}: {fault}")
                    elif other and other != key:
                        targets.add(other)
        edges[key] = targets
    for key, targets in sorted(edges.items()):
        if found[key]["layer"] is None:
            continue
        mine = ORDER.index(found[key]["layer"])
        for other in sorted(targets):
            if found[other]["layer"] is None:
                continue
            if ORDER.index(found[other]["layer"]) > mine:
                errors.append(f"{key} ({found[key]['layer']}) includes {other} ({found[other]['layer']})")
    # Cycles among units (Tarjan's strongly connected components).
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges[node]):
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
        out(error)
    if not errors and not listing:
        out(f"{len(found)} units, no upward include, no cycle")
    return len(errors)


def main():
    parser = argparse.ArgumentParser(description="Checks the includes of the tool's units against their layers.")
    parser.add_argument("--list", action="store_true", help="print each unit with its layer")
    parser.add_argument("--root", default=ROOT, help="the tree to check (default: the tool's)")
    args = parser.parse_args()
    return 1 if check(os.path.abspath(args.root), listing=args.list) else 0


if __name__ == "__main__":
    sys.exit(main())

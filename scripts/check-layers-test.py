#!/usr/bin/env python3
"""Runs scripts/check-layers.py on small scratch trees: each case a layer map and a few units,
and whether the check must pass."""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

MAP = """# defaults
low/*    base
mid/*    logic
top/*    windows
app/*    programs
# exceptions
mid/Form*      windows
mid/Helper     windows
top/Model      logic
"""

# (case, files {path: text}, must pass, a text the output must hold)
CASES = [
    ("downward includes pass", {"low/A.h": "", "mid/B.h": '#include "A.h"\n',
                                "top/FormC.cpp": '#include "B.h"\n#include "A.h"\n'}, True, "no upward include"),
    ("an upward include fails", {"low/A.h": '#include "B.h"\n', "mid/B.h": ""}, False,
     "low/A (base) includes mid/B (logic)"),
    ("a cycle in one layer fails", {"mid/B.h": '#include "D.h"\n', "mid/D.cpp": '#include "B.h"\n'}, False,
     "include cycle: mid/B <-> mid/D"),
    ("an exception by pattern is honoured", {"mid/FormE.h": '#include "FormF.h"\n', "top/FormF.h": ""}, True,
     "no upward include"),
    ("an exception by name is honoured", {"mid/Helper.h": '#include "View.h"\n', "top/View.h": ""}, True,
     "no upward include"),
    ("an exception is held to its layer", {"top/Model.h": '#include "View.h"\n', "top/View.h": ""}, False,
     "top/Model (logic) includes top/View (windows)"),
    ("same file names in two folders are two units",
     {"app/main.cpp": '#include "View.h"\n', "top/View.h": "", "top/main.cpp": ""}, True, "3 units"),
    ("a unit the map does not place fails", {"other/X.h": ""}, False, "other/X: no line of layers.txt"),
]


class CheckLayers(unittest.TestCase):
    def run_case(self, files, layer_map=MAP, listing=False):
        with tempfile.TemporaryDirectory() as root:
            with open(os.path.join(root, "layers.txt"), "w", encoding="utf-8") as handle:
                handle.write(layer_map)
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as handle:
                    handle.write(text)
            lines = []
            faults = check_layers.check(root, listing=listing, out=lines.append)
            return faults, "\n".join(lines)

    def test_cases(self):
        for name, files, passes, expected in CASES:
            with self.subTest(name):
                faults, output = self.run_case(files)
                self.assertEqual(faults == 0, passes, output)
                self.assertIn(expected, output)

    def test_list_names_each_unit_with_its_layer(self):
        faults, output = self.run_case({"app/main.cpp": "", "top/main.cpp": "", "mid/Helper.h": ""}, listing=True)
        self.assertEqual(faults, 0, output)
        self.assertEqual(output.splitlines(), ["programs  app/main", "windows   mid/Helper", "windows   top/main"])

    def test_a_malformed_map_line_fails(self):
        faults, output = self.run_case({"low/A.h": ""}, layer_map="low/* basement\n")
        self.assertEqual(faults, 1)
        self.assertIn('unknown layer "basement"', output)


if __name__ == "__main__":
    unittest.main()

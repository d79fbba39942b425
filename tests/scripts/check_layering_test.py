#!/usr/bin/env python3
"""Runs scripts/check-layering over small trees made in a temporary folder."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-layering")
ORDER = "# not the list: set(TROVIKA_MODULES high low)\nset(TROVIKA_MODULES low\n    mid high)\n"


def run_over(files):
    """Writes the files (path -> text) into a new tree and checks it: (status, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayeringTest(unittest.TestCase):
    def test_an_upward_include_fails_naming_the_file_line_and_header(self):
        status, out = run_over({
            "CMakeLists.txt": ORDER,
            "low/Low.h": "#pragma once\n",
            "mid/Mid.cpp": '#include "mid/Mid.h"\n\n#include "low/Low.h"\n#include "high/High.h"\n',
            "high/High.h": "#pragma once\n",
        })
        self.assertEqual(status, 1, out)
        self.assertIn('mid/Mid.cpp:4: includes "high/High.h", but high sits above mid', out)
        self.assertNotIn("Low.h", out)

    def test_each_kind_of_upward_include_is_found(self):
        cases = {
            "quoted, in a header": ("low/A.h", '#include "mid/B.h"\n'),
            "angle brackets": ("low/A.cpp", "#include <high/B.h>\n"),
            "spaced directive": ("mid/A.cc", '  #  include "high/B.h"\n'),
            "nested folder": ("low/deep/er/A.cpp", '#include "high/x/B.h"\n'),
        }
        for name, (path, text) in cases.items():
            with self.subTest(name):
                status, out = run_over({"CMakeLists.txt": ORDER, path: text})
                self.assertEqual(status, 1, out)
                self.assertIn(path + ":1:", out)

    def test_own_lower_and_outside_includes_pass(self):
        status, out = run_over({
            "CMakeLists.txt": ORDER,
            "high/A.cpp": '#include "high/A.h"\n#include "mid/B.h"\n#include "low/C.h"\n',
            "mid/B.h": '#include <vector>\n#include "support/Helper.h"\n#include "other/D.h"\n',
            # Only the listed folders are checked; tests may include any of them.
            "tests/low/T.cpp": '#include "high/A.h"\n',
            # Only the #include lines count.
            "low/C.h": '// see "high/A.h"\nconst char* kPath = "high/A.h";\n',
            "low/notes.txt": '#include "high/A.h"\n',
        })
        self.assertEqual(status, 0, out)
        self.assertEqual(out, "")

    def test_a_tree_without_the_order_is_refused(self):
        status, out = run_over({"CMakeLists.txt": "project(X)\n", "low/A.cpp": ""})
        self.assertEqual(status, 2)
        self.assertIn("no TROVIKA_MODULES", out)


if __name__ == "__main__":
    unittest.main()

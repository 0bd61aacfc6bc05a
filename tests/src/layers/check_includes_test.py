"""scripts/check-includes on small trees: the order holds, and each include against it (up the
order, sideways to a module not listed as used, from engine/ into src/) fails with the file,
the line and the rule; the repository's own tree passes."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[3]
CHECK = ROOT / "scripts" / "check-includes"

LAYERS = """\
# module | files | uses
shared   | shared/              |
low      | low/ split/low_part  | shared
side     | side/                | shared
high     | high/ split/         | shared low
"""


def run(root):
    return subprocess.run([sys.executable, str(CHECK), "--root", str(root)],
                          capture_output=True, text=True)


class CheckIncludesTest(unittest.TestCase):
    def tree(self, files):
        folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        (folder / "src").mkdir()
        (folder / "src" / "layers.txt").write_text(LAYERS)
        for name, text in files.items():
            path = folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return folder

    def test_includes_down_the_order_pass(self):
        folder = self.tree({
            "src/shared/types.h": "#pragma once\n",
            "src/low/a.cpp": '#include "src/shared/types.h"\n#include "engine/core/stage.h"\n',
            "src/split/low_part.h": '#include "src/low/a.h"\n',
            "src/split/top.cpp": '#include "src/split/low_part.h"\n#include "src/low/a.h"\n',
            "src/high/b.cpp": '#include "src/high/b.h"\n#include "src/low/a.h"\n',
        })
        result = run(folder)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_include_against_the_order_is_named_with_its_rule(self):
        cases = {
            "upward": ("src/low/a.cpp", '#include "src/high/b.h"\n',
                       "src/low/a.cpp:1: includes src/high/b.h: high stands above low"),
            "a split folder's lower part": ("src/split/low_part.cpp",
                                            '#include "src/split/top.h"\n',
                                            "src/split/low_part.cpp:1: includes src/split/top.h:"
                                            " high stands above low"),
            "sideways": ("src/high/b.cpp", '\n#include "src/side/c.h"\n',
                         "src/high/b.cpp:2: includes src/side/c.h: high does not use side"),
            "engine into src": ("engine/core/x.cpp", '#include "src/shared/types.h"\n',
                                "engine/core/x.cpp:1: includes src/shared/types.h: engine/"),
            "src into player": ("src/shared/y.cpp", '#include "player/window.h"\n',
                                "src/shared/y.cpp:1: includes player/window.h: src/ never"),
            "a file of no module": ("src/stray/z.cpp", "\n", "src/stray/z.cpp: belongs to no"),
        }
        for name, (path, text, message) in cases.items():
            with self.subTest(name):
                result = run(self.tree({path: text}))
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)

    def test_a_module_may_use_only_modules_below_it(self):
        folder = self.tree({})
        (folder / "src" / "layers.txt").write_text("low | low/ | high\nhigh | high/ |\n")
        result = run(folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn("low uses high, which is not a module below it", result.stderr)

    def test_the_repository_holds_its_order(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()

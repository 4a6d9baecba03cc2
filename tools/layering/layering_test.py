#!/usr/bin/env python3
"""Tests of the layering check on small trees of its own."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'layering.py')


def run(files):
    with tempfile.TemporaryDirectory() as src:
        for path, text in files.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        # Every allowed tie must be present, or the check reports it unused.
        for path, header in TIES:
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'a') as f:
                f.write(f'#include "{header}"\n')
        done = subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True)
        return done.returncode, done.stdout


sys.path.insert(0, os.path.dirname(SCRIPT))
import layering  # noqa: E402

TIES = list(layering.ALLOWED)


class LayeringTest(unittest.TestCase):
    def test_includes_that_point_down_pass(self):
        code, out = run({
            'world/Gameobj.cpp': '#include "world/Gameobj.h"\n#include "shell/Globals.h"\n#include "platform/Path.h"\n',
            'stages/sky/Tsstage1.cpp': '#include "heroines/Playerrula.h"\n#include "world/Gameobj.h"\n',
            'app/Unit1.cpp': '#include "frontend/Tstitle.h"\n#include "stages/sky/Tsstage1.h"\n',
        })
        self.assertEqual(code, 0, out)

    def test_upward_and_sideways_includes_name_file_line_and_rule(self):
        cases = [
            ('world/Tsstagebase.cpp', '#include "heroines/Playerkestra.h"\n',
             'world/Tsstagebase.cpp:1: "heroines/Playerkestra.h": world may not include heroines, a layer above it'),
            ('world/Tsstagebase.cpp', '// a stage\n#include "stages/sky/Tsstage1.h"\n',
             'world/Tsstagebase.cpp:2: "stages/sky/Tsstage1.h": world may not include stages/sky, a layer above it'),
            ('frontend/Tstitle.cpp', '#include "app/Unit1.h"\n',
             'frontend/Tstitle.cpp:1: "app/Unit1.h": frontend may not include app, a layer above it'),
            ('stages/sky/Tsstage1.cpp', '#include "stages/sunset/Enyuyake.h"\n',
             'stages/sky/Tsstage1.cpp:1: "stages/sunset/Enyuyake.h": stages/sky may not include stages/sunset, '
             'a layer beside it'),
            ('music/Musicobj.cpp', '#include "network/Dplayobj.h"\n',
             'music/Musicobj.cpp:1: "network/Dplayobj.h": music may not include network, a layer beside it'),
            ('platform/Path.cpp', '#include "shell/Globals.h"\n',
             'platform/Path.cpp:1: "shell/Globals.h": platform includes no game header'),
            ('shell/Globals.cpp', '#include "Gameobj.h"\n',
             'shell/Globals.cpp:1: "Gameobj.h" names no layer'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                code, out = run({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_tie_is_allowed_only_for_its_file(self):
        path, header = TIES[0]
        other = os.path.join(os.path.dirname(path), 'Other.cpp')
        code, out = run({other: f'#include "{header}"\n'})
        self.assertEqual(code, 1, out)
        self.assertIn(other + ':1:', out)


if __name__ == '__main__':
    unittest.main()

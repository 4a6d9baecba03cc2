#!/usr/bin/env python3
"""Tests of the vocabulary check on small trees of its own."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'vocabulary.py')

HEADERS = {
    'src/shell/Mymath.h': '#pragma once\n// Positions count in 1/128 pixel.\nconstexpr int32_t Px = 128;\n',
    'src/shell/Soundslot.h': '#pragma once\nconstexpr int32_t ExplosionSound = 0;\n'
                             'inline constexpr const char* EffectNames[1] = {"bomb1"};\n',
    'src/world/Spritegroup.h': '#pragma once\nconstexpr int32_t BulletGroup = 25;\n',
    'src/world/Drawmode.h': '#pragma once\nconstexpr uint8_t Hidden = 1;\n',
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**HEADERS, **files}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class VocabularyTest(unittest.TestCase):
    def test_names_used_from_their_headers_pass(self):
        code, out = run({
            'src/world/Enemybase.cpp': '#include "shell/Mymath.h"\nnamespace {\nconst int32_t SparkSpeed = 3 * Px;\n}\n'
                                       'void F() {\n    GameObj->AllocGroup(BulletGroup, 380);\n'
                                       '    s.DrawMode = Hidden;\n    DSound->Play(ExplosionSound);\n'
                                       '    GameObj->CreateSprite(&TplShot, BulletGroup, Trunc32(x * 2), 0);\n}\n',
            'tests/world/Enemybase_test.cpp': 'void T() { world.AllocGroup(3, 10); }\n',
        })
        self.assertEqual(code, 0, out)
        self.assertIn('5 shared names', out)

    def test_each_finding_names_file_line_and_rule(self):
        cases = [
            ('src/world/Enemybase.cpp', 'namespace {\n\nconst int32_t Px = 128;\n}\n',
             'src/world/Enemybase.cpp:3: Px is defined a second time; it is shell/Mymath.h\'s'),
            ('tests/world/Enemybase_test.cpp', 'struct T {\n    static constexpr int32_t Px = 128;\n};\n',
             'tests/world/Enemybase_test.cpp:2: Px is defined a second time'),
            ('src/app/Unit1.cpp', 'const char* const EffectNames[] = {"bomb1"};\n',
             'src/app/Unit1.cpp:1: EffectNames is defined a second time'),
            ('src/frontend/Tstitle.cpp', 'const int32_t SubPixels = 128;\n',
             'src/frontend/Tstitle.cpp:1: SubPixels = 128 names the sub-pixel unit again; use Px'),
            ('src/world/Tsstagebase.cpp', 'void F()\n{\n    GameObj->AllocGroup(25, 380);\n}\n',
             'src/world/Tsstagebase.cpp:3: AllocGroup with a literal group'),
            ('src/world/Actor.cpp', '    int32_t i = GameObj->CreateSprite(&TplTalk, 7, 600 * Px, 0);\n',
             'src/world/Actor.cpp:1: CreateSprite with a literal group'),
            ('src/world/Actor.cpp', '    s.DrawMode = 1;\n',
             'src/world/Actor.cpp:1: a literal draw mode'),
            ('src/world/Actor.cpp', '    if (s->DrawMode != 2)\n',
             'src/world/Actor.cpp:1: a literal draw mode'),
            ('src/world/Actor.cpp', '    DSound->Play(0);\n',
             'src/world/Actor.cpp:1: DSound->Play of a literal slot'),
            ('src/stages/floor/Tsstage2.cpp', '    PhaseTag = 0x30000000;\n',
             'src/stages/floor/Tsstage2.cpp:1: a literal phase tag'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                code, out = run({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_local_name_of_its_own_and_the_platform_pass(self):
        code, out = run({
            'src/frontend/Tsplayerselect.cpp': 'namespace {\nconst int32_t SparkleGroup = 1;\n}\n',
            'src/platform/Font.cpp': 'namespace {\nconst int32_t Px = 128;\n}\n',
            'src/world/Actor.cpp': '// GameObj->AllocGroup(25, 380) was the old way\n',
        })
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/env python3
"""Checks that the game's shared vocabulary is defined once and used by name.

The shared names are the constants defined at file scope in the headers listed below. The check
fails when src/ or tests/ defines one of them again, when a constant of 128 is named as a
sub-pixel unit, or when a literal number stands where a sprite group, a draw mode or a sound slot
is meant: AllocGroup(25, ...), the group of CreateSprite, DrawMode = 1, DSound->Play(0), and a
phase tag written as a number.
The platform layer includes no game header, so it is not read.

Usage: vocabulary.py [--list] [ROOT]   (default: the tree above tools/; reads ROOT/src and ROOT/tests)
Prints each finding as FILE:LINE: rule, and exits 1 if there is any; --list prints the shared
names with their headers instead.
"""
import os
import re
import sys

# The headers of the shared vocabulary, relative to src/.
HEADERS = [
    'shell/Mymath.h',        # the sub-pixel unit, Pi, the character table
    'shell/Difficulty.h',
    'shell/Soundslot.h',     # sound slots and their file names
    'shell/Tscene.h',        # the phase tags of the lock-step
    'world/Gameobj.h',       # the sprite pool
    'world/Spritegroup.h',
    'world/Drawmode.h',
    'world/Tsstagebase.h',   # stage results
    'world/Enemyboss.h',     # boss states
    'world/Playerbase.h',    # player states
]

DEFINITION = re.compile(
    r'^\s*(?:static\s+)?(?:inline\s+)?(?:constexpr|const)\s+(?:const\s+)?(?:unsigned\s+|signed\s+)?[A-Za-z_][\w:]*'
    r'(?:\s*\*\s*const\b|\s*\*)?\s+(?!const\b)([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*=\s*([^;{]*)')
FILE_SCOPE = re.compile(r'^(?:inline\s+)?(?:constexpr|const)\s')
SUBPIXEL_NAME = re.compile(r'(?i)^(px|subpixels?|pixelunit|unit)$')
ALLOC_GROUP = re.compile(r'\bAllocGroup\s*\(\s*-?\d')
DRAW_MODE = re.compile(r'\bDrawMode\s*(?:=|==|!=)\s*-?\d')
PLAY = re.compile(r'\bDSound\s*->\s*Play\s*\(\s*-?\d')
PHASE_TAG = re.compile(r'\bPhaseTag\s*=\s*0[xX]')
CREATE_SPRITE = re.compile(r'\bCreateSprite\s*\(')
INTEGER = re.compile(r'^-?(?:0[xX][0-9a-fA-F]+|\d+)$')


def strip_comment(line):
    at = line.find('//')
    return line if at < 0 else line[:at]


def shared_names(src):
    """Name -> header for each file-scope constant of the vocabulary headers."""
    names = {}
    for header in HEADERS:
        path = os.path.join(src, header)
        if not os.path.exists(path):
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            for line in f:
                if not FILE_SCOPE.match(line):
                    continue
                m = DEFINITION.match(strip_comment(line))
                if m:
                    names[m.group(1)] = header
    return names


def second_argument(text, start):
    """The second argument of the call whose '(' is at start, or None when it is not on this line."""
    depth = 0
    args = []
    begin = start + 1
    for i in range(start, len(text)):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                args.append(text[begin:i])
                break
        elif c == ',' and depth == 1:
            args.append(text[begin:i])
            begin = i + 1
    return args[1].strip() if len(args) > 1 else None


def source_files(root):
    for top in ('src', 'tests'):
        base = os.path.join(root, top)
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith(('.cpp', '.h')):
                    full = os.path.join(folder, name)
                    yield top, os.path.relpath(full, base).replace(os.sep, '/'), full


def check(root):
    src = os.path.join(root, 'src')
    names = shared_names(src)
    problems = []
    for top, rel, full in source_files(root):
        if top == 'src' and rel.split('/')[0] in ('platform', 'resources'):
            continue
        shown = f'{top}/{rel}'
        with open(full, encoding='utf-8', errors='replace') as f:
            lines = f.readlines()
        for number, raw in enumerate(lines, 1):
            line = strip_comment(raw)
            m = DEFINITION.match(line)
            if m:
                name, value = m.group(1), m.group(2).strip()
                if name in names:
                    if not (top == 'src' and rel == names[name]):
                        problems.append(f'{shown}:{number}: {name} is defined a second time; it is {names[name]}\'s')
                elif SUBPIXEL_NAME.match(name) and value == '128':
                    problems.append(f'{shown}:{number}: {name} = 128 names the sub-pixel unit again; use Px')
            if top != 'src':
                continue
            if ALLOC_GROUP.search(line):
                problems.append(f'{shown}:{number}: AllocGroup with a literal group; name it')
            if DRAW_MODE.search(line):
                problems.append(f'{shown}:{number}: a literal draw mode; use world/Drawmode.h')
            if PLAY.search(line):
                problems.append(f'{shown}:{number}: DSound->Play of a literal slot; use shell/Soundslot.h')
            if PHASE_TAG.search(line):
                problems.append(f'{shown}:{number}: a literal phase tag; use those of shell/Tscene.h')
            for call in CREATE_SPRITE.finditer(line):
                group = second_argument(line, call.end() - 1)
                if group is not None and INTEGER.match(group):
                    problems.append(f'{shown}:{number}: CreateSprite with a literal group; name it')
    return names, problems


def main(argv):
    args = argv[1:]
    listing = '--list' in args
    args = [a for a in args if a != '--list']
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    if listing:
        names = shared_names(os.path.join(os.path.normpath(root), 'src'))
        for name in sorted(names, key=lambda n: (names[n], n)):
            print(f'{names[name]}: {name}')
        return 0
    names, problems = check(os.path.normpath(root))
    for p in problems:
        print(p)
    if problems:
        print(f'vocabulary: {len(problems)} finding(s) over {len(names)} shared names')
        return 1
    print(f'vocabulary: {len(names)} shared names, each defined once and used by name')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks that the includes of src/ point down the layers.

From the top: app; frontend; the stage folders; heroines; world; music and network; shell; platform.
A file may include headers of its own folder and of the layers below it. A stage folder includes
another stage's only through a tie listed below. Each allowed tie names one file and one header,
with the reason the game's design needs it.

Usage: layering.py [SRC_DIR]   (default: the src/ beside tools/)
Prints each offending include as FILE:LINE: rule, and exits 1 if there is any.
"""
import os
import re
import sys

# Lower number, lower layer.
RANKS = {
    'platform': 0,
    'shell': 1,
    'music': 2,
    'network': 2,
    'world': 3,
    'heroines': 4,
    'stages': 5,
    'frontend': 6,
    'app': 7,
}

# (including file, included header): why the design needs the tie.
ALLOWED = {
    ('shell/Readdata.cpp', 'world/Gameobj.h'):
        "the text reader splits lines by the world's lead-byte rule of the chosen language",
    ('shell/Hiscore.cpp', 'world/Playerbase.h'):
        "a stage record is merged from a player's results of the stage, named by player number",
    ('shell/Tscene.cpp', 'world/Gameobj.h'):
        "the screen base skips drawing by the world's frame skip",
    ('shell/Tscene.cpp', 'network/Dplayobj.h'):
        "the screen base runs the lock-step only while the session is active",
    ('stages/tunnel/Tsstage3.cpp', 'stages/floor/Tsstage2.h'):
        "the tunnel stage reuses pieces of the floor stage",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer key of a path relative to src/: 'stages/<stage>' for the stage folders."""
    parts = path.split('/')
    if parts[0] == 'stages' and len(parts) > 2:
        return 'stages/' + parts[1]
    return parts[0]


def rank_of(layer):
    return RANKS.get(layer.split('/')[0])


def check(src):
    problems = []
    used = set()
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h')):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, src).replace(os.sep, '/')
            own = layer_of(rel)
            if rank_of(own) is None:
                continue
            with open(full, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    if '/' not in header:
                        if os.path.exists(os.path.join(folder, header)):
                            continue  # the unit's neighbour, or a generated file
                        problems.append(f'{rel}:{number}: "{header}" names no layer; write it as "<folder>/{header}"')
                        continue
                    target = layer_of(header)
                    target_rank = rank_of(target)
                    if target_rank is None or target == own:
                        continue
                    if (rel, header) in ALLOWED:
                        used.add((rel, header))
                        continue
                    if own == 'platform':
                        problems.append(f'{rel}:{number}: "{header}": platform includes no game header')
                    elif target_rank > rank_of(own):
                        problems.append(f'{rel}:{number}: "{header}": {own} may not include {target}, a layer above it')
                    elif target_rank == rank_of(own):
                        problems.append(f'{rel}:{number}: "{header}": {own} may not include {target}, a layer beside it')
    for tie in sorted(set(ALLOWED) - used):
        problems.append(f'{tie[0]}: the allowed tie to "{tie[1]}" is no longer used; remove it from the list')
    return problems


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'src')
    problems = check(os.path.normpath(src))
    for p in problems:
        print(p)
    if problems:
        print(f'layering: {len(problems)} include(s) point up or across the layers')
        return 1
    print('layering: every include points down')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

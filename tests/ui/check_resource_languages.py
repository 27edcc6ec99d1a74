#!/usr/bin/env python3
"""Every interface language must carry the same dialog, menu and string ids as English,
with the same control classes, styles and geometry; only the texts may differ."""

import glob
import os
import re
import sys

CONTROL = re.compile(r'^\s*CONTROL\s+"((?:[^"]|"")*)",\s*(\w+),\s*"(\w+)",\s*([^,]+),\s*(\d+, \d+, \d+, \d+)(?:,\s*(\w+))?\s*$')
MENUITEM = re.compile(r'^\s*MENUITEM\s+(?:SEPARATOR|"((?:[^"]|"")*)",\s*(\w+))\s*$')
STRING = re.compile(r'^\s*(\d+),\s*"((?:[^"]|"")*)"\s*$')


def parse(path):
    text = open(path, encoding='utf-8').read()
    controls, menu, strings, problems = [], [], {}, []
    section = None
    for line in text.splitlines():
        if line.startswith('IDD_MAIN DIALOGEX'):
            section = 'dialog'
            controls.append(('dialog', line.strip()))
        elif line.startswith('IDM_TASK_MENU MENU'):
            section = 'menu'
        elif line.startswith('STRINGTABLE'):
            section = 'strings'
        elif section == 'dialog' and line.startswith(('STYLE', 'EXSTYLE', 'FONT')):
            controls.append(('dialog', line.strip()))
        elif section == 'dialog' and (m := CONTROL.match(line)):
            controls.append((m.group(2), m.group(3), m.group(4), m.group(5), m.group(6)))
        elif section == 'menu' and line.strip().startswith(('POPUP', 'MENUITEM')):
            m = MENUITEM.match(line)
            menu.append('POPUP' if line.strip().startswith('POPUP') else (m.group(2) if m and m.group(2) else 'SEPARATOR'))
            if m and m.group(1) is not None and not m.group(1):
                problems.append('empty menu text for %s' % m.group(2))
        elif section == 'strings' and (m := STRING.match(line)):
            strings[int(m.group(1))] = m.group(2)
    return controls, menu, strings, problems


def main():
    folder = sys.argv[1]
    files = sorted(glob.glob(os.path.join(folder, '*.rc')))
    reference = parse(os.path.join(folder, 'en.rc'))
    errors = []
    if len(files) != 8:
        errors.append('expected eight language files, found %d' % len(files))
    for path in files:
        name = os.path.basename(path)
        controls, menu, strings, problems = parse(path)
        errors += ['%s: %s' % (name, p) for p in problems]
        if controls != reference[0]:
            errors.append('%s: dialog 102 differs from English in ids, styles or geometry' % name)
        if menu != reference[1]:
            errors.append('%s: menu 104 differs from English in ids or order' % name)
        if sorted(strings) != sorted(reference[2]):
            errors.append('%s: string ids %s differ from English' % (name, sorted(set(strings) ^ set(reference[2]))))
        for sid, text in strings.items():
            if not text.endswith('\\0') or len(text) <= 2:
                errors.append('%s: string %d is empty or lacks its stored NUL' % (name, sid))
            if 116 <= sid <= 121 and not text.endswith('\\t\\0'):
                errors.append('%s: info tip label %d must end in a tab' % (name, sid))
        if strings.get(127, '').count('\\n') != 2:
            errors.append('%s: the empty-list text must run over three lines' % name)
    for e in errors:
        print(e)
    print('%d language files checked, %d problem(s)' % (len(files), len(errors)))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())

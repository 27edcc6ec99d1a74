#!/usr/bin/env python3
"""The house naming rules, checked over the sources:
- a type the code defines is named t_Something (class, struct, union, enum, alias);
- a namespace of ours is named n_something;
- an enumerator is named kSomething;
- a platform backend lives in a posix/ or win32/ folder, never in a posix_/win32_ file.
Names the design fixes (given_names.txt) and the test suites' fixture classes, whose names
are the suites' names, are exempt.

check_names.py ROOT                     prints every offence, fails when there is one
check_names.py --expect FILE ROOT       passes when the offences are exactly those in FILE
"""
import os
import re
import sys

FOLDERS = ['app', 'bench', 'bundle', 'cli', 'engine', 'system', 'tests', 'tools', 'ui']
SUFFIXES = ('.c', '.cpp', '.h', '.in')
HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, 'naming_cases')  # the checker's own bad examples

# Comments and literals blanked out, so that only code is read.
TOKEN = re.compile(r'''(?P<skip>//[^\n]*|/\*.*?\*/|(?:u8|[uUL])?R"(?P<d>[^(\s]*)\(.*?\)(?P=d)"
                       |(?:u8|[uUL])?"(?:\\.|[^"\\\n])*"|(?:u8|[uUL])?'(?:\\.|[^'\\\n])+')
                      |(?P<keep>.)''', re.S | re.X)
TYPE = re.compile(r'\b(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)\s*(?:final\s*)?[{:]')
ALIAS = re.compile(r'\busing\s+(\w+)\s*=')
NAMESPACE = re.compile(r'\bnamespace\s+([\w:]+)\s*\{')
ENUM_BODY = re.compile(r'\benum\b[^{};()]*\{([^}]*)\}')
FIXTURE = re.compile(r'\b(?:TEST_F|TEST_P)\s*\(\s*(\w+)')


def code_of(text):
    return ''.join(m.group('keep') or '\n' * m.group(0).count('\n') or ' ' for m in TOKEN.finditer(text))


def sources(root):
    for folder in FOLDERS:
        for path, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if d != '__pycache__' and os.path.join(path, d) != CASES]
            for name in sorted(files):
                if name.endswith(SUFFIXES) and not name.endswith('.cmake.in'):
                    yield os.path.join(path, name)


def offences(root, given):
    texts = {p: code_of(open(p, encoding='utf-8', errors='replace').read()) for p in sources(root)}
    fixtures = {m.group(1) for t in texts.values() for m in FIXTURE.finditer(t)}
    found = set()
    for path, code in texts.items():
        rel = os.path.relpath(path, root).replace(os.sep, '/')
        stem = os.path.splitext(os.path.basename(rel))[0]
        if re.match(r'(posix|win32)_', stem) or re.search(r'_(posix|win32)$', stem):
            found.add(('file', rel))
        for rx in (TYPE, ALIAS):
            for m in rx.finditer(code):
                name = m.group(1)
                if not name.startswith('t_') and name not in given and name not in fixtures:
                    found.add(('type', name))
        for m in NAMESPACE.finditer(code):
            for part in m.group(1).split('::'):
                if not part.startswith('n_') and part not in given:
                    found.add(('namespace', part))
        for m in ENUM_BODY.finditer(code):
            for item in m.group(1).split(','):
                name = item.split('=')[0].strip()
                if name and not name.startswith('@') and not re.match(r'k[A-Z0-9]', name) \
                        and name not in given:
                    found.add(('enumerator', name))
    return found


def main(argv):
    expect = None
    if argv[:1] == ['--expect']:
        expect, argv = argv[1], argv[2:]
    root = argv[0]
    with open(os.path.join(HERE, 'given_names.txt')) as f:
        given = {line.split('#')[0].strip() for line in f} - {''}
    found = offences(root, given)
    if expect is not None:
        wanted = {tuple(line.split()) for line in open(expect) if line.strip()}
        for kind, name in sorted(wanted - found):
            print(f'not reported: {kind} {name}')
        for kind, name in sorted(found - wanted):
            print(f'reported but not expected: {kind} {name}')
        return 0 if found == wanted else 1
    for kind, name in sorted(found):
        print(f'{kind} {name}: not named by the house rules (t_ types, n_ namespaces, k enumerators, '
              'posix/ and win32/ folders)')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Checks the IDE's includes against scripts/include_rules.table.

  scripts/include_rules.py [--root DIR] [--table FILE]
      Prints every include the table does not allow and fails when there is any.
  scripts/include_rules.py --planted [--root DIR] [--table FILE]
      Copies ide/ into a scratch folder, plants includes the table forbids
      and fails unless each of them is reported (the check itself is tested).
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"(ide/[^"]+)"', re.MULTILINE)
PORT_WIDGET = re.compile(r'class\s+\w+\s*:\s*public\s+Q(?:Widget|MainWindow|Dialog)\s*,[^{]*\bpublic\s+\w*Port\b')
SOURCES = ('.h', '.cpp', '.hpp', '.c')
# Folders outside ide/ that must not include it (fuzz/ and bench/ may).
OTHER_ROOTS = ('vm', 'compiler', 'platform')


def glob_regex(pattern, area):
    pattern = pattern.replace('@', area)
    out = ''
    i = 0
    while i < len(pattern):
        if pattern.startswith('**', i):
            out += '.*'
            i += 2
        elif pattern[i] == '*':
            out += '[^/]*'
            i += 1
        else:
            out += re.escape(pattern[i])
            i += 1
    return re.compile(out + r'\Z')


def matches(pattern, path, area=''):
    return glob_regex(pattern, area).match(path) is not None


def area_of(path):
    parts = path.split('/')
    return '/'.join(parts[:2]) if len(parts) > 2 else path


class Table:
    def __init__(self, path):
        self.allow = []    # (files, [includes])
        self.windows = []  # patterns
        self.exceptions = set()
        for number, line in enumerate(open(path, encoding='utf-8'), 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            rule, _, reason = line.partition('|')
            words = rule.split()
            if not reason.strip() or len(words) < 2:
                raise SystemExit(f'{path}:{number}: a row is "KIND PATTERNS... | reason"')
            kind, args = words[0], words[1:]
            if kind == 'allow':
                self.allow.append((args[0], args[1:]))
            elif kind == 'window' and len(args) == 1:
                self.windows.append(args[0])
            elif kind == 'except' and len(args) == 2:
                self.exceptions.add((args[0], args[1]))
            else:
                raise SystemExit(f'{path}:{number}: unknown row "{rule.strip()}"')


def sources(root, folder):
    for directory, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
        for name in sorted(files):
            if name.endswith(SOURCES):
                full = os.path.join(directory, name)
                yield os.path.relpath(full, root).replace(os.sep, '/'), full


def includes_of(full):
    with open(full, encoding='utf-8', errors='replace') as f:
        text = f.read()
    return text, INCLUDE.findall(text)


def check(root, table):
    problems = []
    files = list(sources(root, 'ide'))
    windows = set()
    texts = {}
    for path, full in files:
        text, includes = includes_of(full)
        texts[path] = includes
        if path.endswith('.h') and (any(matches(p, path) for p in table.windows) or PORT_WIDGET.search(text)):
            windows.add(path)
    for path, includes in texts.items():
        area = area_of(path)
        row = next((r for r in table.allow if matches(r[0], path, area)), None)
        for include in includes:
            if row is None:
                problems.append(f'{path}: includes {include}, but no row of the table covers {os.path.dirname(path)}/')
                break
            if not any(matches(p, include, area) for p in row[1]):
                problems.append(f'{path}: may not include {include} (row "{row[0]}")')
                continue
            if include in windows and not window_include_allowed(path, include, table):
                problems.append(f'{path}: includes the window header {include}; reach that window through the context and its port')
    for folder in OTHER_ROOTS:
        for path, full in sources(root, folder):
            for include in includes_of(full)[1]:
                problems.append(f'{path}: includes {include}; nothing outside ide/ includes the IDE')
    return problems


def window_include_allowed(path, header, table):
    if path.startswith('ide/app/') or (path, header) in table.exceptions:
        return True
    stem = os.path.splitext(os.path.basename(header))[0]
    return os.path.dirname(path) == os.path.dirname(header) and os.path.basename(path).startswith(stem)


# Includes the table forbids, each planted at the end of an existing file.
PLANTED = [
    ('ide/language/core/syntax', 'ide/shell/core/ide_context.h'),           # language core includes the shell
    ('ide/shell/core', 'ide/shell/views/widget_utils.h'),                 # core includes views
    ('ide/shell/core/project', 'ide/app/forms.h'),                        # core includes the app
    ('ide/shell/views/watch_window.cpp', 'ide/shell/views/explorer_form.h'),  # a window includes another's header
    ('ide/language/editor/source_code_form.cpp', 'ide/shell/views/main_window.h'),  # the editor includes the main window
]


def planted(root, table_path):
    table = Table(table_path)
    if check(root, table):
        print('include_rules: the tree has problems before anything is planted; run the plain check')
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copytree(os.path.join(root, 'ide'), os.path.join(scratch, 'ide'),
                        ignore=shutil.ignore_patterns('shipped'))
        for target, header in PLANTED:
            full = os.path.join(scratch, target)
            if os.path.isdir(full):
                full = next(f for p, f in sources(scratch, target) if os.path.dirname(p) == target)
            with open(full, encoding='utf-8') as f:
                original = f.read()
            with open(full, 'w', encoding='utf-8') as f:
                f.write(original + f'\n#include "{header}"\n')
            found = [p for p in check(scratch, table) if header in p]
            with open(full, 'w', encoding='utf-8') as f:
                f.write(original)
            if found:
                print(f'reported: {found[0]}')
            else:
                print(f'NOT reported: {header} planted in {os.path.relpath(full, scratch)}')
                failures += 1
    print(f'{len(PLANTED) - failures} passed, {failures} failed')
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--table', default=os.path.join(here, 'include_rules.table'))
    parser.add_argument('--planted', action='store_true')
    args = parser.parse_args()
    if args.planted:
        return planted(args.root, args.table)
    problems = check(args.root, Table(args.table))
    for problem in problems:
        print(problem)
    if problems:
        print(f'include_rules: {len(problems)} include(s) outside {os.path.relpath(args.table, args.root)}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

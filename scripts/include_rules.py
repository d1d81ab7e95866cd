#!/usr/bin/env python3
"""Checks includes and link lines against scripts/include_rules.table.

  scripts/include_rules.py [--root DIR] [--table FILE]
      Prints every include and every IDE link line the table does not allow
      and fails when there is any.
  scripts/include_rules.py --links [--root DIR]
      Prints the IDE's libraries and programs with the IDE libraries each links.
  scripts/include_rules.py --planted [--root DIR] [--table FILE]
      Copies the sources into a scratch folder, plants includes and link lines
      the table forbids and fails unless each of them is reported (the check
      itself is tested).

An include is read in every form the compiler takes: "a/b.h" and <a/b.h>
from the repository root (the include path), "b.h" and "../x/b.h" from the
including file's folder first. Whatever names a file of the repository is
checked, however it is spelt.
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)
PORT_WIDGET = re.compile(r'class\s+\w+\s*:\s*public\s+Q(?:Widget|MainWindow|Dialog)\s*,[^{]*\bpublic\s+\w*Port\b')
SOURCES = ('.h', '.cpp', '.hpp', '.c')
# The folders whose files are read. Nothing outside ide/ includes the IDE,
# but fuzz/ and bench/ may.
ROOTS = ('ide', 'vm', 'compiler', 'platform')
MAY_INCLUDE_IDE = ('ide/', 'fuzz/', 'bench/')
IDE_CMAKE = 'ide/CMakeLists.txt'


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
        self.only = []     # (files, [includes], reason)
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
            elif kind == 'only' and len(args) >= 2:
                self.only.append((args[0], args[1:]))
            elif kind == 'window' and len(args) == 1:
                self.windows.append(args[0])
            elif kind == 'except' and len(args) == 2:
                self.exceptions.add((args[0], args[1]))
            else:
                raise SystemExit(f'{path}:{number}: unknown row "{rule.strip()}"')

    def allow_row(self, path):
        area = area_of(path)
        return next((r for r in self.allow if matches(r[0], path, area)), None)

    def allows(self, row, path, include):
        return any(matches(p, include, area_of(path)) for p in row[1])


def sources(root, folder):
    for directory, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = sorted(d for d in dirs if not d.startswith('.') and d != 'shipped')
        for name in sorted(files):
            if name.endswith(SOURCES):
                full = os.path.join(directory, name)
                yield os.path.relpath(full, root).replace(os.sep, '/'), full


def resolve(root, path, quote, name):
    """The repository file an include names, or None (a system header)."""
    name = name.strip().replace('\\', '/')
    candidates = []
    if quote == '"':
        candidates.append(os.path.join(os.path.dirname(path), name))
    candidates.append(name)
    for candidate in candidates:
        candidate = os.path.normpath(candidate).replace(os.sep, '/')
        if candidate.startswith('../') or os.path.isabs(candidate):
            continue
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    # A header of the repository that does not exist (yet) is still the
    # repository's: the compiler would fail on it, the check reports it.
    plain = os.path.normpath(name).replace(os.sep, '/')
    if plain.split('/', 1)[0] in ROOTS and '/' in plain:
        return plain
    return None


class Tree:
    """Every source file under the checked roots with its resolved includes."""

    def __init__(self, root):
        self.root = root
        self.includes = {}  # path -> [repository paths]
        self.texts = {}
        for folder in ROOTS:
            for path, full in sources(root, folder):
                with open(full, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                self.texts[path] = text
                found = []
                for quote, name in INCLUDE.findall(text):
                    target = resolve(root, path, quote, name)
                    if target is not None and target not in found:
                        found.append(target)
                self.includes[path] = found

    def reached(self, path):
        """Every repository header path reaches, with the chain to it."""
        chains = {}
        stack = [(path, [path])]
        while stack:
            current, chain = stack.pop()
            for header in self.includes.get(current, []):
                if header not in chains and header != path:
                    chains[header] = chain + [header]
                    stack.append((header, chains[header]))
        return chains


def check_includes(tree, table):
    problems = []
    windows = {p for p in tree.includes
               if p.startswith('ide/') and p.endswith('.h')
               and (any(matches(w, p) for w in table.windows) or PORT_WIDGET.search(tree.texts[p]))}
    for path, includes in tree.includes.items():
        ide_includes = [i for i in includes if i.startswith('ide/')]
        if not path.startswith('ide/'):
            if ide_includes and not path.startswith(MAY_INCLUDE_IDE):
                problems += [f'{path}: includes {i}; nothing outside ide/ includes the IDE' for i in ide_includes]
            continue
        row = table.allow_row(path)
        for include in ide_includes:
            if row is None:
                problems.append(f'{path}: includes {include}, but no row of the table covers {os.path.dirname(path)}/')
                break
            if not table.allows(row, path, include):
                problems.append(f'{path}: may not include {include} (row "{row[0]}")')
                continue
            if include in windows and not window_include_allowed(path, include, table):
                problems.append(f'{path}: includes the window header {include}; reach that window through the context and its port')
    for files, allowed in table.only:
        for path in tree.includes:
            if not matches(files, path, area_of(path)):
                continue
            for header, chain in sorted(tree.reached(path).items()):
                if not any(matches(p, header, area_of(path)) for p in allowed):
                    through = ' -> '.join(chain[1:])
                    problems.append(f'{path}: reaches {header} (through {through}); row "only {files}" allows {" ".join(allowed)}')
    return problems


def window_include_allowed(path, header, table):
    if path.startswith('ide/app/') or (path, header) in table.exceptions:
        return True
    stem = os.path.splitext(os.path.basename(header))[0]
    return os.path.dirname(path) == os.path.dirname(header) and os.path.basename(path).startswith(stem)


# ---- link lines of ide/CMakeLists.txt ---------------------------------------

CALL = re.compile(r'\b(\w+)\s*\(([^()]*)\)', re.DOTALL)
LINK_KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE'}


def cmake_calls(text):
    text = re.sub(r'#[^\n]*', '', text)
    for match in CALL.finditer(text):
        yield match.group(1), match.group(2).split()


def link_graph(text):
    """The IDE's targets: {target: folder} and {target: [linked targets]}."""
    folders, links, globs = {}, {}, {}
    for command, args in cmake_calls(text):
        if command == 'file' and len(args) >= 3 and args[0].startswith('GLOB'):
            patterns = [a for a in args[2:] if a not in ('CONFIGURE_DEPENDS', 'LIST_DIRECTORIES', 'RELATIVE')]
            globs[args[1]] = patterns
        elif command == 'zorv_ide_library' and len(args) >= 2:
            folders[args[0]] = 'ide/' + args[1].strip('/')
            links.setdefault(args[0], []).extend(args[2:])
        elif command == 'add_executable' and len(args) >= 2:
            files = []
            for source in args[1:]:
                variable = re.fullmatch(r'\$\{(\w+)\}', source)
                files += globs.get(variable.group(1), []) if variable else [source]
            dirs = {os.path.dirname(f.replace('${CMAKE_CURRENT_SOURCE_DIR}/', '')) for f in files}
            if len(dirs) == 1 and not next(iter(dirs)).startswith('$'):
                folders[args[0]] = 'ide/' + next(iter(dirs))
        elif command == 'target_link_libraries' and len(args) >= 2:
            links.setdefault(args[0], []).extend(a for a in args[1:] if a not in LINK_KEYWORDS)
    return folders, links


def check_links(root, table):
    path = os.path.join(root, IDE_CMAKE)
    if not os.path.isfile(path):
        return []
    with open(path, encoding='utf-8') as f:
        folders, links = link_graph(f.read())
    problems = []
    for target, linked in links.items():
        folder = folders.get(target)
        if folder is None:
            continue
        # A file of the linking folder must be allowed to include a file of the linked one.
        probe = folder + '/link.cpp'
        row = table.allow_row(probe)
        for library in linked:
            if library not in folders or folders[library] == folder:
                continue
            header = folders[library] + '/link.h'
            if row is None:
                problems.append(f'{IDE_CMAKE}: {target} links {library}, but no row of the table covers {folder}/')
            elif not table.allows(row, probe, header):
                problems.append(f'{IDE_CMAKE}: {target} ({folder}) links {library} ({folders[library]}), '
                                f'which row "{row[0]}" does not allow')
    return problems


def check(root, table):
    return check_includes(Tree(root), table) + check_links(root, table)


# ---- the planted cases ---------------------------------------------------------

# (file or folder to plant in, the line appended, the path the report names).
# A folder stands for its first source file. The report is expected of the
# file planted in, or of the second file of a pair (a header planted in,
# a file that includes it).
PLANTED_INCLUDES = [
    ('ide/language/core/syntax', '#include "ide/shell/core/ide_context.h"', 'ide/shell/core/ide_context.h'),
    ('ide/shell/core', '#include "ide/shell/views/widget_utils.h"', 'ide/shell/views/widget_utils.h'),
    ('ide/shell/core/project', '#include "ide/app/forms.h"', 'ide/app/forms.h'),
    ('ide/shell/views/watch_window.cpp', '#include "ide/shell/views/explorer_form.h"', 'ide/shell/views/explorer_form.h'),
    ('ide/language/editor/source_code_form.cpp', '#include "ide/shell/views/main_window.h"', 'ide/shell/views/main_window.h'),
    # The same, spelt the other ways the compiler reads.
    ('ide/language/editor/source_code_form.cpp', '#include <ide/shell/views/main_window.h>', 'ide/shell/views/main_window.h'),
    ('ide/shell/views/watch_window.cpp', '#include "explorer_form.h"', 'ide/shell/views/explorer_form.h'),
    ('ide/language/editor/source_code_form.cpp', '#include "../../shell/views/explorer_form.h"', 'ide/shell/views/explorer_form.h'),
    ('ide/shell/core/project', '#  include "../../views/widget_utils.h"', 'ide/shell/views/widget_utils.h'),
    ('ide/shell/core', '#include "./../views/output_window.h"', 'ide/shell/views/output_window.h'),
    # The shell knows no tool area.
    ('ide/shell/views/main_window.cpp', '#include "ide/music/views/music_tools.h"', 'ide/music/views/music_tools.h'),
    ('ide/shell/core', '#include <ide/esp32/core/device_profile_store.h>', 'ide/esp32/core/device_profile_store.h'),
    ('ide/shell/views/main_window.cpp', '#include "../../simulator/views/simulator_window.h"', 'ide/simulator/views/simulator_window.h'),
    # Nothing outside ide/ includes the IDE.
    ('vm/media/engine/render.cpp', '#include <ide/shell/core/prompter.h>', 'ide/shell/core/prompter.h'),
    # The media engine knows nothing of the runtime's values, directly or through a header.
    ('vm/media/engine/render.cpp', '#include "vm/value.h"', 'vm/value.h'),
    ('vm/media/engine/sprite_data.h', '#include "../../numbers.h"', 'vm/numbers.h'),
    ('vm/physics/physics_math.h', '#include "vm/numbers.h"', 'vm/numbers.h'),
    (('vm/physics/physics_math.h', 'vm/media/engine/sprite_data.h'), '#include "vm/object.h"', 'vm/object.h'),
]

# (a change to ide/CMakeLists.txt: pattern, replacement; the text the report holds).
PLANTED_LINKS = [
    # The asset editors' windows on the shell's windows.
    (r'(zorv_ide_library\(zorv_editors_views editors/views)', r'\1 zorv_shell_views',
     'zorv_editors_views (ide/editors/views) links zorv_shell_views'),
    # The shell on a tool area, through a link line of its own.
    (r'\Z', '\ntarget_link_libraries(zorv_shell_views PUBLIC zorv_music_views)\n',
     'zorv_shell_views (ide/shell/views) links zorv_music_views'),
    (r'\Z', '\ntarget_link_libraries(zorv_shell_core PRIVATE zorv_esp32_core)\n',
     'zorv_shell_core (ide/shell/core) links zorv_esp32_core'),
]


def plant(path, change):
    with open(path, encoding='utf-8') as f:
        original = f.read()
    with open(path, 'w', encoding='utf-8') as f:
        f.write(change(original))
    return original


def planted(root, table_path):
    table = Table(table_path)
    if check(root, table):
        print('include_rules: the tree has problems before anything is planted; run the plain check')
        return 1
    failures = 0
    total = 0
    with tempfile.TemporaryDirectory() as scratch:
        for folder in ROOTS:
            shutil.copytree(os.path.join(root, folder), os.path.join(scratch, folder),
                            ignore=shutil.ignore_patterns('shipped', '.*'))
        cases = []
        for target, line, header in PLANTED_INCLUDES:
            target, where = target if isinstance(target, tuple) else (target, None)
            full = os.path.join(scratch, target)
            if os.path.isdir(full):
                full = next(f for p, f in sources(scratch, target) if os.path.dirname(p) == target)
            where = where or os.path.relpath(full, scratch).replace(os.sep, '/')
            cases.append((full, lambda text, line=line: text + f'\n{line}\n',
                          lambda p, where=where, header=header: p.startswith(where + ':') and header in p,
                          f'{line} in {where}'))
        for pattern, replacement, report in PLANTED_LINKS:
            cases.append((os.path.join(scratch, IDE_CMAKE),
                          lambda text, pattern=pattern, replacement=replacement: re.sub(pattern, replacement, text, count=1),
                          lambda p, report=report: report in p,
                          f'{IDE_CMAKE}: {report}'))
        for full, change, reported, label in cases:
            total += 1
            original = plant(full, change)
            found = [p for p in check(scratch, table) if reported(p)]
            plant(full, lambda _text: original)
            if found:
                print(f'reported: {found[0]}')
            else:
                print(f'NOT reported: {label}')
                failures += 1
    print(f'{total - failures} passed, {failures} failed')
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--table', default=os.path.join(here, 'include_rules.table'))
    parser.add_argument('--planted', action='store_true')
    parser.add_argument('--links', action='store_true')
    args = parser.parse_args()
    if args.links:
        with open(os.path.join(args.root, IDE_CMAKE), encoding='utf-8') as f:
            folders, links = link_graph(f.read())
        for target, folder in folders.items():
            linked = [t for t in dict.fromkeys(links.get(target, [])) if t in folders]
            print(f'{target:24s} {folder:26s} -> {", ".join(linked) or "(none)"}')
        return 0
    if args.planted:
        return planted(args.root, args.table)
    problems = check(args.root, Table(args.table))
    for problem in problems:
        print(problem)
    if problems:
        print(f'include_rules: {len(problems)} include(s) or link line(s) outside {os.path.relpath(args.table, args.root)}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

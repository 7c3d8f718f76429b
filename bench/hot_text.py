#!/usr/bin/python3
"""Writes the linker script that gathers the code a plain run executes at
the start of vaultmix's text (cmake/hot_text.ld):

    bench/hot_text.py BUILD_DIR cmake/hot_text.ld
    bench/hot_text.py --check BUILD_DIR cmake/hot_text.ld

The file is replaced only when the script succeeds: the build links with it.
With --check the list is computed and compared with the file instead: exit 0
when they are the same, 1 when they differ (the message names the command
that writes the file again), 77 when valgrind is missing or BUILD_DIR is not
a build the list is for (see LIST_BUILD).

Links BUILD_DIR's vaultmix again with a link map, runs it on the reference
deck under valgrind's lackey (every instruction address), and lists every
input section that holds an executed instruction, in the order of the map;
then likewise the sections that only deck C (the benchmark's other deck: a
failed search, its diagnostic and hint) executes.
A library member built for one instruction set (memmove-evex-...o) stands for
all its variants, since the processor chooses among them at run time and
valgrind's may choose another. Our own code is listed function by function
(it is compiled with -ffunction-sections). Needs valgrind. The list only moves code: a
stale one costs page faults, never a result.
"""
import bisect
import difflib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ISA = re.compile(r'-(sse2|sse4_?2?|ssse3|avx2?|avx512\w*|evex\w*|erms|rtm|x86_64|sse4)\b.*')

# The build the committed list is written from: the default build type with
# no flags of one's own, GCC 12, vaultmix linked with the list (not a
# sanitized or fuzzing build). Another build inlines and places other
# functions, so its list differs without the file being stale.
LIST_BUILD = {
    'CMAKE_BUILD_TYPE': ('', 'RelWithDebInfo'),
    'CMAKE_CXX_FLAGS': ('',),
    'CMAKE_CXX_FLAGS_RELWITHDEBINFO': ('-O2 -g -DNDEBUG',),
    'CMAKE_EXE_LINKER_FLAGS': ('',),
}
LIST_COMPILER = ('GNU', '12')
SKIP = 77


def link_with_map(build, exe, link_map):
    link = open(os.path.join(build, 'CMakeFiles/vaultmix.dir/link.txt')).read().split()
    out = link.index('-o')
    link[out + 1] = exe
    link = [a for a in link if not a.startswith('-Wl,-T,')]
    subprocess.run(link + ['-Wl,-Map=' + link_map], cwd=build, check=True)


def input_sections(link_map):
    sections, pending = [], None
    for line in open(link_map):
        whole = re.match(r'^ (\.text\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)', line)
        if whole:
            sections.append((int(whole[2], 16), int(whole[3], 16), whole[4], whole[1]))
            pending = None
            continue
        name = re.match(r'^ (\.text\S*)$', line.rstrip())
        if name:
            pending = name[1]
            continue
        rest = re.match(r'^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)', line)
        if rest and pending:
            sections.append((int(rest[1], 16), int(rest[2], 16), rest[3], pending))
        pending = None
    return sorted(s for s in sections if s[1] > 0)


def executed(exe, deck, status):
    with tempfile.TemporaryDirectory() as run:
        shutil.copy(deck, os.path.join(run, 'vaultmix.dat'))
        log = os.path.join(run, 'lackey.txt')
        done = subprocess.run(['valgrind', '--tool=lackey', '--trace-mem=yes', '--log-file=' + log, exe],
                              cwd=run, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != status:
            sys.exit(f'hot_text.py: vaultmix ended with {done.returncode} on {deck}, not {status}; '
                     f'its standard error:\n{done.stderr}')
        for line in open(log):
            if line.startswith('I '):
                yield int(line.split()[1].split(',')[0], 16)


def pattern(path, section):
    """archive:member(section) as the linker script names it."""
    m = re.match(r'(.*)\((.*)\)$', path)
    if not m:
        return f'*{os.path.basename(path)}({section})'  # an object of its own (crt1.o)
    archive, member = os.path.basename(m[1]), m[2]
    if archive == 'libc.a' and ISA.search(member):
        return f'*{archive}:{ISA.sub("-*.o", member)}(.text .text.*)'
    return f'*{archive}:{member}({section})'


def hot_sections(build, source):
    """The linker script's patterns for BUILD_DIR's vaultmix, in order."""
    with tempfile.TemporaryDirectory() as tmp:
        exe, link_map = os.path.join(tmp, 'vaultmix'), os.path.join(tmp, 'vaultmix.map')
        link_with_map(build, exe, link_map)
        sections = input_sections(link_map)
        starts = [s[0] for s in sections]

        def touched(deck, status):
            hot = set()
            for pc in executed(exe, os.path.join(source, deck), status):
                i = bisect.bisect_right(starts, pc) - 1
                if i >= 0 and pc < sections[i][0] + sections[i][1]:
                    hot.add(i)
            return hot

        # The reference deck's code first, then what deck C (1000 passes, a
        # diagnostic and its hint) adds, so that the common run stays compact.
        common = touched('examples/reference/vaultmix.dat', 0)
        extra = touched('tests/e2e/golden/C.dat', 2) - common
    # The vDSO's link map and the lookup of its functions, which a run under
    # valgrind (no vDSO) never makes.
    lines = ['*libc.a:dl-object.o(.text .text.*)', '*libc.a:dl-setup_hash.o(.text .text.*)',
             '*libc.a:dl-lookup.o(.text .text.*)', '*libc.a:strcmp-*.o(.text .text.*)']
    seen = set(lines)
    for i in sorted(common) + sorted(extra):
        p = pattern(sections[i][2], sections[i][3])
        if p and p not in seen:
            seen.add(p)
            lines.append(p)
    return lines


def linker_script(lines):
    script = ['/* The code a plain run executes, gathered at the start of the text so',
              '   that it spans a few pages rather than the whole image: each page the',
              '   run touches first costs a fault. Written by bench/hot_text.py. */',
              'SECTIONS', '{', '  .text.hot_path :', '  {']
    script += ['    ' + p for p in lines]
    script += ['  }', '}', 'INSERT BEFORE .text;']
    return '\n'.join(script) + '\n'


def cache_value(cache, name):
    m = re.search(rf'^{re.escape(name)}:[A-Z]+=(.*)$', cache, re.M)
    return m[1] if m else ''


def not_the_list_build(build):
    """Why BUILD_DIR is not a build the list is for, or None."""
    link = open(os.path.join(build, 'CMakeFiles/vaultmix.dir/link.txt')).read()
    if not re.search(r'-Wl,-T,\S*hot_text\.ld', link):
        return 'vaultmix is not linked with the list in this build (sanitizers or fuzzing)'
    cache = open(os.path.join(build, 'CMakeCache.txt')).read()
    for name, wanted in LIST_BUILD.items():
        value = cache_value(cache, name)
        if value not in wanted:
            return f'{name} is "{value}", the list is for "{wanted[-1]}"'
    compiler = glob.glob(os.path.join(build, 'CMakeFiles/*/CMakeCXXCompiler.cmake'))
    text = open(compiler[0]).read() if compiler else ''
    found = (re.search(r'CMAKE_CXX_COMPILER_ID "(\w*)"', text),
             re.search(r'CMAKE_CXX_COMPILER_VERSION "(\d+)', text))
    if not all(found) or (found[0][1], found[1][1]) != LIST_COMPILER:
        return f'the compiler is not {" ".join(LIST_COMPILER)}, whose list this is'
    return None


def check(build, source, committed):
    """The exit status of --check: 0 when `committed` is the list BUILD_DIR's
    vaultmix makes, 1 when not, SKIP when that cannot be told."""
    if not shutil.which('valgrind'):
        print('hot_text.py: valgrind is not installed: the list cannot be computed')
        return SKIP
    reason = not_the_list_build(build)
    if reason:
        print(f'hot_text.py: {build} is not the build the list is written from: {reason}')
        return SKIP
    wanted = linker_script(hot_sections(build, source))
    have = open(committed).read()
    if have == wanted:
        print(f'{committed} is current')
        return 0
    diff = list(difflib.unified_diff(have.splitlines(), wanted.splitlines(), committed, 'computed', lineterm=''))
    print('\n'.join(diff[:60] + ([f'... {len(diff) - 60} more lines'] if len(diff) > 60 else [])))
    print(f'\n{committed} is stale: the code a run executes has moved. Write it again from '
          f'this build and commit it:\n    {os.path.abspath(__file__)} {build} {committed}')
    return 1


def main():
    args = sys.argv[1:]
    checking = args[:1] == ['--check']
    if checking:
        args = args[1:]
    if len(args) != 2:
        sys.exit('usage: bench/hot_text.py [--check] BUILD_DIR OUTPUT (cmake/hot_text.ld)')
    build, output = args
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if checking:
        sys.exit(check(build, source, output))
    with open(output + '.new', 'w') as f:
        f.write(linker_script(hot_sections(build, source)))
    os.replace(output + '.new', output)


main()

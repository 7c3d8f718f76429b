"""Every quoted include names its header from an include root, and a layer
includes only its own headers and those of the layers below it:
model <- report <- run <- sweep.

The include roots (cmake/include_roots.cmake) hold the layers apart only for
a name that starts at a root. "../run/channels.hpp" from src/model, or a bare
"channels.hpp" from src/run, is found beside the including file whatever the
roots say; this check reads the includes themselves.

    python3 include_layers_check.py SOURCE_DIR

Reads SOURCE_DIR's src, tests, fuzz, bench and validation. A source of
src/LAYER (src/main.cpp: run, src/sweep_main.cpp: sweep) may include
"L/..." for LAYER and each layer below it. The tests, fuzz targets, benchmark
and validation programs may include any layer, and their own helpers from a
root of their own ("e2e/run_helpers.hpp", "fuzz/fuzz_deck.hpp"). A generated
header is named bare where its build directory is an include directory
("version.hpp"). The header must exist where the name says. A project header
in angle brackets is refused too, lest an include escape the check.

Prints each offending include as FILE:LINE: "NAME": what was expected, and
exits 1 if there is one.
"""
import pathlib
import re
import sys

# From the bottom up; cmake/include_roots.cmake lists the same order.
LAYERS = ["model", "report", "run", "sweep"]

# The programs' sources directly under src/, with the layer each links.
PROGRAMS = {"main.cpp": "run", "sweep_main.cpp": "sweep"}

# Sources outside src/ and the roots of their own helpers besides the
# layers: for tests/, each directory under it is a root.
OUTSIDE = {"tests": None, "fuzz": ["fuzz"], "bench": [], "validation": []}

# Generated headers, named bare, and where their directory is an include
# directory: version.hpp (src/version.hpp.in) comes with the run library,
# writes.inc is a benchmark recording's (bench/record.sh).
GENERATED = {
    "version.hpp": {"src/run", "src/sweep", "tests", "fuzz", "bench", "validation"},
    "writes.inc": {"bench"},
}

SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]*)[">]', re.M)


def quoted(roots):
    names = [f'"{r}/..."' for r in roots]
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " or " + names[-1]


def place(source, path):
    """(where, roots, search dirs) for a file under `source`: `where` names
    its place for GENERATED, `roots` the roots it may include from, the
    search dirs those a name is looked up under. None for a file of no known
    layer."""
    parts = path.relative_to(source).parts
    if parts[0] == "src":
        layer = parts[1] if len(parts) > 2 else PROGRAMS.get(parts[1])
        if layer not in LAYERS:
            return None
        return f"src/{layer}", LAYERS[:LAYERS.index(layer) + 1], [source / "src"]
    own = OUTSIDE[parts[0]]
    if own is None:
        own = sorted(d.name for d in (source / parts[0]).iterdir() if d.is_dir())
        return parts[0], LAYERS + own, [source / "src", source / parts[0]]
    return parts[0], LAYERS + own, [source / "src", source]


def problem(name, where, roots, dirs):
    """What is wrong with including "name" from `where`, or None."""
    components = name.split("/")
    if name.startswith("/") or ".." in components or "." in components:
        return f"a path from an include root, not one relative to the file: {quoted(roots)}"
    if len(components) == 1:
        if where in GENERATED.get(name, ()):
            return None
        return f"a header under an include root, not a bare name: {quoted(roots)}"
    if components[0] not in roots:
        return f"only {quoted(roots)} from {where} (layers {' <- '.join(LAYERS)})"
    if not any((d / name).is_file() for d in dirs):
        return f"a header that exists under {' or '.join(str(d) for d in dirs)}"
    return None


def project_roots(source):
    roots = set(LAYERS) | {r for own in OUTSIDE.values() if own for r in own}
    roots |= {d.name for d in (source / "tests").iterdir() if d.is_dir()}
    return roots


def check_file(source, path, all_roots):
    """(line, name, message) of each include of `path` that breaks the rules;
    and the number of includes read."""
    found, count = [], 0
    text = path.read_text(errors="replace")
    whereabouts = place(source, path)
    for m in INCLUDE.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        delimiter, name = m.groups()
        if whereabouts is None:
            found.append((line, name, f"a file of a known layer: add {path.name} to PROGRAMS"))
            continue
        where, roots, dirs = whereabouts
        if delimiter == "<":
            first = name.split("/")[0]
            if first in all_roots and any((d / name).is_file() for d in dirs):
                found.append((line, name, f'a project header in quotes: "{name}"'))
            continue
        count += 1
        message = problem(name, where, roots, dirs)
        if message:
            found.append((line, name, message))
    return found, count


def layers_in_cmake(source):
    text = (source / "cmake" / "include_roots.cmake").read_text()
    m = re.search(r"set\(VAULTMIX_LAYERS\s+([^)]*)\)", text)
    return m.group(1).split() if m else None


def main():
    if len(sys.argv) != 2:
        print("usage: include_layers_check.py SOURCE_DIR", file=sys.stderr)
        return 2
    source = pathlib.Path(sys.argv[1]).resolve()
    bad = 0
    cmake_layers = layers_in_cmake(source)
    if cmake_layers != LAYERS:
        print(f"cmake/include_roots.cmake: VAULTMIX_LAYERS is {cmake_layers}, "
              f"this check holds {LAYERS} from the bottom up")
        bad += 1
    all_roots = project_roots(source)
    files = includes = 0
    for tree in ["src", *OUTSIDE]:
        for path in sorted((source / tree).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            found, count = check_file(source, path, all_roots)
            files += 1
            includes += count
            for line, name, message in found:
                print(f'{path.relative_to(source)}:{line}: "{name}": expected {message}')
                bad += 1
    # A check that read nothing would pass whatever the sources say.
    if includes == 0:
        print(f"no quoted include found under {source}")
        return 1
    print(f"{includes} quoted includes in {files} files, {bad} against the rules")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

"""No function in the sources is longer than the limit (60 lines, from the
line where its declaration starts to its closing brace; lambdas and local
classes count towards the function around them).

    python3 function_length_check.py [--limit N] DIR...

Prints each function over the limit as FILE:LINE: NAME N lines and exits 1
if there is one. The reading is lexical: comments, string and character
literals and preprocessor lines are set aside, then a brace whose
statement has a parameter list and is not a control statement opens a
function.
"""
import argparse
import pathlib
import re
import sys

CONTROL = re.compile(r"\s*(if|for|while|switch|catch|do|else|try)\b")
TYPE_HEAD = re.compile(r"\b(namespace|class|struct|enum|union)\b[^()]*$")
NUMBER_BEFORE = re.compile(r"(0[xXbB][0-9a-fA-F']*|\d[\d']*)$")


def blank(text):
    """`text` with everything but its newlines made blank."""
    return re.sub(r"[^\n]", " ", text)


def code_only(src):
    """`src` with comments, literals and preprocessor lines blanked; lines
    keep their numbers."""
    out, i, n = [], 0, len(src)
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif src.startswith('R"', i) and (m := re.match(r'R"([^(\s]*)\(', src[i:])):
            j = src.find(")" + m.group(1) + '"', i)
            j = n if j < 0 else j + len(m.group(1)) + 2
        elif src[i] == '"' or (src[i] == "'" and not NUMBER_BEFORE.search(src[max(0, i - 40):i])):
            j = i + 1
            while j < n and src[j] != src[i] and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            j += 1
        else:
            out.append(src[i])
            i += 1
            continue
        out.append(blank(src[i:j]))
        i = j
    return re.sub(r"^[ \t]*#.*(\\\n.*)*$", lambda m: blank(m.group(0)), "".join(out), flags=re.M)


def long_functions(path, limit):
    """(line, name, length) of each function in `path` over `limit` lines."""
    s = code_only(path.read_text(errors="replace"))
    depth, function_depth, statement, found = 0, None, 0, []
    for i, c in enumerate(s):
        if c == "{":
            head = s[statement:i]
            if (function_depth is None and ")" in head and not CONTROL.match(head)
                    and not TYPE_HEAD.search(head) and "=" not in head.split("(")[0]):
                function_depth = depth
                first = statement + len(head) - len(head.lstrip())
                start = s.count("\n", 0, first) + 1
                names = re.findall(r"([~\w:]+)\s*\(", head)
                name = names[0] if names else head.strip()[:40]
            depth += 1
            statement = i + 1
        elif c == "}":
            depth -= 1
            statement = i + 1
            if function_depth is not None and depth == function_depth:
                length = s.count("\n", 0, i) + 1 - start + 1
                if length > limit:
                    found.append((start, name, length))
                function_depth = None
        elif c == ";":
            statement = i + 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--limit", type=int, default=60)
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args()
    over = 0
    for d in args.dirs:
        for path in sorted(pathlib.Path(d).rglob("*")):
            if path.suffix in (".cpp", ".hpp", ".h", ".c"):
                for line, name, length in long_functions(path, args.limit):
                    print(f"{path}:{line}: {name} {length} lines")
                    over += 1
    print(f"{over} function(s) over {args.limit} lines")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())

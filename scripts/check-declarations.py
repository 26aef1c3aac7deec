#!/usr/bin/env python3
"""Holds every name a built library exports against the declarations in
include/, so that no export goes undeclared.

    check-declarations.py <library> <include folder>

Each defined dynamic symbol (nm -D --defined-only) must be declared in a
header of the folder:
  - a C function under its name, with as many parameters as the library's
    own definition takes (read from the library's debug information with
    gdb; a hidden character length counts as a parameter, an IDL entry
    point's argc and argv as two; a function the compiler gave no debug
    entry is held by its name alone, and a library without debug
    information fails);
  - a C object under its name;
  - a C++ function (demangled) under its qualified name, with the parameter
    count of its demangled signature; constructors, destructors and
    assignments count as declared with their class, which may leave them
    implicit;
  - a class whose vtable or type information is exported, as a class.
The C++ run time's template copies (names in std::, __gnu_cxx:: and
__cxxabiv1::) and a sanitizer build's __odr_asan markers are not the
library's own and are not held.  The headers are
read as text: comments and preprocessor lines are dropped, every branch of
a conditional counts, and a function-like macro of the headers is skipped
where it stands before a declaration.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

RUNTIME = ("std::", "__gnu_cxx::", "__cxxabiv1::")
KEYWORDS = {
    "if", "while", "for", "switch", "return", "sizeof", "alignof", "alignas", "decltype",
    "static_assert", "noexcept", "throw", "void", "int", "char", "float", "double", "long",
    "short", "unsigned", "signed", "bool", "const", "volatile", "__attribute__", "__declspec",
    "typeid", "requires", "explicit",
}
TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|::|->|[A-Za-z_~][A-Za-z0-9_]*|\S')


def strip_source(text):
    """The header without comments and preprocessor lines."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    lines, keep, continued = "".join(out).split("\n"), [], False
    for line in lines:
        directive = continued or line.lstrip().startswith("#")
        continued = directive and line.rstrip().endswith("\\")
        keep.append("" if directive else line)
    return "\n".join(keep)


# Object-like macros of the headers (export attributes) that may stand
# between "class" and the class's name; filled from the headers read.
OBJECT_MACROS = {"TIVLO_EXPORT", "TIVLO_API"}


def function_macros(texts):
    names = {"__attribute__", "__declspec", "alignas", "TIVLO_DEPRECATED"}
    for text in texts:
        names.update(re.findall(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)\(", text, re.M))
        OBJECT_MACROS.update(
            re.findall(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s|$)", text, re.M))
    return names


def group_end(tokens, i):
    """Index after the bracket group that opens at tokens[i]."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    while i < len(tokens):
        t = tokens[i]
        if t in pairs:
            stack.append(pairs[t])
        elif stack and t == stack[-1]:
            stack.pop()
            if not stack:
                return i + 1
        i += 1
    return i


def count_parameters(tokens):
    """Parameters of a list given without its outer parentheses."""
    if not tokens or tokens == ["void"]:
        return 0
    depth, count = 0, 1
    for t in tokens:
        if t in "([{<":
            depth += 1
        elif t in ")]}>":
            depth -= 1
        elif t == "," and depth == 0:
            count += 1
    return count


class Declarations:
    def __init__(self):
        self.functions = {}  # qualified name -> set of parameter counts
        self.objects = set()
        self.classes = set()

    def add_function(self, name, count):
        self.functions.setdefault(name, set()).add(count)

    def read(self, text, macros):
        tokens = TOKEN.findall(strip_source(text))
        scope = []  # (kind, name); kind "ns", "class", "c" or "opaque"
        statement = []
        i = 0
        while i < len(tokens):
            t = tokens[i]
            if t == "{":
                kind, name = self.opening(statement)
                if kind == "opaque":
                    self.declare(statement, scope, macros)
                    i = group_end(tokens, i)
                    statement = []
                    continue
                if kind == "class":
                    self.classes.add("::".join([n for k, n in scope if n] + [name]))
                scope.append((kind, name))
                statement = []
            elif t == "}":
                if scope:
                    scope.pop()
                statement = []
            elif t == ";":
                self.declare(statement, scope, macros)
                statement = []
            elif t == ":" and statement in (["public"], ["private"], ["protected"]):
                statement = []
            else:
                statement.append(t)
            i += 1

    @staticmethod
    def opening(statement):
        s = [t for t in statement if t not in ("inline", "export")]
        if s[:1] == ["namespace"]:
            return "ns", "::".join(t for t in s[1:] if t != "::") or None
        if s[:1] == ["extern"] and len(s) == 2 and s[1].startswith('"'):
            return "c", None
        for k in ("class", "struct", "union"):
            if k not in s:
                continue
            # The class's name is the last word of its head before the base
            # clause, past attributes and export macros.
            head, j = [], s.index(k) + 1
            while j < len(s) and s[j] != ":":
                if s[j] in ("__attribute__", "alignas", "__declspec"):
                    j = group_end(s, j + 1)
                    continue
                head.append(s[j])
                j += 1
            words = [t for t in head if re.match(r"[A-Za-z_]", t) and t != "final"
                     and t not in OBJECT_MACROS]
            if words and "(" not in head:
                return "class", words[-1]
        return "opaque", None

    def declare(self, statement, scope, macros):
        if any(k == "opaque" for k, _ in scope) or not statement:
            return
        s = list(statement)
        if s[0] in ("typedef", "using", "friend", "static_assert", "enum", "namespace"):
            return
        if s[0] == "template" and len(s) > 1 and s[1] == "<":
            depth, j = 0, 1
            while j < len(s):
                depth += {"<": 1, ">": -1}.get(s[j], 0)
                j += 1
                if depth == 0:
                    break
            s = s[j:]
        prefix = [n for k, n in scope if n]
        if s[:1] in (["class"], ["struct"], ["union"]) and "(" not in s:
            self.classes.add("::".join(prefix + [s[-1]]))
            return
        j = 0
        while j < len(s):
            t = s[j]
            if t == "(":
                if j > 0 and (s[j - 1] in macros):
                    j = group_end(s, j)
                    continue
                name_at = j - 1
                if name_at >= 0 and s[name_at] == "operator":  # the call operator
                    name, first = "operator()", name_at
                    j = group_end(s, j)
                elif name_at >= 1 and s[name_at] in ("new", "delete") and \
                        s[name_at - 1] == "operator":  # the allocation operators
                    name, first = "operator " + s[name_at], name_at - 1
                else:
                    if name_at < 0 or s[name_at] in KEYWORDS:
                        return  # a function pointer or an expression, not a declaration
                    first = name_at
                    while first > 0 and s[first - 1] != "operator" and \
                            re.fullmatch(r"[^\w\s]", s[first]) and first > name_at - 2:
                        first -= 1  # the characters of an operator's symbol
                    if first > 0 and s[first - 1] == "operator":
                        name = "operator" + "".join(s[first:name_at + 1])
                        first -= 1
                    else:
                        name, first = s[name_at], name_at
                k = first
                while k >= 2 and s[k - 1] == "::":  # out-of-class qualification
                    name = s[k - 2] + "::" + name
                    k -= 2
                if j >= len(s) or s[j] != "(":
                    return
                end = group_end(s, j)
                self.add_function("::".join(prefix + [name]), count_parameters(s[j + 1:end - 1]))
                return
            j += 1
        names = [t for t in s if re.match(r"[A-Za-z_]", t) and t not in KEYWORDS]
        if "=" in s:
            names = [t for t in s[:s.index("=")] if re.match(r"[A-Za-z_]", t)]
        if "[" in s:
            names = [t for t in s[:s.index("[")] if re.match(r"[A-Za-z_]", t)]
        if names:
            self.objects.add("::".join(prefix + [names[-1]]))


def split_signature(demangled):
    """(qualified name, parameter count) of a demangled function, or
    (qualified name, None) of an object."""
    text = re.sub(r" \[clone [^\]]*\]$", "", demangled)
    text = re.sub(r"\[abi:[^\]]*\]", "", text)  # the ABI tag of a function returning a string
    while True:
        stripped = re.sub(r"\s*(const|volatile|&&|&|noexcept)$", "", text)
        if stripped == text:
            break
        text = stripped
    if not text.endswith(")"):
        return text, None
    depth, i = 0, len(text) - 1
    while i >= 0:
        depth += {")": 1, "(": -1}.get(text[i], 0)
        if depth == 0:
            break
        i -= 1
    name, params = text[:i], text[i + 1:-1]
    if name.endswith("::operator()"):
        pass
    depth, start = 0, 0
    for j, c in enumerate(name):  # drop a return type written before the name
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        elif c == " " and depth == 0 and not name[:j].endswith("operator"):
            start = j + 1
    name = name[start:]
    name = re.sub(r"<.*>$", "", name) if not name.endswith("operator<") else name
    count = count_parameters(TOKEN.findall(params.replace("<", " < ").replace(">", " > ")))
    return name, count


def library_exports(library):
    nm = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                        capture_output=True, text=True).stdout
    rows = [line.split() for line in nm.splitlines()]
    return [(r[2], r[1]) for r in rows if len(r) == 3]


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True,
                         capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out))


def c_parameter_counts(library, names):
    """Parameter counts of the library's C functions, from its debug
    information; None where it has none."""
    with tempfile.NamedTemporaryFile("w", suffix=".gdb") as script:
        script.write("".join(f"echo @@{n}\\n\nwhatis {n}\n" for n in names))
        script.flush()
        out = subprocess.run(["gdb", "-batch", "-nx", "-ex", "set width 0", "-x", script.name,
                              library], capture_output=True, text=True).stdout
    counts, current = {}, None
    for line in out.splitlines():
        if line.startswith("@@"):
            current = line[2:]
        elif current and line.startswith("type = ") and current not in counts:
            m = re.match(r"type = .*?\((.*)\)$", line)
            counts[current] = (count_parameters(TOKEN.findall(m.group(1)))
                               if m and "no debug info" not in line else None)
    return counts


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    library, folder = sys.argv[1], Path(sys.argv[2])
    texts = [p.read_text() for p in sorted(folder.glob("*.h"))]
    decl = Declarations()
    macros = function_macros(texts)
    for text in texts:
        decl.read(text, macros)

    # A sanitizer build adds an __odr_asan.<name> marker beside each global
    # it instruments; they are the sanitizer's, not the library's.
    exports = [(n, k) for n, k in library_exports(library) if not n.startswith("__odr_asan")]
    mangled = demangle([n for n, _ in exports if n.startswith("_Z")])
    c_functions = [n for n, kind in exports if not n.startswith("_Z") and kind in "TtWiI"]
    counts = c_parameter_counts(library, c_functions)

    problems, uncounted, held, runtime = [], [], 0, 0
    for name, kind in exports:
        if not name.startswith("_Z"):
            if kind in "TtWiI":
                if name not in decl.functions:
                    problems.append(f"{name}: not declared")
                elif counts.get(name) is None:
                    uncounted.append(name)
                    held += 1
                elif counts[name] not in decl.functions[name]:
                    problems.append(f"{name}: {counts[name]} parameters in the library, "
                                    f"declared with {sorted(decl.functions[name])}")
                else:
                    held += 1
            elif name not in decl.objects and name not in decl.functions:
                problems.append(f"{name}: object not declared")
            else:
                held += 1
            continue
        text = mangled[name]
        m = re.match(r"(vtable|typeinfo|typeinfo name|VTT|construction vtable) for (.*)", text)
        thunk = re.match(r"(?:non-)?virtual thunk to (.*)", text)
        guard = re.match(r"guard variable for (.*)", text)
        subject = m.group(2) if m else thunk.group(1) if thunk else guard.group(1) if guard else text
        if re.sub(r"^[^(<]* ", "", subject).startswith(RUNTIME) or subject.startswith(RUNTIME):
            runtime += 1
            continue
        if m:
            if subject not in decl.classes:
                problems.append(f"{text}: class not declared")
            else:
                held += 1
            continue
        qualified, count = split_signature(subject)
        owner, _, member = qualified.rpartition("::")
        special = owner and (member in (owner.rpartition("::")[2], "~" + owner.rpartition("::")[2])
                             or member.startswith("operator="))
        if count is None or guard:
            if qualified not in decl.objects:
                problems.append(f"{text}: object not declared")
            else:
                held += 1
        elif qualified in decl.functions and count in decl.functions[qualified]:
            held += 1
        elif special and owner in decl.classes and qualified not in decl.functions:
            held += 1
        elif qualified in decl.functions:
            problems.append(f"{text}: {count} parameters in the library, declared with "
                            f"{sorted(decl.functions[qualified])}")
        else:
            problems.append(f"{text}: not declared")

    if c_functions and len(uncounted) == len(c_functions):
        problems.append("no debug information: build it with -g to compare parameter counts")
    elif uncounted:
        # The compiler leaves out the debug entry of a function it folded
        # with an identical one (empty link anchors); its name is held.
        print(f"{library}: no debug entry, parameter count not compared: {' '.join(uncounted)}")
    for p in problems:
        print(f"{library}: {p}", file=sys.stderr)
    if problems:
        print(f"{library}: {len(problems)} of {len(exports) - runtime} exports not declared "
              f"as the library defines them in {folder}", file=sys.stderr)
        return 1
    print(f"{library}: {held} exports declared in {folder} as the library defines them "
          f"({runtime} run-time template copies not held)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

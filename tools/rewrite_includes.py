#!/usr/bin/env python3
"""Rewrites quoted includes to the include roots of the layered build.

Every header of the repository outside include/ is named from the repository
folder: "lib/vnf/state.h", "srclib/vnf/file_table.h", "platform/fio/format.h",
"lib/acis/reader.h", "platform/acis/acis.h".  The old names were relative to
one of the roots lib/, srclib/ and platform/, tried in that order, so
"vnf/state.h" meant lib/vnf and "vnf/idl_frame.h" srclib/vnf.  This script
resolves each old name exactly as that search did and writes the new one.
Names already written from the repository folder, include/'s bare names and
a test's own neighbours are left alone, so running it again changes nothing.
The rewritten C and C++ files go through clang-format, which puts their
include blocks back in order.

    python3 tools/rewrite_includes.py [repository folder]
"""
import pathlib
import re
import shutil
import subprocess
import sys

OLD_ROOTS = ("lib", "srclib", "platform")
FOLDERS = ("lib", "srclib", "platform", "tests", "bench", "examples", "tools")
SUFFIXES = {".cpp", ".h", ".c", ".def", ".py"}
INCLUDE = re.compile(r'(#\s*include\s+)"([^"]+)"')


def main() -> int:
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    me = pathlib.Path(__file__).resolve()

    def resolve(name: str) -> str:
        if "/" not in name or name.split("/", 1)[0] in OLD_ROOTS:
            return name
        for root in OLD_ROOTS:
            if (repo / root / name).is_file():
                return f"{root}/{name}"
        return name

    changed = []
    for folder in FOLDERS:
        for path in sorted((repo / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file() or path.resolve() == me:
                continue
            text = path.read_text()
            new = INCLUDE.sub(lambda m: m.group(1) + '"' + resolve(m.group(2)) + '"', text)
            if new != text:
                path.write_text(new)
                changed.append(path)
    sources = [str(p) for p in changed if p.suffix in {".cpp", ".h", ".c"}]
    if sources and shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", *sources], check=True, cwd=repo)
    print(f"{len(changed)} files rewritten")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The table of bench/compare.sh: reads the Google Benchmark JSON files of
its runs (RUNS/ref/<program>-<round>.json and RUNS/tree/...) and prints one
Markdown row per benchmark: the median time at REF and in the working tree,
the ratio tree / REF (above 1: the tree is slower), the spread of the times
(largest minus smallest over the median, the larger of the two sides) and
the solver's pass count where a benchmark reports one."""

import argparse
import glob
import json
import os
import re
import statistics
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def shown_time(seconds):
    for unit, scale in (("ns", 1e-9), ("us", 1e-6), ("ms", 1e-3)):
        if seconds < 1000 * scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds:.3g} s"


def shown_name(run_name):
    """The benchmark's name without the suffixes every row of it carries."""
    return re.sub(r"/(repeats:\d+|real_time)(?=/|$)", "", run_name)


def read_side(runs, side, program, key):
    """{benchmark: {"times": [seconds], "passes": set}} in the order the
    benchmarks ran, and the error messages met."""
    rows, errors = {}, []
    for path in sorted(glob.glob(os.path.join(runs, side, f"{program}-*.json"))):
        try:
            with open(path, encoding="utf-8") as f:
                entries = json.load(f).get("benchmarks", [])
        except (OSError, ValueError) as e:
            errors.append(f"{os.path.basename(path)}: {e}")
            continue
        for b in entries:
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = shown_name(b.get("run_name", b["name"]))
            if b.get("error_occurred"):
                errors.append(f"{name}: {b.get('error_message', 'error')}")
                continue
            row = rows.setdefault(name, {"times": [], "passes": set()})
            row["times"].append(b[key] * UNIT_SECONDS[b["time_unit"]])
            if "passes" in b:
                row["passes"].add(int(b["passes"]))
    return rows, errors


def spread(times):
    m = statistics.median(times)
    return (max(times) - min(times)) / m if m > 0 else 0.0


def passes_note(ref, tree):
    def one(s):
        return "-".join(str(v) for v in sorted({min(s), max(s)}))

    if not ref["passes"] and not tree["passes"]:
        return ""
    if ref["passes"] == tree["passes"]:
        return f"{one(tree['passes'])} passes"
    return f"passes {one(ref['passes']) if ref['passes'] else '?'} -> " + (
        one(tree["passes"]) if tree["passes"] else "?"
    )


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--time", choices=("cpu", "real"), default="cpu")
    ap.add_argument("--ref", default="REF", help="the label of REF's column")
    ap.add_argument("runs")
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    key = "cpu_time" if args.time == "cpu" else "real_time"

    print(f"| benchmark | {args.ref} | tree | tree/{args.ref} | spread | note |")
    print("|---|---:|---:|---:|---:|---|")
    problems = []
    for program in args.programs:
        ref, ref_errors = read_side(args.runs, "ref", program, key)
        tree, tree_errors = read_side(args.runs, "tree", program, key)
        problems += [f"{program} at {args.ref}: {e}" for e in ref_errors]
        problems += [f"{program} in the tree: {e}" for e in tree_errors]
        for name in list(tree) + [n for n in ref if n not in tree]:
            r, t = ref.get(name), tree.get(name)
            if r is None or t is None:
                problems.append(f"{program} {name}: no time at {args.ref if r is None else 'the tree'}")
                continue
            rm, tm = statistics.median(r["times"]), statistics.median(t["times"])
            ratio = f"{tm / rm:.2f}" if rm > 0 else "-"
            worst = max(spread(r["times"]), spread(t["times"]))
            print(
                f"| {program.removeprefix('bench_')} {name} | {shown_time(rm)} | {shown_time(tm)} "
                f"| {ratio} | {100 * worst:.0f}% | {passes_note(r, t)} |"
            )
    for p in problems:
        print(f"note: {p}", file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Prints the promises of the benchmarks and whether the last run kept them.

Usage: table.py TARGETS.tsv RESULTS_FOLDER
TARGETS.tsv (bench/targets.tsv) has one promise a line, tab-separated: the program, the benchmark
(its run name as the program prints it, "@counter" for one of its counters, or "A / B" for the
growth of one run over another), the baseline (a run name, several joined by " + " for their sum,
"A / B" for a growth of its own, or "-" for none), the target ("<=1.3" for a ratio to
the baseline, "<=5ms" for a time, "<=500" for a counter, or "shown" for a figure printed beside
the promises but held to no target, such as a ratio to a baseline that its raw limit itself
exceeds, restated by another line against that limit) and what the promise is about. Lines
starting with "#" are comments. RESULTS_FOLDER holds PROGRAM.json, the file each program wrote
with --benchmark_out; a benchmark run with repetitions is read at its median. A benchmark
missing from its file, or failed, is a failed line with the reason; the exit status is 0 whatever the promises, 2 when the targets file cannot be read.
"""
import json
import os
import sys


def load(folder, program, cache):
    if program not in cache:
        path = os.path.join(folder, program + ".json")
        runs = {}
        try:
            medians = {}
            with open(path, encoding="utf-8") as f:
                for b in json.load(f).get("benchmarks", []):
                    name = b.get("name", b.get("run_name", ""))
                    if b.get("run_type") == "aggregate":
                        if b.get("aggregate_name") == "median":
                            medians[b.get("run_name", "")] = b
                    elif runs.get(name, {}).get("error_occurred"):
                        continue
                    runs[name] = b
            # Run with repetitions, a case is read at its median, not at whichever repetition
            # came last; a failed repetition still fails the line.
            for name, median in medians.items():
                if not runs.get(name, {}).get("error_occurred"):
                    runs[name] = median
        except (OSError, ValueError) as e:
            runs = {"": {"error_occurred": True, "error_message": "no results (%s)" % e.__class__.__name__}}
        cache[program] = runs
    return cache[program]


def ms(run):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def value(runs, name):
    """(number, unit or None, failure text or None) of a run name, run@counter or "A / B"."""
    if " / " in name:
        top, bottom = (value(runs, part.strip()) for part in name.split(" / ", 1))
        why = top[2] or bottom[2]
        if why is None and not bottom[0]:
            why = "nothing to divide by"
        return (None, None, why) if why else (top[0] / bottom[0], "", None)
    counter = None
    if "@" in name:
        name, counter = name.split("@", 1)
    run = runs.get(name)
    if run is None:
        whole = runs.get("")
        return None, None, whole["error_message"] if whole else "not run"
    if run.get("error_occurred"):
        return None, None, "failed: " + run.get("error_message", "")
    if counter:
        if counter not in run:
            return None, None, "no counter " + counter
        return float(run[counter]), "", None
    return ms(run), "ms", None


def shown(number, unit):
    if number is None:
        return "-"
    if unit == "ms":
        return "%.3g ms" % number if number < 100 else "%.0f ms" % number
    return "%.3g" % number


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            lines = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    except OSError as e:
        print("bench: the targets were not read: %s" % e)
        return 2
    cache = {}
    rows = []
    kept = failed = shownOnly = 0
    for line in lines:
        cols = line.split("\t")
        if len(cols) < 4:
            rows.append(["?", line, "", "", "", "", "malformed line"])
            continue
        program, ours, base, target = cols[:4]
        runs = load(sys.argv[2], program, cache)
        mine, unit, why = value(runs, ours)
        theirs, ratio, met, baseUnit = None, None, None, "ms"
        if why is None and base != "-":
            total = 0.0
            for part in base.split(" + "):
                v, baseUnit, w = value(runs, part.strip())
                if w:
                    why = "baseline " + part.strip() + " " + w
                    break
                total += v
            theirs = total if why is None else None
            if why is None and total > 0:
                ratio = mine / total
        limit = target.lstrip("<=").strip()
        if target == "shown":
            if why is None:
                shownOnly += 1
        elif why is None:
            if limit.endswith("ms"):
                met = mine <= float(limit[:-2])
            elif base != "-":
                met = ratio is not None and ratio <= float(limit)
            else:
                met = mine <= float(limit)
        if met:
            kept += 1
        if why is not None:
            state = "FAILED: " + why
        elif target == "shown":
            state = "shown, no target"
        else:
            state = "met" if met else "NOT met"
        if why is not None:
            failed += 1
        rows.append([program, ours, shown(mine, unit), shown(theirs, baseUnit), "-" if ratio is None else "%.2f" % ratio,
                     target, state])
    header = ["program", "benchmark", "ours", "baseline", "ratio", "target", "met"]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header) - 1)]
    print()
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)) + "  " + header[-1])
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)) + "  " + r[-1])
    promises = len(rows) - shownOnly
    print("%d promises, %d met, %d not met, %d failed; %d figures shown beside them" %
          (promises, kept, promises - kept - failed, failed, shownOnly))
    return 0


if __name__ == "__main__":
    sys.exit(main())

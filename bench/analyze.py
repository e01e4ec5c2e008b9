#!/usr/bin/env python3
"""Key arrival timing against the ideal schedule, and the medians of several runs.

  analyze.py run --sequence S --click C --skip K --sender NAME --driver-output F --keys F
      prints one JSON line with the figures of one run
  analyze.py table RESULTS.jsonl
      prints a Markdown table: per sender and click wait, the median of each figure
      over the runs, with the ratio to the floor sender's median where it applies
"""
import argparse
import json
import math
import statistics
import sys

WM_KEYDOWN = 0x100
FLOOR = "floor"


def ideal_key_times(sequence, click, skip, steps):
    """Times (ms after the start) and codes of the key steps, as the cycle defines them."""
    keys, t, wait = [], 0.0, click
    for step in range(steps):
        position = step % len(sequence)
        t += wait
        if sequence[position] != " ":
            keys.append((t, ord(sequence[position])))
        next_is_pause = position + 1 < len(sequence) and sequence[position + 1] == " "
        wait = skip if next_is_pause else click
    return keys


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, math.ceil(fraction * len(ordered)) - 1)]


def run_figures(args):
    driver = dict(line.split(None, 1) for line in open(args.driver_output) if line.strip())
    start_us = int(driver["start"])
    steps = int(driver["steps"])
    arrivals = []
    for line in open(args.keys):
        message, wparam, _lparam, at_us, _posted_ms = (int(field) for field in line.split())
        if message == WM_KEYDOWN:
            arrivals.append(((at_us - start_us) / 1000.0, wparam))

    ideal = ideal_key_times(args.sequence, args.click, args.skip, steps)
    if [code for _, code in arrivals] != [code for _, code in ideal]:
        raise SystemExit(f"{args.sender}: {len(arrivals)} keys arrived, {len(ideal)} expected, or in another order")
    errors = [got - want for (got, _), (want, _) in zip(arrivals, ideal)]
    # A key later than the one before it by a whole click interval or more means the
    # schedule was pushed back (a stall, or the timer's own late start).
    changes = [later - earlier for earlier, later in zip(errors, errors[1:])]
    cpu = {name: int(driver[name]) for name in ("cpu_ns", "ui_cpu_ns", "server_cpu_ns")}
    if min(cpu.values()) < 0:
        raise SystemExit(f"{args.sender}: the driver could not read CPU times: {cpu}")
    keys = len(errors)
    return {
        "sender": args.sender,
        "click": args.click,
        "keys": keys,
        "mean": statistics.fmean(errors),
        "mean_abs": statistics.fmean(abs(error) for error in errors),
        "p99_abs": percentile([abs(error) for error in errors], 0.99),
        "max": max(errors),
        "last": errors[-1],
        "p99_change": percentile([abs(change) for change in changes], 0.99),
        "pushed_back": sum(1 for change in changes if change >= args.click),
        "cpu_ms_per_key": cpu["cpu_ns"] / 1e6 / keys,
        "ui_cpu_ms_per_key": cpu["ui_cpu_ns"] / 1e6 / keys,
        "server_cpu_ms_per_key": cpu["server_cpu_ns"] / 1e6 / keys,
    }


# Columns of the table: (heading, figure, format, compared with the floor).
COLUMNS = [
    ("keys", "keys", "{:.0f}", False),
    ("mean", "mean", "{:+.2f}", False),
    ("mean abs", "mean_abs", "{:.2f}", True),
    ("p99 abs", "p99_abs", "{:.2f}", True),
    ("max", "max", "{:.2f}", False),
    ("last key", "last", "{:+.2f}", False),
    ("p99 key-to-key change", "p99_change", "{:.2f}", False),
    ("pushed back", "pushed_back", "{:.0f}", False),
    ("CPU/key, sender", "cpu_ms_per_key", "{:.3f}", True),
    ("of it UI thread", "ui_cpu_ms_per_key", "{:.3f}", False),
    ("CPU/key, wineserver", "server_cpu_ms_per_key", "{:.3f}", True),
]


def table(path):
    runs = [json.loads(line) for line in open(path) if line.strip()]
    groups = {}
    for run in runs:
        groups.setdefault((run["click"], run["sender"]), []).append(run)
    medians = {key: {figure: statistics.median(run[figure] for run in group) for _, figure, _, _ in COLUMNS}
               for key, group in groups.items()}
    print("| sender | click ms | runs | " + " | ".join(heading for heading, _, _, _ in COLUMNS) + " |")
    print("|---|---|---|" + "---|" * len(COLUMNS))
    senders = sorted({sender for _, sender in groups}, key=lambda s: (s != "keyloom", s != FLOOR, s))
    for click in sorted({click for click, _ in groups}, reverse=True):
        floor = medians.get((click, FLOOR))
        for sender in senders:
            if (click, sender) not in groups:
                continue
            figures = medians[(click, sender)]
            cells = []
            for _, figure, form, compared in COLUMNS:
                cell = form.format(figures[figure])
                if compared and floor and sender != FLOOR and floor[figure] > 0:
                    cell += f" ({figures[figure] / floor[figure]:.2f}x)"
                cells.append(cell)
            print(f"| {sender} | {click} | {len(groups[(click, sender)])} | " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run")
    run.add_argument("--sequence", required=True)
    run.add_argument("--click", type=int, required=True)
    run.add_argument("--skip", type=int, required=True)
    run.add_argument("--sender", required=True)
    run.add_argument("--driver-output", required=True)
    run.add_argument("--keys", required=True)
    summary = commands.add_parser("table")
    summary.add_argument("results")
    args = parser.parse_args()
    if args.command == "run":
        json.dump(run_figures(args), sys.stdout)
        print()
    else:
        table(args.results)


if __name__ == "__main__":
    main()

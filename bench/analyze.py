#!/usr/bin/env python3
"""Key arrival timing against the ideal schedule, and the medians of several runs.

  analyze.py run --sequence S --click C --skip K --sender NAME --driver-output F --keys F
      prints one JSON line with the figures of one run against a game that reads
      each message as it comes
  analyze.py paced --sequence S --click C --skip K --frame N --driver-output F --keys F
      the same against a game that reads its messages once per frame of N ms
  analyze.py table RESULTS.jsonl
      prints a Markdown table: per sender and click wait, the median of each figure
      over the runs, with the ratio to the floor sender's median where it applies
  analyze.py paced-table RESULTS.jsonl
      prints a Markdown table of the paced runs: per frame time and click wait, the
      worst of each figure over the runs (their frames fell at other moments of the
      ticks), beside the least possible
  analyze.py window-table RESULTS.jsonl
      prints, per run, Keyloom.exe's errors while its window was in use beside the
      floor's in the same round, and the goals they are held to
  analyze.py toggles DRIVER_OUTPUT
      prints how soon F1 was taken, in ms: median, 95th percentile and most

The driver output holds "name value" lines. "start" is when the cycle was started
(the performance counter, in microseconds); cycle_bench gives "steps", the ticks it
ran; keyloom_driver gives "stop", when it pressed F1 again, and its "click_us" and
"f1_click_us" lines. The keys file is the stand-in game's record: message wParam
lParam arrival-us delivery frame-us previous-frame-us.

Keys come in the sequence's order and none is left out, so the n-th key-down that
arrived stands for the n-th key of the schedule. "left out" counts the keys of the
sequence missing between those that came (least possible: 0); a key "waited" when
the key before it arrived only after its own due time, so that it went once the
game had read that one.
"""
import argparse
import json
import math
import statistics
import sys

WM_KEYDOWN = 0x100
FLOOR = "floor"
PROGRAM = "Keyloom.exe"
# A tick may come this much before its due time.
EARLY_US = 1000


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


def read_driver(path):
    """The driver's figures: single values by name, and the lists of click times."""
    single, lists = {}, {"click_us": [], "f1_click_us": []}
    for line in open(path):
        if not line.strip():
            continue
        name, value = line.split(None, 1)
        if name in lists:
            lists[name].append(int(value))
        else:
            single[name] = value.strip()
    return single, lists


def key_downs(path):
    """Keyloom's key-downs (lParam 0) in the game's record: (code, arrival, frame, previous frame), in us."""
    keys = []
    for line in open(path):
        message, wparam, lparam, at_us, _delivery, frame_us, previous_us = (int(field) for field in line.split())
        if message == WM_KEYDOWN and lparam == 0:
            keys.append((wparam, at_us, frame_us, previous_us))
    return keys


def keys_until_stop(args, driver):
    """The ideal keys as far as the driver's stop press and a pass beyond it, and how
    many of them were due before the press."""
    run_ms = (int(driver["stop"]) - int(driver["start"])) / 1000.0
    steps = int(run_ms / min(args.click, args.skip)) + 2 * len(args.sequence)
    ideal = ideal_key_times(args.sequence, args.click, args.skip, steps)
    return ideal, sum(1 for t, _ in ideal if t < run_ms)


def compared_keys(args, driver):
    """The ideal keys the arrivals are compared with: those of the ticks cycle_bench
    counted; for the program, those due before F1 stopped it, and a pass beyond (the
    program may take the press just after a key came due)."""
    if "steps" in driver:
        return ideal_key_times(args.sequence, args.click, args.skip, int(driver["steps"]))
    return keys_until_stop(args, driver)[0]


def left_out(arrivals, ideal):
    """How many keys of the schedule are missing between the arrivals: each arrival
    stands for the next key of its code; None when an arrival stands for none."""
    j = 0
    for _, code in arrivals:
        while j < len(ideal) and ideal[j][1] != code:
            j += 1
        if j == len(ideal):
            return None
        j += 1
    return j - len(arrivals)


def waited(arrivals, ideal, origin_ms=0.0):
    """Keys whose key before arrived after their own due time (times in ms)."""
    return sum(1 for i in range(1, len(arrivals)) if arrivals[i - 1][0] > origin_ms + ideal[i][0] - EARLY_US / 1000.0)


def click_figures(lists):
    figures = {}
    for name in ("click_us", "f1_click_us"):
        taken = [us / 1000.0 for us in lists[name]]
        if taken:
            figures[name.replace("_us", "_ms_p95")] = percentile(taken, 0.95) if min(taken) >= 0 else math.inf
            figures[name.replace("_us", "_ms_max")] = max(taken) if min(taken) >= 0 else math.inf
    return figures


def run_figures(args):
    driver, lists = read_driver(args.driver_output)
    start_us = int(driver["start"])
    arrivals = [((at_us - start_us) / 1000.0, code) for code, at_us, _, _ in key_downs(args.keys)]
    ideal = compared_keys(args, driver)
    missing = left_out(arrivals, ideal)
    if not arrivals or missing is None or len(arrivals) > len(ideal):
        raise SystemExit(f"{args.sender}: {len(arrivals)} keys arrived, not in the sequence's order")
    errors = [got - ideal[i][0] for i, (got, _) in enumerate(arrivals)]
    # A key later than the one before it by a whole click interval or more means the
    # schedule was pushed back (a stall, or the timer's own late start).
    changes = [later - earlier for earlier, later in zip(errors, errors[1:])]
    cpu = {name: int(driver[name]) for name in ("cpu_ns", "ui_cpu_ns", "server_cpu_ns")}
    if min(cpu.values()) < 0:
        raise SystemExit(f"{args.sender}: the driver could not read CPU times: {cpu}")
    keys = len(errors)
    return click_figures(lists) | {
        "sender": args.sender,
        "round": args.round,
        "click": args.click,
        "keys": keys,
        "first": errors[0],
        "mean": statistics.fmean(errors),
        "mean_abs": statistics.fmean(abs(error) for error in errors),
        "p99_abs": percentile([abs(error) for error in errors], 0.99),
        "max": max(errors),
        "max_abs": max(abs(error) for error in errors),
        "last": errors[-1],
        "p99_change": percentile([abs(change) for change in changes], 0.99),
        "pushed_back": sum(1 for change in changes if change >= args.click),
        "left_out": missing,
        "waited": waited(arrivals, ideal),
        "cpu_ms_per_key": cpu["cpu_ns"] / 1e6 / keys,
        "ui_cpu_ms_per_key": cpu["ui_cpu_ns"] / 1e6 / keys,
        "server_cpu_ms_per_key": cpu["server_cpu_ns"] / 1e6 / keys,
    }


def frames_late_from(origin_us, ideal, keys, frame_us):
    """Each key-down against the first frame that began after its due time, counted
    from `origin_us`: how many frames later it came (0: in that frame). The n-th key
    stands for the n-th key of the schedule."""
    frames_late = []
    for (code, _at_us, _handled_us, previous_us), (due_ms, _) in zip(keys, ideal):
        due_us = origin_us + due_ms * 1000
        frames_late.append(0 if previous_us < due_us else 1 + (previous_us - due_us) // frame_us)
    return frames_late


def frames_with_a_key(keys, ideal, frame_us):
    """Of the game's frames while a key was due or waiting, the share (in %) that
    handled a key-down. Between two keys, a frame that began once the later key could
    be due (the key before it read, and the wait between them passed) and that handled
    no key is one a key missed."""
    frames = {handled_us for _, _, handled_us, _ in keys}
    missed = 0
    for i in range(1, len(keys)):
        _, before_us, before_frame_us, _ = keys[i - 1]
        handled_us = keys[i][2]
        due_us = before_us + (ideal[i][0] - ideal[i - 1][0]) * 1000 - EARLY_US
        # Frames start a little late now and then: half a frame tells one from the next.
        frame = before_frame_us + frame_us
        while frame < handled_us - frame_us // 2:
            missed += frame >= due_us
            frame += frame_us
    return 100.0 * len(frames) / (len(frames) + missed)


def paced_figures(args):
    """Due times count from the moment Keyloom took the start press: after the press,
    and no later than it had taken the click right behind the press too (the first
    "f1_click_us"). Of the moments in that span, 0.1 ms apart, the one that puts the
    most keys in their first frame is taken."""
    driver, lists = read_driver(args.driver_output)
    start_us, stop_us = int(driver["start"]), int(driver["stop"])
    frame_us = args.frame * 1000
    ideal, due = keys_until_stop(args, driver)
    keys = key_downs(args.keys)
    if not keys:
        raise SystemExit(f"frames {args.frame} ms, click {args.click} ms: no key arrived")
    arrivals = [((at_us - start_us) / 1000.0, code) for code, at_us, _, _ in keys]
    missing = left_out(arrivals, ideal)
    if missing is None:
        raise SystemExit(f"frames {args.frame} ms, click {args.click} ms: keys out of the sequence's order")
    took_us = max(lists["f1_click_us"][0], 0) if lists["f1_click_us"] else 0
    placings = [frames_late_from(start_us + offset, ideal, keys, frame_us) for offset in range(0, took_us + 1, 100)]
    frames_late = max(placings, key=lambda placing: placing.count(0))
    return click_figures(lists) | {
        "frame": args.frame,
        "click": args.click,
        "keys_due": due,
        "keys": len(keys),
        "left_out": missing,
        "waited": waited(arrivals, ideal),
        "in_first_frame": 100.0 * frames_late.count(0) / len(frames_late),
        "worst_frames_late": max(frames_late),
        "frames_with_a_key": frames_with_a_key(keys, ideal, frame_us),
        "keys_per_frame": len(keys) / ((stop_us - start_us) / frame_us),
    }


def medians_by(runs, key, figures):
    """Per group of runs, the median of each figure that all of its runs have."""
    groups = {}
    for run in runs:
        groups.setdefault(key(run), []).append(run)
    return {group: ({figure: statistics.median(run[figure] for run in members) for figure in figures
                     if all(figure in run for run in members)}, len(members))
            for group, members in groups.items()}


def cell(figures, figure, form):
    return form.format(figures[figure]) if figure in figures else "–"


# Columns of the table: (heading, figure, format, compared with the floor).
COLUMNS = [
    ("keys", "keys", "{:.0f}", False),
    ("first key", "first", "{:+.2f}", False),
    ("mean", "mean", "{:+.2f}", False),
    ("mean abs", "mean_abs", "{:.2f}", True),
    ("p99 abs", "p99_abs", "{:.2f}", True),
    ("max", "max", "{:.2f}", False),
    ("last key", "last", "{:+.2f}", False),
    ("p99 key-to-key change", "p99_change", "{:.2f}", False),
    ("pushed back", "pushed_back", "{:.0f}", False),
    ("left out", "left_out", "{:.0f}", False),
    ("waited", "waited", "{:.0f}", False),
    ("CPU/key, sender", "cpu_ms_per_key", "{:.3f}", True),
    ("of it main thread", "ui_cpu_ms_per_key", "{:.3f}", False),
    ("CPU/key, wineserver", "server_cpu_ms_per_key", "{:.3f}", True),
]
# Set beside Keyloom.exe apart: the least a program with a window needs.
FLOOR_WITH_WINDOW = "floor-window"


def table(path):
    runs = [json.loads(line) for line in open(path) if line.strip()]
    medians = medians_by(runs, lambda run: (run["click"], run["sender"]), [figure for _, figure, _, _ in COLUMNS])
    print("| sender | click ms | runs | " + " | ".join(heading for heading, _, _, _ in COLUMNS) + " |")
    print("|---|---|---|" + "---|" * len(COLUMNS))
    senders = sorted({sender for _, sender in medians}, key=lambda s: (s != PROGRAM, s != FLOOR, s))
    for click in sorted({click for click, _ in medians}, reverse=True):
        floor = medians.get((click, FLOOR), ({}, 0))[0]
        for sender in senders:
            if (click, sender) not in medians:
                continue
            figures, count = medians[(click, sender)]
            cells = []
            for _, figure, form, compared in COLUMNS:
                text = cell(figures, figure, form)
                if compared and floor.get(figure, 0) > 0 and sender != FLOOR and figure in figures:
                    text += f" ({figures[figure] / floor[figure]:.2f}x)"
                cells.append(text)
            print(f"| {sender} | {click} | {count} | " + " | ".join(cells) + " |")
    for click in sorted({click for click, _ in medians}, reverse=True):
        program, with_window = (medians.get((click, name), ({}, 0))[0] for name in (PROGRAM, FLOOR_WITH_WINDOW))
        if program and with_window:
            ratios = ", ".join(f"{heading} {program[figure] / with_window[figure]:.2f}x" for heading, figure, _, compared
                               in COLUMNS if compared and with_window.get(figure, 0) > 0)
            print(f"\n{PROGRAM} at {click} ms against the floor with a window: {ratios}")


# Columns of the paced table: (heading, figure, format, the least possible, worse is
# larger).
PACED_COLUMNS = [
    ("keys due", "keys_due", "{:.0f}", None, False),
    ("keys arrived", "keys", "{:.0f}", "all due, or one a frame", False),
    ("left out", "left_out", "{:.0f}", "0", True),
    ("waited", "waited", "{:.0f}", None, True),
    ("in their first frame", "in_first_frame", "{:.1f} %", "100 %", False),
    ("worst, frames late", "worst_frames_late", "{:.0f}", "0", True),
    ("frames with a key", "frames_with_a_key", "{:.1f} %", "100 %", False),
    ("keys per frame", "keys_per_frame", "{:.2f}", None, False),
    ("click taken, p95 ms", "click_ms_p95", "{:.1f}", None, True),
    ("click taken, most ms", "click_ms_max", "{:.1f}", None, True),
    ("F1 taken, most ms", "f1_click_ms_max", "{:.1f}", None, True),
]


def paced_table(path):
    runs = [json.loads(line) for line in open(path) if line.strip()]
    groups = {}
    for run in runs:
        groups.setdefault((run["frame"], run["click"]), []).append(run)
    print("| frame ms | click ms | runs | " + " | ".join(heading for heading, *_ in PACED_COLUMNS) + " |")
    print("|---|---|---|" + "---|" * len(PACED_COLUMNS))
    print("| | | least possible | " + " | ".join(least or "" for _, _, _, least, _ in PACED_COLUMNS) + " |")
    for frame, click in sorted(groups):
        members = groups[(frame, click)]
        cells = []
        for _, figure, form, _, larger_is_worse in PACED_COLUMNS:
            values = [run[figure] for run in members if figure in run]
            cells.append(form.format((max if larger_is_worse else min)(values)) if values else "–")
        print(f"| {frame} | {click} | {len(members)} (worst) | " + " | ".join(cells) + " |")


def window_table(path):
    """Keyloom.exe with its window in use against the floor of the same round: no key
    more than 5 ms off its place (or twice the floor's worst, where that is more), and
    its 99th percentile within 1.25 times the floor's."""
    runs = [json.loads(line) for line in open(path) if line.strip()]
    print("| round | Keyloom.exe max abs | floor max abs | bound | Keyloom.exe p99 abs | floor p99 abs | ratio |")
    print("|---|---|---|---|---|---|---|")
    rounds = {}
    for run in runs:
        rounds.setdefault(run["round"], {})[run["sender"]] = run
    met = True
    for number in sorted(rounds):
        program, floor = rounds[number].get(PROGRAM), rounds[number].get(FLOOR)
        if not program or not floor:
            continue
        bound = max(5.0, 2 * floor["max_abs"])
        ratio = program["p99_abs"] / floor["p99_abs"] if floor["p99_abs"] > 0 else math.inf
        met = met and program["max_abs"] <= bound and ratio <= 1.25
        print(f"| {number} | {program['max_abs']:.2f} | {floor['max_abs']:.2f} | {bound:.2f} | "
              f"{program['p99_abs']:.2f} | {floor['p99_abs']:.2f} | {ratio:.2f}x |")
    print(f"\nGoals {'met' if met else 'NOT met'} in every round.")


def toggles(path):
    _, lists = read_driver(path)
    taken = [us / 1000.0 for us in lists["f1_click_us"]]
    if not taken or min(taken) < 0:
        raise SystemExit("an F1 press was not taken in time")
    print(f"{len(taken)} presses of F1, each with a click behind it, taken within: median {statistics.median(taken):.1f} ms, "
          f"p95 {percentile(taken, 0.95):.1f} ms, most {max(taken):.1f} ms")


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("run", "paced"):
        run = commands.add_parser(name)
        run.add_argument("--sequence", required=True)
        run.add_argument("--click", type=int, required=True)
        run.add_argument("--skip", type=int, required=True)
        run.add_argument("--driver-output", required=True)
        run.add_argument("--keys", required=True)
        if name == "run":
            run.add_argument("--sender", required=True)
            run.add_argument("--round", type=int, default=0)
        else:
            run.add_argument("--frame", type=int, required=True)
    for name in ("table", "paced-table", "window-table", "toggles"):
        commands.add_parser(name).add_argument("path")
    args = parser.parse_args()
    if args.command in ("run", "paced"):
        json.dump(run_figures(args) if args.command == "run" else paced_figures(args), sys.stdout)
        print()
    else:
        {"table": table, "paced-table": paced_table, "window-table": window_table, "toggles": toggles}[args.command](
            args.path)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Compares key arrival times recorded by the stand-in game with the ideal schedule."""
import argparse
import math

WM_KEYDOWN = 0x100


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sequence", required=True)
    parser.add_argument("--click", type=int, required=True)
    parser.add_argument("--skip", type=int, required=True)
    parser.add_argument("--steps", type=int, required=True)
    parser.add_argument("--driver-output", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--label", required=True)
    args = parser.parse_args()

    driver = dict(line.split(None, 1) for line in open(args.driver_output) if line.strip())
    start_us = int(driver["start"])
    cpu_ms = int(driver["cpu_ms"])
    arrivals = []
    for line in open(args.keys):
        message, wparam, _lparam, at_us, _posted_ms = (int(field) for field in line.split())
        if message == WM_KEYDOWN:
            arrivals.append(((at_us - start_us) / 1000.0, wparam))

    ideal = ideal_key_times(args.sequence, args.click, args.skip, args.steps)
    if [code for _, code in arrivals] != [code for _, code in ideal]:
        raise SystemExit(f"{args.label}: {len(arrivals)} keys arrived, {len(ideal)} expected, or in another order")
    errors = [got - want for (got, _), (want, _) in zip(arrivals, ideal)]
    # A key later than the one before it by a whole click interval or more means the
    # schedule was pushed back (a stall, or the timer's own late start).
    steps = [later - earlier for earlier, later in zip(errors, errors[1:])]
    pushed = sum(1 for step in steps if step >= args.click)
    run_ms = ideal[-1][0]
    print(f"| {args.label} | {args.click} | {len(errors)} | {sum(errors) / len(errors):.2f} | "
          f"{percentile(errors, 0.99):.2f} | {max(errors):.2f} | {errors[-1]:+.2f} | "
          f"{percentile([abs(step) for step in steps], 0.99):.2f} | {pushed} | "
          f"{100.0 * cpu_ms / run_ms:.2f} % |")


if __name__ == "__main__":
    main()

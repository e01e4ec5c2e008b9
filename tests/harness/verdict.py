"""How the program-file checks end: each problem on a line of its own, then the exit."""

import sys


def report(subject, problems, passed):
    """Prints each problem as "FAIL subject: problem" and exits 1, or prints `passed`."""
    for problem in problems:
        print(f"FAIL {subject}: {problem}")
    if problems:
        sys.exit(1)
    print(passed)

#!/usr/bin/env python3
"""usage: count-results.py TESTS_DIR CTEST_JSON < CTEST_OUTPUT

Prints "PASSED FAILED SKIPPED" for one ctest run: GoogleTest programs count by
their cases, read from the NAME.xml each run leaves under TESTS_DIR, so that a
case skipped inside a passing program counts as skipped; every other test counts
as itself. CTEST_JSON is what `ctest --show-only=json-v1` tells of the tests: a test
whose command asks for --gtest_output is a GoogleTest program. Such a program fails
once more when it failed beyond its cases (a crash, a time-out, failures outside any
case), when it left no report, or when its report holds no case (a filter that
selects none passes without running anything). A test that CTest ran again counts
by its last run (its report is that run's); it is named on standard error when it
passed only then.
"""
import json
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

# A result line; a test that CTest runs again (--repeat until-pass) has a line per
# run, the later ones without the "N/M" count.
RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test\s+#\d+: (\S+) \.+\s*(?:\*\*\*)?(\w+)")


def case_counts(report):
    passed = failed = skipped = 0
    for case in ElementTree.parse(report).iter("testcase"):
        if case.find("failure") is not None:
            failed += 1
        elif case.get("result") == "skipped":
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def googletest_programs(ctest_json):
    tests = json.load(open(ctest_json)).get("tests", [])
    return {test["name"] for test in tests
            if any(argument.startswith("--gtest_output") for argument in test.get("command", []))}


def main():
    reports = {report.stem: report for report in Path(sys.argv[1]).rglob("*.xml")}
    programs = googletest_programs(sys.argv[2])
    runs = {}
    for line in sys.stdin:
        match = RESULT.match(line)
        if match:
            runs.setdefault(match[1], []).append(match[2])
    passed = failed = skipped = 0
    for name, statuses in runs.items():
        status = statuses[-1]
        if len(statuses) > 1 and status == "Passed":
            print(f"passed only on a second run: {name}", file=sys.stderr)
        if status == "Skipped":
            skipped += 1
        elif name in programs:
            cases = case_counts(reports[name]) if name in reports else (0, 0, 0)
            passed, skipped = passed + cases[0], skipped + cases[2]
            ran_nothing = sum(cases) == 0
            failed += cases[1] + ((status != "Passed" and cases[1] == 0) or ran_nothing)
        elif status == "Passed":
            passed += 1
        else:
            failed += 1
    print(passed, failed, skipped)


if __name__ == "__main__":
    main()

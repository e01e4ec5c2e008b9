#!/usr/bin/env python3
"""The test command's summary counts GoogleTest programs by their cases, and a
program whose cases vanished counts as failed, not as passed."""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "count-results.py"

CASES = {
    "two passed, one skipped": '<testcase name="a"/><testcase name="b"/><testcase name="c" result="skipped"/>',
    "one failed": '<testcase name="a"><failure message="x"/></testcase><testcase name="b"/>',
    "none selected": "",
}


def report(cases):
    return f'<?xml version="1.0"?><testsuites><testsuite name="s">{cases}</testsuite></testsuites>'


class CountResults(unittest.TestCase):
    def count(self, results, reports, programs, retries=()):
        """results: (name, status) as ctest prints them; reports: name -> testcase
        XML; programs: the names whose command asks for --gtest_output; retries:
        (name, status) of runs again, as ctest prints them after the first.
        Returns the counts and what the script wrote to standard error."""
        with tempfile.TemporaryDirectory() as folder:
            for name, cases in reports.items():
                Path(folder, f"{name}.xml").write_text(report(cases))
            tests = [{"name": name, "command": ["p.exe", "--gtest_output=xml:x.xml"] if name in programs else ["s.sh"]}
                     for name, _ in results]
            Path(folder, "tests.json").write_text(json.dumps({"tests": tests}))
            output = "".join(f"{i + 1}/{len(results)} Test #{i + 1}: {name} ....   {'' if status == 'Passed' else '***'}{status}   0.1 sec\n"
                             for i, (name, status) in enumerate(results))
            output += "".join(f"    Test #9: {name} ....   {'' if status == 'Passed' else '***'}{status}   0.1 sec\n"
                              for name, status in retries)
            counted = subprocess.run([sys.executable, str(SCRIPT), folder, str(Path(folder, "tests.json"))],
                                     input=output, capture_output=True, text=True, check=True)
            return tuple(int(n) for n in counted.stdout.split()), counted.stderr

    def test_programs_count_by_their_cases_and_scripts_as_themselves(self):
        self.assertEqual(self.count([("a", "Passed"), ("b", "Failed"), ("script", "Passed")],
                                    {"a": CASES["two passed, one skipped"], "b": CASES["one failed"]}, {"a", "b"})[0],
                         (4, 1, 1))

    def test_a_program_that_ran_no_case_fails(self):
        self.assertEqual(self.count([("a", "Passed")], {"a": CASES["none selected"]}, {"a"})[0], (0, 1, 0))

    def test_a_program_that_left_no_report_fails(self):
        self.assertEqual(self.count([("a", "Passed")], {}, {"a"})[0], (0, 1, 0))

    def test_a_program_that_failed_outside_its_cases_fails(self):
        self.assertEqual(self.count([("a", "Failed")], {"a": CASES["two passed, one skipped"]}, {"a"})[0], (2, 1, 1))

    def test_a_test_run_again_counts_by_its_last_run_and_is_named_when_only_that_passed(self):
        cases = [
            # (first run, the run again, counts, named)
            ("Failed", "Passed", (2, 0, 1), True),
            ("Failed", "Failed", (2, 1, 1), False),
        ]
        for first, again, counts, named in cases:
            with self.subTest(first=first, again=again):
                counted, told = self.count([("a", first)], {"a": CASES["two passed, one skipped"]}, {"a"},
                                           retries=[("a", again)])
                self.assertEqual(counted, counts)
                self.assertEqual("passed only on a second run: a" in told, named)


if __name__ == "__main__":
    unittest.main()

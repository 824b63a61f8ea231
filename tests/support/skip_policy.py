"""How a script test ends when it cannot run here: the Python side of
tests/support/SkipPolicy.h.

Under CI (CI set to anything but "", "0" or "false") a skip fails the run,
naming what was missing; elsewhere it exits with 77, which CTest shows as
skipped (SKIP_RETURN_CODE 77).
"""
import os
import sys

SKIP_EXIT_CODE = 77


def under_ci():
    return os.environ.get("CI", "") not in ("", "0", "false")


def skip(why):
    if under_ci():
        print("SKIPPED under CI, where a skip fails the run: missing: " + why, file=sys.stderr)
        sys.exit(1)
    print("skipped: missing: " + why)
    sys.exit(SKIP_EXIT_CODE)

"""How a script test ends when it cannot run here: the Python side of
tests/support/SkipPolicy.h.

Under CI (CI set to anything but "", "0" or "false") a skip fails the run,
naming what was missing; elsewhere it exits with 77, which CTest shows as
skipped (SKIP_RETURN_CODE 77).
"""
import os
import shutil
import subprocess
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


def missing_tool(tools, python="/usr/bin/python3"):
    """The first of the tools not on PATH, or python3-pyatspi when the
    accessibility bindings do not import in python; None when all are there."""
    for tool in tools:
        if shutil.which(tool) is None:
            return tool
    probe = subprocess.run([python, "-c", "import pyatspi"], capture_output=True, timeout=20)
    return None if probe.returncode == 0 else "python3-pyatspi"

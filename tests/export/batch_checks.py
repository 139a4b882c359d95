"""What the export checks share: the binary under test (the first argument), run without a display
in a fresh working folder that is also its HOME, and failures gathered and reported at the end."""
import os
import subprocess
import sys
import tempfile

binary = os.path.realpath(sys.argv[1])
work = tempfile.mkdtemp()
os.chdir(work)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(*args, status=0):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = work
    result = subprocess.run([binary, *args], capture_output=True, text=True, env=env)
    check(result.returncode == status, f"{args}: status {result.returncode}: {result.stderr}")
    return result


def finish(what):
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        sys.exit(1)
    print(f"all {what} checks passed")

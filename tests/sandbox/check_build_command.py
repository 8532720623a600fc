#!/usr/bin/env python3
"""Runs the README's command that builds the program against a sandbox, with
a stand-in for scripts/build that records the arguments it is given, and
checks that every setting the sandbox prints arrives as one argument, names
with blanks included.

    check_build_command.py README.md path/to/murmex-sandbox
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

RECORDER = """#!/usr/bin/env bash
for argument in "$@"; do printf '%s\\n' "$argument"; done > "$(dirname "$0")/../arguments"
"""


def readme_command(readme):
    """The shell block of the README that asks the sandbox for its settings."""
    blocks = re.findall(r"```sh\n(.*?)```", pathlib.Path(readme).read_text(), re.S)
    found = [block for block in blocks if "--cmake-args" in block]
    if len(found) != 1:
        sys.exit("the README holds %d blocks with --cmake-args, not one" % len(found))
    # Any free port: the test may run beside a sandbox on the README's port.
    return found[0].replace("--port 8642", "--port 0")


def main():
    readme, sandbox = sys.argv[1], os.path.abspath(sys.argv[2])
    command = readme_command(readme)
    with tempfile.TemporaryDirectory() as top:
        tool = pathlib.Path(top, "build/tools/sandbox")
        tool.mkdir(parents=True)
        (tool / "murmex-sandbox").symlink_to(sandbox)
        scripts = pathlib.Path(top, "scripts")
        scripts.mkdir()
        (scripts / "build").write_text(RECORDER)
        (scripts / "build").chmod(0o755)
        run = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=top,
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            sys.exit("the command failed: %s%s" % (run.stdout, run.stderr))
        given = pathlib.Path(top, "arguments").read_text().splitlines()
    printed = subprocess.run([sandbox, "--port", "0", "--cmake-args"], capture_output=True,
                             text=True, timeout=60, check=True).stdout.splitlines()
    names = lambda lines: sorted(line.split("=", 1)[0] for line in lines)
    if names(given) != names(printed):
        sys.exit("scripts/build was given %r, the sandbox printed %r" % (given, printed))
    with_blanks = [line for line in printed if " " in line]
    if not with_blanks:
        sys.exit("no setting holds a blank; the check proves nothing")
    missing = [line for line in with_blanks if line not in given]
    if missing:
        sys.exit("settings split at their blanks: %r; scripts/build was given %r" % (missing, given))
    print("scripts/build was given %d settings, %d with blanks, whole" % (len(given), len(with_blanks)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Runs the README's command that builds the program against a sandbox, as
written, in a copy of a fresh clone: no sandbox built yet, and a stand-in for
scripts/build that records the arguments of each call and, asked for the
sandbox, puts the real one where a build would. Checks that

- the sandbox is built before it is asked for its settings;
- the settings come while a sandbox already runs at the README's port (the
  command is pointed at a free port where one runs), each one whole, names
  with blanks included, and name that port;
- when the sandbox gives no settings, the command ends at once with its
  line, and the program is not built without them.

    check_build_command.py README.md path/to/murmex-sandbox
"""
import json
import os
import pathlib
import re
import socket
import subprocess
import sys
import tempfile
import time

README_PORT = "8642"

# Records its arguments, one call a line; "--target murmex-sandbox" makes the
# sandbox appear where a build puts it.
STAND_IN_BUILD = """#!/usr/bin/env python3
import json, os, pathlib, sys
top = pathlib.Path(__file__).resolve().parent.parent
with open(top / "calls", "a") as calls:
    calls.write(json.dumps(sys.argv[1:]) + "\\n")
if "murmex-sandbox" in sys.argv[1:]:
    tool = top / "build/tools/sandbox"
    tool.mkdir(parents=True, exist_ok=True)
    target = tool / "murmex-sandbox"
    if not target.exists():
        target.symlink_to(os.environ["SANDBOX_PROGRAM"])
"""

# A sandbox that cannot give its settings.
BROKEN_SANDBOX = """#!/usr/bin/env bash
echo "murmex-sandbox: cannot read sample-data.json: No such file or directory" >&2
exit 1
"""


def readme_command(readme):
    """The shell block of the README that asks the sandbox for its settings."""
    blocks = re.findall(r"```sh\n(.*?)```", pathlib.Path(readme).read_text(), re.S)
    found = [block for block in blocks if "--cmake-args" in block]
    if len(found) != 1:
        sys.exit("the README holds %d blocks with --cmake-args, not one" % len(found))
    if "--port %s" % README_PORT not in found[0]:
        sys.exit("the README's block names no --port %s" % README_PORT)
    return found[0]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run_block(command, sandbox, port):
    """The block run in a fresh copy; returns the run and the stand-in's calls."""
    with tempfile.TemporaryDirectory() as top:
        scripts = pathlib.Path(top, "scripts")
        scripts.mkdir()
        (scripts / "build").write_text(STAND_IN_BUILD)
        (scripts / "build").chmod(0o755)
        environment = dict(os.environ, SANDBOX_PROGRAM=sandbox)
        started = time.monotonic()
        run = subprocess.run(["bash", "-c", command.replace("--port " + README_PORT, "--port %d" % port)],
                             cwd=top, env=environment, capture_output=True, text=True, timeout=120)
        seconds = time.monotonic() - started
        calls_file = pathlib.Path(top, "calls")
        calls = [json.loads(line) for line in calls_file.read_text().splitlines()] if calls_file.exists() else []
    return run, calls, seconds


def check_with_a_running_sandbox(command, sandbox):
    port = free_port()
    running = subprocess.Popen([sandbox, "--port", str(port), "--quiet"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    try:
        if "listening" not in running.stdout.readline():
            sys.exit("the sandbox did not start at port %d" % port)
        run, calls, _ = run_block(command, sandbox, port)
    finally:
        running.kill()
        running.wait()
    if run.returncode != 0:
        sys.exit("the command failed: %s%s" % (run.stdout, run.stderr))
    if not calls or "--target" not in calls[0] or "murmex-sandbox" not in calls[0]:
        sys.exit("the sandbox was not built first; scripts/build was called with %r" % calls)
    given = calls[-1]
    printed = subprocess.run([sandbox, "--port", str(port), "--cmake-args"], capture_output=True,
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
    address = "http://127.0.0.1:%d/" % port
    if not any(line.startswith("-DMURMEX_API_URL=" + address) for line in given):
        sys.exit("the settings do not point at the running sandbox at port %d: %r" % (port, given))
    print("scripts/build built the sandbox, then was given %d settings, %d with blanks, whole, for port %d"
          % (len(given), len(with_blanks), port))


def check_without_settings(command):
    with tempfile.TemporaryDirectory() as elsewhere:
        broken = pathlib.Path(elsewhere, "murmex-sandbox")
        broken.write_text(BROKEN_SANDBOX)
        broken.chmod(0o755)
        run, calls, seconds = run_block(command, str(broken), free_port())
    if run.returncode == 0:
        sys.exit("the command went on without settings; scripts/build was called with %r" % calls)
    if any("--target" not in call for call in calls):
        sys.exit("the program was built without settings: %r" % calls)
    if "cannot read" not in run.stderr:
        sys.exit("the sandbox's own line was not shown: %r" % run.stderr)
    print("without settings the command ended after %.1f s with: %s" % (seconds, run.stderr.strip()))


def main():
    readme, sandbox = sys.argv[1], os.path.abspath(sys.argv[2])
    command = readme_command(readme)
    check_with_a_running_sandbox(command, sandbox)
    check_without_settings(command)


if __name__ == "__main__":
    main()

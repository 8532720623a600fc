#!/usr/bin/env python3
"""scripts/build hands cmake the parallel level the caller set in
CMAKE_BUILD_PARALLEL_LEVEL, as cmake itself reads it, and every core only
when none is set. Run against a stand-in cmake that records its arguments,
on a machine whose nproc says 64.

    check_parallel_level.py path/to/scripts/build
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile

CMAKE = """#!/usr/bin/env python3
import json, os, sys
with open(os.environ["RECORDED_CALLS"], "a") as calls:
    calls.write(json.dumps(sys.argv[1:]) + "\\n")
"""
NPROC = "#!/bin/sh\necho 64\n"

# The caller's level (None: unset), the arguments, what --parallel must say.
CASES = [
    ("3", [], "3"),
    ("3", ["--target", "murmex"], "3"),
    ("1", [], "1"),
    (None, [], "64"),
    ("", [], "64"),
]


def stand_ins(folder):
    for name, text in (("cmake", CMAKE), ("nproc", NPROC)):
        path = pathlib.Path(folder, name)
        path.write_text(text)
        path.chmod(0o755)


def build_call(script, level, arguments):
    with tempfile.TemporaryDirectory() as scratch:
        bin_dir = pathlib.Path(scratch, "bin")
        bin_dir.mkdir()
        stand_ins(bin_dir)
        build_dir = pathlib.Path(scratch, "build")
        build_dir.mkdir()
        # Configured already: only the build step runs.
        (build_dir / "build.ninja").write_text("")
        calls = pathlib.Path(scratch, "calls")
        env = dict(os.environ)
        env["PATH"] = "%s:%s" % (bin_dir, env.get("PATH", ""))
        env["MURMEX_BUILD_DIR"] = str(build_dir)
        env["RECORDED_CALLS"] = str(calls)
        env.pop("CMAKE_BUILD_PARALLEL_LEVEL", None)
        if level is not None:
            env["CMAKE_BUILD_PARALLEL_LEVEL"] = level
        run = subprocess.run([script] + arguments, env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            sys.exit("scripts/build failed: %s%s" % (run.stdout, run.stderr))
        recorded = [json.loads(line) for line in calls.read_text().splitlines()] if calls.exists() else []
    builds = [call for call in recorded if call[:1] == ["--build"]]
    if len(builds) != 1:
        sys.exit("expected one build step, cmake was called with %r" % recorded)
    return builds[0]


def main():
    script = sys.argv[1]
    failures = []
    for level, arguments, expected in CASES:
        call = build_call(script, level, arguments)
        at = call.index("--parallel") if "--parallel" in call else -1
        given = call[at + 1] if 0 <= at < len(call) - 1 else None
        shown = "unset" if level is None else repr(level)
        if given != expected:
            failures.append("CMAKE_BUILD_PARALLEL_LEVEL %s %s: --parallel %s, not %s (cmake %r)"
                            % (shown, arguments, given, expected, call))
        elif arguments and call[-len(arguments):] != arguments:
            failures.append("CMAKE_BUILD_PARALLEL_LEVEL %s: %r lost (cmake %r)" % (shown, arguments, call))
        else:
            print("CMAKE_BUILD_PARALLEL_LEVEL %s %s: --parallel %s" % (shown, arguments, given))
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()

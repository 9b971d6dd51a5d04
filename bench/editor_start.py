#!/usr/bin/env python3
"""Start of the job editor with a job on its command line, against the Qt floor program.

Runs, interleaved, N times each (default 10):
  A  qorvprod monthly.qpj   the editor opening the example job, until its main window has been
                            painted once (QORV_EXIT_AFTER_FIRST_PAINT makes it end there)
  B  qt_floor --until-painted   a Qt Widgets program that shows one window until it is painted
and prints the median wall times and the ratio A / B (the aim is at most 1.3).

The editor refuses interactive use on Qt's offscreen platform (nobody could answer it), so both
programs run on the X11 platform of a private Xvfb server that the script starts, unless
DISPLAY is already set.

With --both the whole measurement runs twice, once without a session bus (the environment's
DBUS_SESSION_BUS_ADDRESS removed) and once inside a private one (dbus-run-session), and prints
both ratios.

Usage: bench/editor_start.py [--both] [BUILD_DIR] [N]     (BUILD_DIR defaults to build)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

arguments = sys.argv[1:]
if "--both" in arguments:
    arguments.remove("--both")
    if not shutil.which("dbus-run-session"):
        sys.exit("dbus-run-session is needed for --both (apt-get install dbus)")
    me = [sys.executable, os.path.abspath(__file__)] + arguments
    quiet = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    print("without a session bus:", flush=True)
    first = subprocess.run(me, env=quiet)
    print("with a session bus:", flush=True)
    second = subprocess.run(["dbus-run-session", "--"] + me, env=quiet,
                            stderr=subprocess.DEVNULL)
    sys.exit(first.returncode or second.returncode)

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(arguments[0] if len(arguments) > 0 else os.path.join(root, "build"))
runs = int(arguments[1]) if len(arguments) > 1 else 10
qorvprod = os.path.join(build, "bin", "qorvprod")
floor = os.path.join(build, "bench", "qt_floor")
for program in (qorvprod, floor):
    if not os.path.exists(program):
        sys.exit(f"missing {program}: build first (scripts/setup.sh)")

work = tempfile.mkdtemp(prefix="qorv-editor-bench-")
examples = os.path.join(root, "examples")
for name in os.listdir(examples):
    if name.endswith((".qpj", ".qsy")):
        shutil.copy(os.path.join(examples, name), work)
os.makedirs(os.path.join(work, "output"))
os.makedirs(os.path.join(work, "tmp"))
env = dict(os.environ)
env.update(QORV_REGISTRY=os.path.join(work, "registry.reg"), TMPDIR=os.path.join(work, "tmp"),
           QORV_EXIT_AFTER_FIRST_PAINT="1")
env.pop("QT_QPA_PLATFORM", None)
env.pop("WAYLAND_DISPLAY", None)

xvfb = None
if not env.get("DISPLAY"):
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is needed when no DISPLAY is set (apt-get install xvfb)")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        env["DISPLAY"] = ":" + f.readline().strip()


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(command, cwd=work, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=60)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{command[0]} ended with {done.returncode}: {done.stderr.decode()[-400:]}")
    return elapsed


try:
    # One run of each first, so that both start from warm file caches.
    timed([qorvprod, "monthly.qpj"])
    timed([floor, "--until-painted"])
    editor, baseline = [], []
    for _ in range(runs):
        editor.append(timed([qorvprod, "monthly.qpj"]))
        baseline.append(timed([floor, "--until-painted"]))
finally:
    if xvfb:
        xvfb.terminate()
        xvfb.wait()
    shutil.rmtree(work, ignore_errors=True)

a = statistics.median(editor)
b = statistics.median(baseline)
print(f"editor start to first paint (median of {runs}): {a * 1000:.1f} ms")
print(f"Qt floor, one window painted (median of {runs}): {b * 1000:.1f} ms")
print(f"ratio editor / floor: {a / b:.2f} (aim: at most 1.3)")

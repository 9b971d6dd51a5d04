#!/usr/bin/env python3
"""Whole unattended run of the example job, against two baselines measured in the same run.

Runs, interleaved, N times each (default 10):
  A  qorvprod -s monthly.qpj           the example job, unattended, against darerur
  B  darerur alone on the same run copy, writing the same outputs (Viewer document, HTML export)
  C  qt_floor: a Qt Widgets program that shows and closes one window (the floor of any Qt program)
and prints the median wall times, the ratio A / (B + C) and the peak memory of qorvprod.

Usage: bench/unattended_run.py [BUILD_DIR] [N]     (BUILD_DIR defaults to build)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
qorvprod = os.path.join(build, "bin", "qorvprod")
darerur = os.path.join(build, "bin", "darerur")
floor = os.path.join(build, "bench", "qt_floor")
for program in (qorvprod, darerur, floor):
    if not os.path.exists(program):
        sys.exit(f"missing {program}: build first (scripts/setup.sh)")

work = tempfile.mkdtemp(prefix="qorv-bench-")
examples = os.path.join(root, "examples")
for name in os.listdir(examples):
    if name.endswith((".qpj", ".qsy")):
        shutil.copy(os.path.join(examples, name), work)
os.makedirs(os.path.join(work, "output"))
os.makedirs(os.path.join(work, "tmp"))
env = dict(os.environ)
env.update(QORV_REGISTRY=os.path.join(work, "registry.reg"), TMPDIR=os.path.join(work, "tmp"),
           QT_QPA_PLATFORM="offscreen")
env.pop("DISPLAY", None)
env.pop("WAYLAND_DISPLAY", None)

# The run copy qorvprod writes for the example: DEFINE blocks with the defaults, then the
# syntax files' lines in place of their INSERT FILE lines.
def run_copy():
    lines = open(os.path.join(work, "monthly.qpj"), encoding="utf-8").read().splitlines()
    out = lines[:3]
    for line in lines:
        if line.startswith("* @"):
            symbol, _, default, quote = [f.strip() for f in line[1:].split("|")[:4]]
            value = f'"{default}"' if quote == "Yes" else default
            out += [f"DEFINE {symbol} ()", f"  {value}.", "  !END DEFINE.", ""]
    for line in lines[3:]:
        if line.startswith("INSERT FILE='"):
            path = line[len("INSERT FILE='"):line.rindex("'")]
            out += open(os.path.join(work, path), encoding="utf-8").read().splitlines()
        else:
            out.append(line)
    path = os.path.join(work, "runcopy.qsy")
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    return path

copy = run_copy()
commands = {
    "qorvprod": [qorvprod, "-s", "monthly.qpj"],
    "darerur": [darerur, "-batch", "-stop", copy, "-save", "output/alone.qvo",
                "-export", "output/alone", "0"],
    "qt_floor": [floor],
}

def timed(argv):
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=work, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    err = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        sys.exit(f"{argv[0]} failed ({process.returncode}): {err}")
    return elapsed, usage.ru_maxrss

# One run first: it registers darerur in the bench's own settings file.
timed(commands["qorvprod"])
times = {name: [] for name in commands}
peak_kb = 0
for _ in range(runs):
    for name, argv in commands.items():
        elapsed, rss = timed(argv)
        times[name].append(elapsed)
        if name == "qorvprod":
            peak_kb = max(peak_kb, rss)

medians = {name: statistics.median(values) for name, values in times.items()}
for name, value in medians.items():
    print(f"{name:10s} median {value * 1000:8.1f} ms over {runs} runs")
ratio = medians["qorvprod"] / (medians["darerur"] + medians["qt_floor"])
print(f"ratio qorvprod / (darerur + qt_floor) = {ratio:.2f}   (aim: at most 1.2)")
print(f"peak memory of qorvprod = {peak_kb / 1024:.1f} MB   (aim: under 80 MB)")
shutil.rmtree(work)

#!/usr/bin/env python3
"""darerur's engine against GNU datamash and pandas on the same work: read a generated
1,000,000-case, 8-variable CSV, frequencies of two variables, descriptive statistics of three,
and a crosstabulation with its chi-square. Prints the times, darerur's peak memory against the
file's size, and the ratios. Installs datamash and python3-pandas when they are missing.

    bench/engine_compare.py BUILD_DIR [CASES]

Not run by the tests or CI: it takes a minute and the tools it compares with are not build
dependencies."""
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PANDAS_JOB = r"""
import sys
import numpy as np
import pandas as pd
d = pd.read_csv(sys.argv[1])
f1 = d["region"].value_counts().sort_index()
f2 = d["product"].value_counts().sort_index()
desc = d[["units", "revenue", "cost"]].agg(["count", "mean", "std", "min", "max"])
ct = pd.crosstab(d["region"], d["product"])
o = ct.to_numpy(dtype=float)
e = np.outer(o.sum(1), o.sum(0)) / o.sum()
chi2 = ((o - e) ** 2 / e).sum()
print(len(f1), len(f2), desc.shape, ct.shape, chi2)
"""


def generate(path, cases):
    rng = random.Random(1)
    regions = ["North", "South", "East", "West", "Central"]
    products = ["Anchor", "Beacon", "Compass", "Drift", "Ember", "Flint", "Garnet"]
    with open(path, "w") as f:
        f.write("id,year,month,region,product,units,revenue,cost\n")
        lines = []
        for i in range(1, cases + 1):
            units = rng.randint(1, 60)
            revenue = units * rng.uniform(5, 60)
            lines.append(f"{i},{rng.choice((2024, 2025, 2026))},{rng.randint(1, 12)},"
                         f"{rng.choice(regions)},{rng.choice(products)},{units},"
                         f"{revenue:.2f},{revenue * rng.uniform(0.5, 0.9):.2f}\n")
            if len(lines) == 100000:
                f.writelines(lines)
                lines = []
        f.writelines(lines)


def timed(argv):
    """Processor time (user and system, the children's included), wall time and peak
    resident memory (bytes) of one child process. On a shared machine the processor time
    is the fair measure; the wall time is shown beside it."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = status
    if status != 0:
        sys.exit(f"{argv[0]} failed with status {status}")
    return usage.ru_utime + usage.ru_stime, elapsed, usage.ru_maxrss * 1024


def best(runs, argv_list):
    """The fastest (by processor time) of several runs of commands done one after the other."""
    results = []
    for _ in range(runs):
        cpu, wall, peak = 0.0, 0.0, 0
        for argv in argv_list:
            c, w, m = timed(argv)
            cpu += c
            wall += w
            peak = max(peak, m)
        results.append((cpu, wall, peak))
    return min(results)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    subprocess.run([os.path.join(ROOT, "scripts", "install-missing.sh"), "datamash",
                    "python3-pandas"], check=True)
    darerur = os.path.join(build, "bin", "darerur")
    with tempfile.TemporaryDirectory() as folder:
        csv = os.path.join(folder, "cases.csv")
        generate(csv, cases)
        size = os.path.getsize(csv)
        job = os.path.join(folder, "job.qsy")
        with open(job, "w") as f:
            f.write("GET DATA /TYPE=TXT /FILE='cases.csv'.\n"
                    "FREQUENCIES VARIABLES=region product.\n"
                    "DESCRIPTIVES VARIABLES=units revenue cost.\n"
                    "CROSSTABS /TABLES=region BY product /STATISTICS=CHISQ.\n")
        with open(os.path.join(folder, "pandas_job.py"), "w") as f:
            f.write(PANDAS_JOB)
        # One warm-up read, so that every tool finds the file in the page cache.
        with open(csv, "rb") as f:
            while f.read(1 << 24):
                pass
        d_time, d_wall, d_peak = best(3, [[darerur, job]])
        dm = ["datamash", "-t", ",", "--header-in"]
        # datamash reads standard input: the commands above get the file through a shell.
        m_time, m_wall, _ = best(3, [["sh", "-c", " ".join(a) + " < " + csv] for a in (
            dm + ["mean", "6", "sstdev", "6", "min", "6", "max", "6", "mean", "7", "sstdev",
                  "7", "min", "7", "max", "7", "mean", "8", "sstdev", "8", "min", "8", "max",
                  "8"],
            dm + ["-s", "-g", "4", "count", "4"],
            dm + ["-s", "-g", "5", "count", "5"],
            dm + ["-s", "-g", "4,5", "count", "4"])])
        p_time, p_wall, _ = best(3, [["/usr/bin/python3", os.path.join(folder, "pandas_job.py"), csv]])
    fastest = min(m_time, p_time)
    print(f"cases: {cases}, CSV: {size / 1e6:.1f} MB")
    print("processor time (user + system), wall time in parentheses:")
    print(f"darerur:  {d_time:6.2f} s ({d_wall:.2f} s), peak memory {d_peak / 1e6:.1f} MB")
    print(f"datamash: {m_time:6.2f} s ({m_wall:.2f} s), four runs: statistics, two frequencies, "
          "the table")
    print(f"pandas:   {p_time:6.2f} s ({p_wall:.2f} s), one run with the interpreter's start")
    print(f"time ratio darerur / faster of the two: {d_time / fastest:.2f} (aim: at most 1.0); "
          f"wall: {d_wall / min(m_wall, p_wall):.2f}")
    print(f"memory ratio darerur peak / CSV size: {d_peak / size:.2f} (aim: at most 2.0)")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks darerur's means, variances, standard deviations, correlations and p-values against
exact rational arithmetic on the same doubles (fractions) and against mpmath's incomplete
gamma and beta functions at 40 digits. Numbers are read at full precision from the saved
Viewer document. Usage: check_exactness.py DARERUR"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

import mpmath

mpmath.mp.dps = 40
EPS = 2.0 ** -52
failures = []


def lre(got, exact):
    """Digits that agree (log relative error), as usually reported for such checks."""
    if got == exact:
        return 17.0
    if exact == 0:
        return -math.log10(abs(got))
    return -math.log10(abs((Fraction(got) - Fraction(exact)) / Fraction(exact))
                       if isinstance(exact, Fraction) else abs((got - exact) / exact))


def check(name, got, exact, ulps):
    exact_f = Fraction(exact) if not isinstance(exact, mpmath.mpf) else None
    if exact_f is not None:
        err = abs(Fraction(got) - exact_f) / abs(exact_f) if exact_f else abs(Fraction(got))
        ok = err <= ulps * Fraction(EPS)
        digits = 17.0 if err == 0 else -math.log10(err)
    elif got == 0 and exact < 2.0 ** -1074:
        err = 0  # below the smallest double: zero is its correct rounding
        ok, digits = True, 17.0
    else:
        err = abs((mpmath.mpf(got) - exact) / exact) if exact else abs(mpmath.mpf(got))
        ok = err <= ulps
        digits = 17.0 if err == 0 else float(-mpmath.log10(err))
    print(f"{'ok ' if ok else 'BAD'} {name}: {got!r} digits {digits:.1f}")
    if not ok:
        failures.append(name)


def exact_moments(xs):
    fx = [Fraction(x) for x in xs]
    n = len(fx)
    mean = sum(fx) / n
    var = sum((x - mean) ** 2 for x in fx) / (n - 1)
    return mean, var


def exact_sqrt(fr):
    return mpmath.sqrt(mpmath.mpf(fr.numerator) / fr.denominator)


def run(folder, columns, syntax):
    names = list(columns)
    rows = zip(*(columns[n] for n in names))
    with open(os.path.join(folder, "d.csv"), "w") as f:
        f.write(",".join(names) + "\n")
        for row in rows:
            f.write(",".join(repr(v) if isinstance(v, float) else str(v) for v in row) + "\n")
    with open(os.path.join(folder, "job.qsy"), "w") as f:
        f.write("GET DATA /TYPE=TXT /FILE='d.csv'.\n" + syntax)
    out = os.path.join(folder, "out.qvo")
    subprocess.run([sys.argv[1], os.path.join(folder, "job.qsy"), "-save", out], check=True,
                   stdout=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as f:
        f.readline()
        items = json.loads(f.read())["items"]
    return [i["table"] for i in items if i["kind"] == "table"]


def cell(table, row_headers, column):
    col = table["columns"].index(column)
    for r in table["rows"]:
        if r["h"][:len(row_headers)] == row_headers:
            return r["c"][col]["v"]
    raise KeyError(row_headers)


def moments_case(folder, name, xs):
    tables = run(folder, {"x": xs}, "DESCRIPTIVES x /STATISTICS=MEAN STDDEV VARIANCE SUM.\n")
    t = tables[0]
    mean, var = exact_moments(xs)
    check(f"{name} mean", cell(t, ["x"], "Mean"), mean, 1)
    check(f"{name} variance", cell(t, ["x"], "Variance"), var, 2)
    check(f"{name} std. deviation", cell(t, ["x"], "Std. Deviation"), exact_sqrt(var),
          3 * EPS)
    check(f"{name} sum", cell(t, ["x"], "Sum"), sum(Fraction(x) for x in xs), 1)


def weighted_case(folder, name, xs, ws):
    t = run(folder, {"x": xs, "w": ws},
            "WEIGHT BY w.\nDESCRIPTIVES x /STATISTICS=MEAN VARIANCE.\n")[0]
    fx = [Fraction(v) for v in xs]
    fw = [Fraction(v) for v in ws]
    total = sum(fw)
    mean = sum(w * x for w, x in zip(fw, fx)) / total
    var = sum(w * (x - mean) ** 2 for w, x in zip(fw, fx)) / (total - 1)
    check(f"{name} weighted mean", cell(t, ["x"], "Mean"), mean, 1)
    check(f"{name} weighted variance", cell(t, ["x"], "Variance"), var, 2)


def correlation_case(folder, name, xs, ys):
    t = run(folder, {"x": xs, "y": ys}, "CORRELATIONS /VARIABLES=x y.\n")[0]
    fx = [Fraction(v) for v in xs]
    fy = [Fraction(v) for v in ys]
    n = len(fx)
    mx, my = sum(fx) / n, sum(fy) / n
    sxy = sum((a - mx) * (b - my) for a, b in zip(fx, fy))
    sxx = sum((a - mx) ** 2 for a in fx)
    syy = sum((b - my) ** 2 for b in fy)
    r = mpmath.mpf(sxy.numerator) / sxy.denominator / exact_sqrt(sxx * syy)
    check(f"{name} r", cell(t, ["x", "Pearson Correlation"], "y"), r, 3 * EPS)
    df = n - 2
    # Two-tailed p of t = r sqrt(df / (1 - r^2)): the regularised beta I_{df/(df+t^2)}(df/2, 1/2).
    t2 = r * r * df / (1 - r * r)
    p = mpmath.betainc(mpmath.mpf(df) / 2, mpmath.mpf(1) / 2, 0, df / (df + t2), regularized=True)
    check(f"{name} p", cell(t, ["x", "Sig. (2-tailed)"], "y"), p, 1e-10)


def chisquare_case(folder, name, counts):
    a, b = [], []
    for i, row in enumerate(counts):
        for j, n in enumerate(row):
            a += [i + 1] * n
            b += [j + 1] * n
    tables = run(folder, {"a": a, "b": b}, "CROSSTABS /TABLES=a BY b /STATISTICS=CHISQ.\n")
    t = [t for t in tables if t["title"] == "Chi-Square Tests"][0]
    total = sum(map(sum, counts))
    rows = [sum(r) for r in counts]
    cols = [sum(c) for c in zip(*counts)]
    x2 = Fraction(0)
    g2 = mpmath.mpf(0)
    for i, row in enumerate(counts):
        for j, o in enumerate(row):
            e = Fraction(rows[i] * cols[j], total)
            x2 += (o - e) ** 2 / e
            if o:
                g2 += 2 * o * mpmath.log(mpmath.mpf(o) / (mpmath.mpf(e.numerator) / e.denominator))
    df = (len(rows) - 1) * (len(cols) - 1)
    check(f"{name} Pearson chi-square", cell(t, ["Pearson Chi-Square"], "Value"), x2, 2)
    check(f"{name} likelihood ratio", cell(t, ["Likelihood Ratio"], "Value"), g2, 4 * EPS)
    px = mpmath.gammainc(mpmath.mpf(df) / 2, mpmath.mpf(x2.numerator) / x2.denominator / 2,
                         mpmath.inf, regularized=True)
    pg = mpmath.gammainc(mpmath.mpf(df) / 2, g2 / 2, mpmath.inf, regularized=True)
    check(f"{name} Pearson p", cell(t, ["Pearson Chi-Square"], "Asymp. Sig. (2-sided)"), px, 1e-10)
    check(f"{name} likelihood ratio p", cell(t, ["Likelihood Ratio"], "Asymp. Sig. (2-sided)"),
          pg, 1e-10)


def main():
    rng = random.Random(19)
    with tempfile.TemporaryDirectory() as folder:
        moments_case(folder, "three values near 1e7", [10000001.0, 10000003.0, 10000002.0])
        moments_case(folder, "1001 values near 1e7 differing in the first decimal",
                     [10000000.2] + [10000000.1, 10000000.3] * 500)
        moments_case(folder, "1001 values near 1e6 differing in the first decimal",
                     [1000000.2] + [1000000.1, 1000000.3] * 500)
        moments_case(folder, "moderate random data",
                     [round(rng.uniform(-50, 150), 3) for _ in range(5000)])
        moments_case(folder, "wide magnitudes", [rng.lognormvariate(0, 6) for _ in range(2000)])
        weighted_case(folder, "frequency weights near 1e7",
                      [10000000.0 + rng.randint(1, 9) / 10 for _ in range(500)],
                      [float(rng.randint(0, 5)) for _ in range(500)])
        xs = [1e6 + rng.gauss(0, 3) for _ in range(3000)]
        correlation_case(folder, "offset correlation", xs,
                         [2 * x + rng.gauss(0, 4) - 1.5e6 for x in xs])
        xs = [rng.gauss(0, 1) for _ in range(40)]
        correlation_case(folder, "weak correlation", xs, [0.3 * x + rng.gauss(0, 1) for x in xs])
        chisquare_case(folder, "2 x 2 table", [[12, 5], [7, 19]])
        chisquare_case(folder, "3 x 4 table", [[20, 15, 30, 5], [10, 25, 12, 8], [5, 9, 14, 22]])
        chisquare_case(folder, "table with a tiny p", [[200, 10], [15, 180]])
    if failures:
        print("FAILED:", ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

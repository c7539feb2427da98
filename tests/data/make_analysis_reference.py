#!/usr/bin/python3
"""Writes analysis_reference.txt: what the analysis layer must find in the
realizations file analysis_realizations.csv, computed independently with
NumPy and SciPy.

  - spearman: scipy.stats.spearmanr of each statistic with each input, and
    the 95 % interval tanh(atanh(r) -+ 1.96 sqrt(1.06 / (m - 3)));
  - partial: the partial rank correlation by regression, the correlation of
    the residuals of the mid-ranks (scipy.stats.rankdata) of the input and
    of the statistic after least squares on the other inputs' mid-ranks;
  - midranks: scipy.stats.rankdata of the resample maximum, a column full of
    ties (every value is one of the 36 peaks);
  - running: for counts k, the values of rank max(1, floor(i k / 40)),
    i = 1, 20, 39, of the first k values of the 95th percentile and of the
    mean risk, by numpy.sort;
  - band: at doses spaced evenly on a log scale, the same ranks over the
    realizations of scipy.special.ndtr(log10(d) * slope + intercept).

Run from anywhere, once:
    /usr/bin/python3 tests/data/make_analysis_reference.py [build/peakrisk]
Given the program, it first writes analysis_realizations.csv anew by running
it on the bundled example with 600 realizations of 200 simulations and
--seed 4711. NumPy and SciPy come from Debian's packages, installed here when
they are missing.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import scipy.special
    import scipy.stats
except ImportError:
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "python3-numpy", "python3-scipy"],
                   check=True)
    import numpy as np
    import scipy.special
    import scipy.stats

here = os.path.dirname(os.path.abspath(__file__))
csv_path = os.path.join(here, "analysis_realizations.csv")

if len(sys.argv) > 1:
    exe = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(here, "..", "..", "examples", "riverside.in")) as f:
            lines = f.read().splitlines()
        lines[4] = "600 200"
        with open(os.path.join(work, "case.in"), "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([exe, "--seed", "4711", "--realizations", "case.csv", "case.in", "1"],
                       cwd=work, check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(work, "case.csv"), csv_path)
    finally:
        shutil.rmtree(work)

with open(csv_path) as f:
    header = f.readline().strip().split(",")
    rows = [[float(v) for v in line.split(",")] for line in f if line.strip()]
data = {name: np.array([r[i] for r in rows]) for i, name in enumerate(header)}
m = len(rows)
inputs = ["slope", "intercept", "resample_mean", "resample_tail_scale", "resample_max"]
statistics = ["p05", "p25", "p50", "p75", "p95", "mean_risk"]


def partial_rank_correlation(i, stat):
    ranks = [scipy.stats.rankdata(data[name]) for name in inputs]
    y = scipy.stats.rankdata(data[stat])
    others = np.column_stack([np.ones(m)] + [ranks[k] for k in range(len(inputs)) if k != i])
    rx = ranks[i] - others @ np.linalg.lstsq(others, ranks[i], rcond=None)[0]
    ry = y - others @ np.linalg.lstsq(others, y, rcond=None)[0]
    return float(np.corrcoef(rx, ry)[0, 1])


def at_levels(values, k):
    s = np.sort(values[:k])
    return [s[max(1, (i * k) // 40) - 1] for i in (1, 20, 39)]


out_path = os.path.join(here, "analysis_reference.txt")
with open(out_path, "w") as out:
    out.write("# from analysis_realizations.csv by tests/data/make_analysis_reference.py\n")
    out.write(f"# realizations {m}\n")
    half = 1.96 * math.sqrt(1.06 / (m - 3))
    for stat in statistics:
        for name in inputs:
            r = float(scipy.stats.spearmanr(data[name], data[stat]).correlation)
            z = math.atanh(r)
            out.write(f"spearman {stat} {name} {r!r} {math.tanh(z - half)!r} "
                      f"{math.tanh(z + half)!r}\n")
    for stat in statistics:
        for i, name in enumerate(inputs):
            out.write(f"partial {stat} {name} {partial_rank_correlation(i, stat)!r}\n")
    out.write("midranks resample_max " +
              " ".join(repr(float(v)) for v in scipy.stats.rankdata(data["resample_max"]))
              + "\n")
    counts = sorted({10, 11, 17, 40, 41, 99, 100, 333, m})
    for stat in ("p95", "mean_risk"):
        for k in counts:
            out.write(f"running {stat} {k} " + " ".join(repr(float(v)) for v in
                                                   at_levels(data[stat], k)) + "\n")
    doses = np.logspace(math.log10(5.0), math.log10(400.0), 9)
    for d in doses:
        risks = scipy.special.ndtr(np.log10(d) * data["slope"] + data["intercept"])
        out.write(f"band {float(d)!r} " + " ".join(repr(float(v)) for v in
                                              at_levels(risks, m)) + "\n")
print("wrote", out_path)

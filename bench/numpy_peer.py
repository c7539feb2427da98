#!/usr/bin/python3
"""The nested Monte Carlo model of an input file as an analyst would write it
in NumPy and SciPy instead: vectorized over each realization's inner
simulations, with NumPy's own generator. The peer that bench/run.sh times
against the program; written from the model's definitions (README.md), not
from the program: the same work, not the same random stream.

    /usr/bin/python3 bench/numpy_peer.py INPUT [SEED]

Per realization: the record bootstrapped (n draws with replacement, sorted),
its exponential tail's scale over the k = 3 largest peaks, a correlated
slope and intercept, then n_inner concentrations from the resample's
distribution (piecewise linear from 0 up to the threshold x[n-k], the
exponential tail above it), those outside the allowed interval drawn again,
their risks Phi(intercept + slope log10 c), and the mean and the 5th, 25th,
50th, 75th and 95th percentiles; each percentile's row sorted at the end.
Prints the medians of the rows. NumPy and SciPy come from Debian's packages,
installed here when they are missing.
"""
import os
import subprocess
import sys

try:
    import numpy as np
    import scipy.special
except ImportError:
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "python3-numpy",
                           "python3-scipy"], check=True)
    import numpy as np
    import scipy.special

TAIL = 3
LEVELS = [5, 25, 50, 75, 95]


def read_card(path):
    items = open(path, encoding="utf-8-sig").read().split()
    n_outer, n_inner = int(items[4]), int(items[5])
    intercept, intercept_se, slope, slope_se, rho, lo, hi = map(float, items[6:13])
    peaks = np.sort(np.array([float(v) for v in items[13:49]]))
    return n_outer, n_inner, intercept, intercept_se, slope, slope_se, rho, lo, hi, peaks


def concentrations(rng, record, scale, u):
    n, k = len(record), TAIL
    threshold = record[n - k - 1]
    lower = np.concatenate(([0.0], record))  # the anchor 0 below x[1]
    t = n * u
    j = np.minimum(t.astype(np.int64), n - 1)
    body = lower[j] + (lower[j + 1] - lower[j]) * (t - j)
    with np.errstate(divide="ignore"):
        tail = threshold - scale * np.log((1.0 - u) * n / k)
    return np.where(u <= 1.0 - k / n, body, tail)


def main():
    card = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    n_outer, n_inner, a, a_se, b, b_se, rho, lo, hi, peaks = read_card(card)
    rng = np.random.default_rng(seed)
    n, k = len(peaks), TAIL
    stats = np.empty((1 + len(LEVELS), n_outer))
    ranks = np.ceil(np.array(LEVELS) / 100.0 * n_inner).astype(np.int64) - 1
    for j in range(n_outer):
        record = np.sort(rng.choice(peaks, n))
        threshold = record[n - k - 1]
        scale = (np.sum(record[n - k:] - threshold) + 0.5 * threshold) / k
        z1, z2 = rng.standard_normal(2)
        slope = z1 * b_se + b
        intercept = np.sqrt(1.0 - rho * rho) * (z2 * a_se) + (rho * a_se * z1 + a)
        # Rejection in batches: draw about as many as the interval accepts,
        # keep the accepted ones, repeat for what is missing.
        kept, have, rate = [], 0, 1.0
        while have < n_inner:
            want = int((n_inner - have) / rate * 1.05) + 16
            c = concentrations(rng, record, scale, rng.random(want))
            c = c[(c >= lo) & (c <= hi)]
            rate = max(len(c) / want, 1e-6)
            kept.append(c)
            have += len(c)
        c = np.concatenate(kept)[:n_inner]
        risks = scipy.special.ndtr(intercept + slope * np.log10(c))
        stats[0, j] = risks.mean()
        stats[1:, j] = np.partition(risks, ranks)[ranks]
    stats.sort(axis=1)
    print(" ".join(f"{v:.6g}" for v in stats[:, n_outer // 2]))


if __name__ == "__main__":
    main()

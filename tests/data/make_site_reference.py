#!/usr/bin/python3
"""Writes site_reference.txt: records of 6, 20, 50 and 200 peaks, each with
its tail, units, years, dose-response line, interval, counts and seed, and
what a run must compute from them, computed independently here:

  - sorted: the record sorted ascending; mean and variance by NumPy
    (numpy.mean, numpy.var with ddof=1);
  - scale: the tail's scale, the mean excess of the k largest peaks over
    the threshold x[n-k] plus 0.5 x[n-k] / k;
  - quantile: at table values v, the concentration of the fitted
    distribution at u(v) = min(v / (2^31 - 1), 0.99999988): the linear
    interpolation of the record with x[j] at j/n and the anchor 0 at 0 up to
    u = 1 - k/n, the exponential tail x[n-k] - scale ln((1 - u) n / k) above,
    the logarithm correctly rounded by mpmath;
  - range: for intervals [lo, hi], the first and last table value whose
    concentration lies in the interval, found by bisection on that function;
  - dose: lines of the dose-risk file, from a nominal pass of 1000 accepted
    draws of the minimal standard generator (multiplier 16807, modulus
    2^31 - 1) through a shuffle table of 32, seeded as --seed T seeds it,
    each dose with its risk scipy.special.ndtr(log10(C) b + a), sorted by
    dose;
  - resample1: the mean, tail scale and maximum of the first realization's
    bootstrap of the record, drawn next from the same generator.

Run from anywhere, once:
    /usr/bin/python3 tests/data/make_site_reference.py
NumPy, SciPy and mpmath come from Debian's packages, installed here when
they are missing.
"""
import math
import os
import random
import subprocess

try:
    import mpmath
    import numpy as np
    import scipy.special
except ImportError:
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "python3-numpy",
                           "python3-scipy", "python3-mpmath"], check=True)
    import mpmath
    import numpy as np
    import scipy.special

mpmath.mp.prec = 200
MODULUS = 2147483647
SCALE = 1.0 / 2147483647.0
CAP = 0.99999988
LARGEST = 2147483646


def log(x):
    return float(mpmath.log(mpmath.mpf(x)))


def log10(x):
    return float(mpmath.log10(mpmath.mpf(x)))


class Generator:
    """The minimal standard generator through a shuffle table of 32."""

    def __init__(self, seed_time):
        self.table = [0] * 32
        self.last = 0
        state = -seed_time
        u = self.uniform(state)
        self.state = int(u * 2147483647.0) + 1

    def step(self, s):
        return (16807 * s) % MODULUS

    def uniform(self, state=None):
        s = self.state if state is None else state
        if s <= 0 or self.last == 0:
            s = -s if -s >= 1 else 1
            for j in range(39, -1, -1):
                s = self.step(s)
                if j < 32:
                    self.table[j] = s
            self.last = self.table[0]
        s = self.step(s)
        slot = self.last // 67108864
        self.last = self.table[slot]
        self.table[slot] = s
        if state is None:
            self.state = s
        return min(self.last * SCALE, CAP)

    def table_value(self):
        self.uniform()
        return self.last


def deviate(v):
    return min(v * SCALE, CAP)


def tail_scale(x, k):
    n = len(x)
    threshold = x[n - k - 1]
    total = 0.0
    for i in range(n - k, n):
        total = total + (x[i] - threshold)
    return (total + 0.5 * threshold) / k


def quantile(x, k, scale, u):
    n = len(x)
    if 1.0 - k / n >= u:
        t = n * u
        j = int(t)
        lower = x[j - 1] if j > 0 else 0.0
        return lower + (x[j] - lower) * (t - j)
    return x[n - k - 1] - scale * log((1.0 - u) * n / k)


def first_value(holds):
    """The smallest table value v with holds(v), LARGEST + 1 when none."""
    lo, hi = 0, LARGEST + 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if holds(mid):
            hi = mid
        else:
            lo = mid
    return hi


def accepted(x, k, scale, lo, hi):
    q = lambda v: quantile(x, k, scale, deviate(v))
    first = first_value(lambda v: q(v) >= lo)
    above = first_value(lambda v: v >= first and not q(v) <= hi)
    return first, above - 1


def exponent_text(x, digits):
    """x as the program's files write it: at least three exponent digits."""
    mantissa, exponent = f"{x:.{digits}e}".split("e")
    sign = exponent[0]
    return f"{mantissa}e{sign}{int(exponent[1:]):03d}"


def make_cases():
    rng = random.Random(20261222)
    lognormal = lambda n, mu, sigma: [round(rng.lognormvariate(mu, sigma), 1)
                                      for _ in range(n)]
    return [
        dict(name="n6", peaks=[12.5, 3.1, 8.8, 20.4, 5.6, 15.0], tail=1,
             units="\u00b5g/m\u00b3", first_year=2017, intercept=-4.2, intercept_se=0.4,
             slope=1.8, slope_se=0.2, correlation=-0.6, minimum=1.0, maximum=80.0,
             outer=501, inner=101, seed=606),
        dict(name="n20", peaks=lognormal(20, 3.5, 0.4), tail=3, units="ppb",
             first_year=2003, intercept=-5.8, intercept_se=0.6, slope=2.1, slope_se=0.35,
             correlation=-0.85, minimum=5.0, maximum=400.0, outer=501, inner=101,
             seed=2020),
        dict(name="n50", peaks=lognormal(50, 4.0, 0.5), tail=5, units="mg/m3",
             first_year=1973, intercept=-6.5, intercept_se=0.5, slope=2.4, slope_se=0.3,
             correlation=-0.9, minimum=10.0, maximum=600.0, outer=600, inner=150,
             seed=5050),
        dict(name="n200", peaks=lognormal(200, 3.0, 0.6), tail=20, units="ppm",
             first_year=1823, intercept=-4.0, intercept_se=0.3, slope=1.5, slope_se=0.2,
             correlation=-0.7, minimum=2.0, maximum=300.0, outer=501, inner=120,
             seed=200200),
    ]


def numbers(values):
    return " ".join(repr(float(v)) for v in values)


def write_case(out, c):
    peaks, k = c["peaks"], c["tail"]
    n = len(peaks)
    x = sorted(peaks)
    scale = tail_scale(x, k)
    out.write(f"case {c['name']}\n")
    for key in ("tail", "first_year", "outer", "inner", "seed"):
        out.write(f"{key} {c[key]}\n")
    out.write(f"units {c['units']}\n")
    for key in ("intercept", "intercept_se", "slope", "slope_se", "correlation",
                "minimum", "maximum"):
        out.write(f"{key} {float(c[key])!r}\n")
    out.write("peaks " + numbers(peaks) + "\n")
    out.write("sorted " + numbers(x) + "\n")
    out.write(f"mean {float(np.mean(x))!r}\n")
    out.write(f"variance {float(np.var(x, ddof=1))!r}\n")
    out.write(f"scale {scale!r}\n")
    # The body's joints, the anchor segment, the tail's start and depth, the cap.
    probes = [1, 2, 1000, 123456789, LARGEST // 2, LARGEST - 300, LARGEST]
    for j in (1, n // 2, n - k - 1, n - k):
        joint = int(j / n * 2147483647.0)
        probes += [joint - 1, joint, joint + 1]
    start = first_value(lambda v: deviate(v) > 1.0 - k / n)
    probes += [start - 1, start, start + 1, start + 100000]
    for v in sorted(set(probes)):
        out.write(f"quantile {v} {quantile(x, k, scale, deviate(v))!r}\n")
    intervals = [(c["minimum"], c["maximum"]), (x[1], x[n // 2]),
                 (x[n // 3], quantile(x, k, scale, 0.999)),
                 (quantile(x, k, scale, 0.99), quantile(x, k, scale, 0.9999)),
                 (0.5 * x[0], 0.5 * x[0])]
    for lo, hi in intervals:
        first, last = accepted(x, k, scale, lo, hi)
        out.write(f"range {lo!r} {hi!r} {first} {last}\n")
    # The nominal pass and the first realization's bootstrap.
    g = Generator(c["seed"])
    doses = []
    while len(doses) < 1000:
        dose = quantile(x, k, scale, g.uniform())
        if c["minimum"] <= dose <= c["maximum"]:
            doses.append(dose)
    doses.sort()
    for i in list(range(1, 1001, 37)) + [1000]:
        dose = doses[i - 1]
        risk = float(scipy.special.ndtr(log10(dose) * c["slope"] + c["intercept"]))
        out.write(f"dose {i} {exponent_text(dose, 6)} {risk!r}\n")
    resample = sorted(x[int(g.uniform() * n)] for _ in range(n))
    out.write(f"resample1 {float(np.mean(resample))!r} {tail_scale(resample, k)!r} "
              f"{resample[-1]!r}\n")
    out.write("end\n")


here = os.path.dirname(os.path.abspath(__file__))
out_path = os.path.join(here, "site_reference.txt")
with open(out_path, "w", encoding="utf-8") as out:
    out.write("# by tests/data/make_site_reference.py\n")
    for case in make_cases():
        write_case(out, case)
print("wrote", out_path)

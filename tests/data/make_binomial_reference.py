#!/usr/bin/python3
"""Writes binomial_reference.txt: Clopper-Pearson 95 % intervals of k
successes in n trials, and ln Gamma and the regularized incomplete beta
function at the points those need.

Run once with Debian's python3 (modules scipy and mpmath):
    /usr/bin/python3 tests/data/make_binomial_reference.py > tests/data/binomial_reference.txt

The interval's bounds are SciPy's beta quantiles, for n up to 10^4 polished
in mpmath at 40 digits (a root of betainc(a, b, 0, x, regularized) - p from
SciPy's start; mpmath's series are too slow beyond).
Line format, fields separated by blanks, numbers to 17 significant digits:
    interval k n lower upper
    log_gamma x value
    beta x a b value
"""
import mpmath
from scipy import stats

mpmath.mp.dps = 40


def polished(p, a, b):
    start = stats.beta.ppf(p, a, b)
    if a + b > 10001:
        return mpmath.mpf(start)
    f = lambda x: mpmath.betainc(a, b, 0, x, regularized=True) - p
    return mpmath.findroot(f, mpmath.mpf(start), tol=mpmath.mpf(10) ** -30, verify=False)


def g(x):
    return mpmath.nstr(x, 17, strip_zeros=False, min_fixed=1, max_fixed=0)


cases = [(0, 1), (1, 1), (0, 10), (3, 10), (10, 10), (1, 501), (250, 501),
         (37, 1000), (500, 1000), (999, 1000), (0, 1000), (12345, 100000),
         (5, 100000), (3000000, 10000000), (17, 10000000)]
for k, n in cases:
    lower = 0 if k == 0 else polished(0.025, k, n - k + 1)
    upper = 1 if k == n else polished(0.975, k + 1, n - k)
    print("interval", k, n, g(mpmath.mpf(lower)), g(mpmath.mpf(upper)))
for x in [0.5, 1.0, 2.0, 3.7, 14.5, 15.0, 100.0, 1000.5, 1e7]:
    print("log_gamma", repr(x), g(mpmath.loggamma(x)))
for x, a, b in [(0.3, 2.0, 5.0), (0.9, 40.0, 3.0), (0.01, 1.0, 500.0),
                (0.5, 1000.0, 1000.0), (0.037, 37.0, 964.0)]:
    print("beta", repr(x), repr(a), repr(b), g(mpmath.betainc(a, b, 0, x, regularized=True)))

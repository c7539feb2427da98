#!/usr/bin/python3
"""Writes tests/data/trunc_exp_reference.txt: the density, distribution
function and quantile of the exponential distribution restricted to
[lower, upper] with scale theta, computed by mpmath at 300 bits from the
exact double arguments and rounded once to the nearest double:
    pdf(x)      = exp(-(x - lower)/theta) / (theta (1 - exp(-D/theta)))
    cdf(x)      = expm1(-(x - lower)/theta) / expm1(-D/theta)
    quantile(p) = lower - theta log1p(p expm1(-D/theta))
with D = upper - lower (exact here); values below the normal range are left
out. Line format, fields separated by blanks,
each double printed so that it reads back exactly:
    trunc_exp_quantile p theta lower upper value
    trunc_exp_cdf x theta lower upper value
    trunc_exp_pdf x theta lower upper value

Run from the repository, once:
    /usr/bin/python3 tests/data/make_trunc_exp_reference.py > tests/data/trunc_exp_reference.txt
mpmath comes from Debian's package, installed here when it is missing.
"""
import math
import os
import random
import subprocess

try:
    import mpmath as mp
except ImportError:
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "python3-mpmath"], check=True)
    import mpmath as mp

mp.mp.prec = 300
rng = random.Random(20270115)


def rounded(v):
    # Through 70 digits of text, which Python rounds correctly.
    return float(mp.nstr(v, 70))


def quantile(p, theta, lower, upper):
    p, theta, lower, upper = (mp.mpf(z) for z in (p, theta, lower, upper))
    return lower - theta * mp.log1p(p * mp.expm1(-(upper - lower) / theta))


def cdf(x, theta, lower, upper):
    x, theta, lower, upper = (mp.mpf(z) for z in (x, theta, lower, upper))
    return mp.expm1(-(x - lower) / theta) / mp.expm1(-(upper - lower) / theta)


def pdf(x, theta, lower, upper):
    x, theta, lower, upper = (mp.mpf(z) for z in (x, theta, lower, upper))
    return mp.exp(-(x - lower) / theta) / (-theta * mp.expm1(-(upper - lower) / theta))


def line(name, a, theta, lower, upper, value):
    # Values below the normal range (where a double keeps fewer digits) are
    # left out.
    if value == 0 or abs(value) >= 2.0**-1022:
        print(f"{name} {a!r} {theta!r} {lower!r} {upper!r} {rounded(value)!r}")


# Scales of either sign from a thousandth of the width (where exp(D/theta)
# overflows for a rising density, and beyond 1419 widths of its square root)
# to a million widths (nearly uniform).
scales = [1e-3, 5e-4, 0.01, 0.25, 0.5, 2.0, 1e3, 1e6]
thetas = [t for s in scales for t in (s, -s)]
named_ps = [1e-300, 1e-17, 1e-15, 1e-8, 0.3, 0.5, 0.9, 1 - 1e-15, 1 - 2.0**-53]
for lower, upper in [(0.0, 1.0), (100.0, 101.0)]:
    for theta in thetas:
        for p in named_ps:
            line("trunc_exp_quantile", p, theta, lower, upper, quantile(p, theta, lower, upper))
        for x in [lower + 1e-12, lower + 1e-300 if lower == 0.0 else 100.00000000000001,
                  lower + 0.5, math.nextafter(upper, lower)]:
            line("trunc_exp_cdf", x, theta, lower, upper, cdf(x, theta, lower, upper))
            line("trunc_exp_pdf", x, theta, lower, upper, pdf(x, theta, lower, upper))

# Random problems: lower in [0, 100], widths from 1e-3 to 1e3, scales of
# either sign from 1e-3 to 1e6 widths; probabilities uniform, near 0 and
# near 1 on every scale; points anywhere inside.
def log_uniform(lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


for _ in range(1500):
    lower = rng.uniform(0.0, 100.0)
    upper = lower + log_uniform(1e-3, 1e3)
    theta = math.copysign(log_uniform(1e-3, 1e6) * (upper - lower), rng.uniform(-1, 1))
    kind = rng.randrange(3)
    p = [rng.random(), log_uniform(1e-300, 0.5), 1 - log_uniform(1e-16, 0.5)][kind]
    line("trunc_exp_quantile", p, theta, lower, upper, quantile(p, theta, lower, upper))
    x = lower + (upper - lower) * [rng.random(), log_uniform(1e-15, 1.0), 1 - log_uniform(1e-15, 0.5)][kind]
    if lower < x < upper:
        line("trunc_exp_cdf", x, theta, lower, upper, cdf(x, theta, lower, upper))
        line("trunc_exp_pdf", x, theta, lower, upper, pdf(x, theta, lower, upper))

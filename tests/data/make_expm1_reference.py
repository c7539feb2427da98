#!/usr/bin/python3
"""Writes tests/data/expm1_reference.txt: arguments of e^x - 1 with their
correctly rounded values, computed by mpmath's expm1 at 200 bits (then rounded
once to the nearest double). One case a line: the argument and the value, each
double as its exact hexadecimal form.

Run from the repository, once:
    /usr/bin/python3 tests/data/make_expm1_reference.py > tests/data/expm1_reference.txt
mpmath comes from Debian's package, installed here when it is missing.
"""
import math
import os
import random
import subprocess

try:
    import mpmath
except ImportError:
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "python3-mpmath"], check=True)
    import mpmath

mpmath.mp.prec = 200
rng = random.Random(20270114)


def log_uniform(lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def signed(x):
    return math.copysign(x, rng.uniform(-1.0, 1.0))


xs = []
# Near 0 over every scale, where e^x - 1 cancels; the short series' range and
# beside its end; the whole range of the exponential; where -1 + e^x rounds
# to -1.
xs += [signed(log_uniform(1e-300, 1.0)) for _ in range(1200)]
xs += [signed(log_uniform(1e-4, 2.0**-9)) for _ in range(300)]
xs += [signed(rng.uniform(2.0**-9, 0.1)) for _ in range(500)]
xs += [rng.uniform(-40.0, 0.0) for _ in range(500)]
xs += [rng.uniform(0.0, 709.78) for _ in range(500)]
xs += [rng.uniform(-41.0, -36.0) for _ in range(100)]
for b in (2.0**-9, 0.5 * math.log(2) / 128, math.log(2) / 128):
    xs += [b, -b, math.nextafter(b, 0.0), -math.nextafter(b, 0.0),
           math.nextafter(b, 1.0), -math.nextafter(b, 1.0)]
xs += [5e-324, -5e-324, 2.2250738585072014e-308, 1e-300, -1e-300, 1e-17, -1e-17,
       1e-15, -1e-15, 2.0**-53, -2.0**-53, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0, 10.0,
       -10.0, 37.5, -37.5, -40.0, 709.78, 709.782712893384]
for x in xs:
    # Through 60 digits of text, which Python rounds correctly even where
    # the result is subnormal.
    y = float(mpmath.nstr(mpmath.expm1(mpmath.mpf(x)), 60))
    print(f"{x.hex()} {y.hex()}")

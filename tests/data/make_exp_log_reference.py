#!/usr/bin/env python3
"""Writes tests/data/exp_log_reference.txt: arguments of the exponential and
the logarithms with their correctly rounded values, computed with Python's
decimal module at 60 digits (then rounded once to the nearest double), and of
pow, atanh and tanh likewise. One case per line: the function's name, the
argument(s) and the value, each double as its exact hexadecimal form.

  python3 tests/data/make_exp_log_reference.py > tests/data/exp_log_reference.txt
"""
import math
import random
from decimal import Decimal, getcontext

getcontext().prec = 60
rng = random.Random(20261222)


def d(x):
    return Decimal(x)  # exact: every double is a finite binary fraction


def rounded(v):
    return float(v)  # correctly rounded from the 60-digit value


def log_uniform(lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def exp_ref(x):
    return rounded(d(x).exp())


def log_ref(x):
    return rounded(d(x).ln())


def log10_ref(x):
    return rounded(d(x).log10())


def pow_ref(x, y):
    return rounded((d(y) * d(x).ln()).exp())


def atanh_ref(x):
    return rounded((( 1 + d(x)) / (1 - d(x))).ln() / 2)


def tanh_ref(x):
    e = (2 * d(x)).exp()
    return rounded((e - 1) / (e + 1))


cases = []
# The exponential: the normal curve's arguments, the whole range, near 0.
for _ in range(900):
    cases.append(("exp", rng.uniform(-25.0, 0.0)))
for _ in range(700):
    cases.append(("exp", rng.uniform(-745.0, 709.7)))
for _ in range(300):
    cases.append(("exp", math.copysign(log_uniform(1e-12, 1.0), rng.uniform(-1, 1))))
for x in [0.0, 1.0, -1.0, 0.5, -0.5, 709.78, -708.3, -700.0, 1e-300, -1e-300]:
    cases.append(("exp", x))
# The logarithms: near 1 from both sides, concentrations, the whole range,
# subnormals.
for name in ("log", "log10"):
    for _ in range(300):
        cases.append((name, 1.0 + math.copysign(log_uniform(1e-15, 0.3), rng.uniform(-1, 1))))
    for _ in range(800):
        cases.append((name, log_uniform(1e-3, 1e4)))
    for _ in range(600):
        cases.append((name, log_uniform(1e-307, 1e307)))
    for _ in range(100):
        cases.append((name, log_uniform(5e-324, 2e-308)))
    for x in [1.0, 2.0, 10.0, 0.1, 1000.0, 1e-5, 0.6875, 0.6874999999999999, 1.375,
              1.3749999999999998, 5e-324, 1.7976931348623157e308]:
        cases.append((name, x))
lines = []
for name, x in cases:
    y = {"exp": exp_ref, "log": log_ref, "log10": log10_ref}[name](x)
    lines.append(f"{name} {x.hex()} {y.hex()}")
# pow for the dose and realization grids, atanh and tanh for the correlation
# intervals.
for _ in range(400):
    x, y = log_uniform(1e-3, 1e3), rng.uniform(-3.0, 3.0)
    lines.append(f"pow {x.hex()} {y.hex()} {pow_ref(x, y).hex()}")
for _ in range(400):
    x = rng.uniform(-0.999, 0.999)
    lines.append(f"atanh {x.hex()} {atanh_ref(x).hex()}")
for _ in range(400):
    x = rng.uniform(-8.0, 8.0)
    lines.append(f"tanh {x.hex()} {tanh_ref(x).hex()}")
print("\n".join(lines))

#!/usr/bin/python3
"""Writes tests/data/error_free_reference.txt: the rounding errors of sums
and products of doubles, a + b - fl(a + b) and a b - fl(a b), computed
exactly with Python's rational numbers (each error is itself a double, the
products being clear of the subnormal range). One case a line, each double
in its exact hexadecimal form:
    sum a b error
    product a b error

Run from the repository, once:
    python3 tests/data/make_error_free_reference.py > tests/data/error_free_reference.txt
"""
import random
from fractions import Fraction

rng = random.Random(20270116)


def mantissa_double(scale_lo, scale_hi):
    # A double of every significant bit, on the scale 2^k for k in the range.
    x = rng.getrandbits(53) | (1 << 52)
    k = rng.randint(scale_lo, scale_hi)
    return (-1.0 if rng.random() < 0.5 else 1.0) * x * 2.0 ** (k - 52)


lines = []
for _ in range(600):
    a, b = mantissa_double(-60, 60), mantissa_double(-60, 60)
    if rng.random() < 0.3:
        b = -a * (1 + rng.uniform(-1e-9, 1e-9))  # sums that nearly cancel
    e = Fraction(a) + Fraction(b) - Fraction(a + b)
    lines.append(f"sum {a.hex()} {b.hex()} {float(e).hex()}")
for _ in range(600):
    a, b = mantissa_double(-400, 400), mantissa_double(-400, 400)
    e = Fraction(a) * Fraction(b) - Fraction(a * b)
    lines.append(f"product {a.hex()} {b.hex()} {float(e).hex()}")
# A quotient's remainder, the use the distribution library makes of it:
# q = fl(d / t), error of q t.
for _ in range(300):
    d, t = mantissa_double(-20, 20), mantissa_double(-20, 20)
    q = d / t
    e = Fraction(q) * Fraction(t) - Fraction(q * t)
    lines.append(f"product {q.hex()} {t.hex()} {float(e).hex()}")
print("\n".join(lines))

#!/usr/bin/python3
"""Writes normal_cdf_reference.txt: P(Z <= x) for a standard normal Z, at 50
significant digits with mpmath, on a grid that crosses the body/tail cut-off
at |x| = 7.071 and reaches |x| = 37 in both tails.

Each line holds x (the shortest decimal of a double) and the reference value
for exactly that double, rounded to 21 significant digits. Run once:
    /usr/bin/python3 tests/data/make_normal_cdf_reference.py
"""
import math
import os

import mpmath

mpmath.mp.dps = 50

xs = {i / 8 for i in range(-296, 297)}  # -37 to 37 in steps of 1/8
for c in (7.0709, 7.071, 7.0711):  # both sides of the cut-off
    for x in (c, math.nextafter(c, 0.0), math.nextafter(c, math.inf)):
        xs.update((x, -x))
xs.update((0.209, -0.209, 1.959963984540054, -1.959963984540054, 36.99, -36.99))

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "normal_cdf_reference.txt")
with open(path, "w") as out:
    out.write("# x  P(Z <= x), 50-digit mpmath.ncdf rounded to 21 digits\n")
    for x in sorted(xs):
        ref = mpmath.ncdf(mpmath.mpf(x))
        out.write(f"{x!r} {mpmath.nstr(ref, 21, min_fixed=0, max_fixed=0)}\n")

#!/usr/bin/python3
"""Writes special_reference.txt: reference values for the special functions,
quantiles and truncated exponential functions of the distribution library.

Run once with Debian's python3 (modules mpmath and scipy):
    /usr/bin/python3 tests/data/make_special_reference.py > tests/data/special_reference.txt

Every input is a double, printed so that it reads back exactly; every
reference value is computed by mpmath at 50 significant digits from that exact
input and printed to 20 digits. SciPy only supplies starting points for the
root searches, whose results are polished in mpmath.

Line format, one record a line, fields separated by blanks:
    log_gamma x value
    log_beta a b value
    incomplete_beta x a b value complement      (complement = 1 - value)
    qbeta alpha p q value complement            (complement = 1 - value)
    qnormal p value
    qlognormal p mu sigma value
    trunc_exp x_or_p theta lower upper pdf cdf quantile mean
    trunc_exp_root target lower upper theta
"""

import math

import mpmath as mp
from scipy import special

mp.mp.dps = 50


def r(x):
    return repr(float(x))


def v(x):
    return mp.nstr(x, 20, min_fixed=1, max_fixed=0) if x != 0 else "0"


def lines_log_gamma():
    xs = [1e-300, 1e-30, 1e-8, 1e-4, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99, 0.999999,
          1.0, 1.000001, 1.01, 1.25, 1.5, 1.75, 1.99, 2.0, 2.01, 2.5, 3.0, 3.5, 5.0,
          7.5, 10.0, 12.5, 20.0, 33.3, 50.0, 100.0, 171.5, 500.0, 1000.0, 1e4, 1e5, 1e6,
          1e8, 1e12, 1e100]
    for x in xs:
        yield f"log_gamma {r(x)} {v(mp.loggamma(mp.mpf(x)))}"


def lines_log_beta():
    pairs = [(0.5, 0.5), (1, 1), (1, 2), (2, 3), (0.1, 10), (10, 0.1), (1e-3, 1e3),
             (0.01, 0.01), (5, 5), (20, 30), (100, 100), (1e3, 1e3), (1e4, 1e4),
             (1e5, 0.5), (1e6, 1e6), (2.5, 7.25)]
    for a, b in pairs:
        a, b = float(a), float(b)
        val = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(mp.mpf(a) + mp.mpf(b))
        yield f"log_beta {r(a)} {r(b)} {v(val)}"


def beta_lower(x, a, b):
    """I_x(a, b) for x below the mean a/(a + b), from the series
    x^a (1 - x)^b / (a B(a, b)) * 2F1(a + b, 1; a + 1; x), whose terms are all
    positive and fall from the first on, so that nothing cancels."""
    x, a, b = mp.mpf(x), mp.mpf(a), mp.mpf(b)
    log_front = (a * mp.log(x) + b * mp.log1p(-x) - mp.log(a)
                 - (mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)))
    return mp.exp(log_front) * mp.hyp2f1(a + b, 1, a + 1, x, maxterms=10**7)


def beta_split(x, a, b):
    """I_x(a, b) and its complement, the smaller one computed directly."""
    if x < a / (a + b):
        lo = beta_lower(x, a, b)
        return lo, 1 - lo
    hi = beta_lower(1 - mp.mpf(x), b, a)
    return 1 - hi, hi


def lines_incomplete_beta():
    shapes = [0.1, 0.5, 1.0, 2.0, 5.0, 10.0, 50.0, 200.0, 1000.0, 1e4]
    xs = [1e-10, 1e-4, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99, 0.9999]
    for a in shapes:
        for b in shapes:
            switch = (a + 1.0) / (a + b + 2.0)
            points = list(xs)
            # Both sides of the switch between the direct and the mirrored fraction.
            points += [switch * (1 - 1e-9), switch, switch * (1 + 1e-9)]
            for x in points:
                if not 0.0 < x < 1.0:
                    continue
                lo, hi = beta_split(x, a, b)
                yield f"incomplete_beta {r(x)} {r(a)} {r(b)} {v(lo)} {v(hi)}"


def beta_root(alpha, p, q):
    """The x with I_x(p, q) = alpha, by bisection on logit(x)."""
    alpha = mp.mpf(alpha)

    def f(t):
        x = 1 / (1 + mp.exp(-t))
        if x < mp.mpf("0.5"):
            return mp.betainc(p, q, 0, x, regularized=True) - alpha
        return (1 - alpha) - mp.betainc(p, q, x, 1, regularized=True)

    x0 = float(special.betaincinv(p, q, float(alpha)))
    x0 = min(max(x0, 1e-300), 1 - 1e-16)
    t0 = mp.log(x0) - mp.log1p(-x0)
    width = mp.mpf("1e-6") * (1 + abs(t0))
    lo, hi = t0 - width, t0 + width
    while f(lo) > 0:
        lo -= 4 * (hi - lo)
    while f(hi) < 0:
        hi += 4 * (hi - lo)
    for _ in range(130):
        mid = (lo + hi) / 2
        if f(mid) < 0:
            lo = mid
        else:
            hi = mid
    t = (lo + hi) / 2
    return 1 / (1 + mp.exp(-t)), 1 / (1 + mp.exp(t))


def lines_qbeta():
    shapes = [(0.1, 0.1), (0.5, 0.5), (0.5, 2.0), (2.0, 0.5), (1.0, 1.0), (1.0, 3.0),
              (2.0, 2.0), (2.0, 3.0), (5.0, 0.5), (0.2, 50.0), (10.0, 10.0),
              (50.0, 20.0), (100.0, 100.0), (1000.0, 1000.0), (1.5, 1e4)]
    alphas = [1e-10, 1e-6, 1e-3, 0.01, 0.05, 0.1, 0.3, 0.5, 0.7, 0.9, 0.95, 0.99,
              0.999, 1 - 1e-6]
    for p, q in shapes:
        for alpha in alphas:
            x, cx = beta_root(alpha, p, q)
            yield f"qbeta {r(alpha)} {r(p)} {r(q)} {v(x)} {v(cx)}"


def lower_quantile(p):
    """z with Phi(z) = p for 0 < p <= 0.5, by Newton's method from SciPy's value."""
    p = mp.mpf(p)
    z = mp.mpf(float(special.ndtri(float(p))))
    for _ in range(8):
        z -= (mp.ncdf(z) - p) / mp.npdf(z)
    return z


def normal_quantile(p):
    if p == 0.5:
        return mp.mpf(0)
    if p < 0.5:
        return lower_quantile(p)
    return -lower_quantile(1 - mp.mpf(p))


def lines_qnormal():
    switch = math.exp(-25.0)  # sqrt(-ln p) = 5, the far-tail limit
    ps = [0.5, 0.5 + 1e-12, 0.5 - 1e-12, 0.3, 0.7, 0.6, 0.1, 0.9, 0.975, 0.025,
          0.075, 0.075 + 1e-12, 0.075 - 1e-12, 0.925, 0.925 + 1e-12, 0.925 - 1e-12,
          0.05, 0.01, 1e-3, 1e-5, 1e-8, 1e-10, switch * (1 + 1e-9), switch,
          switch * (1 - 1e-9), 1e-12, 1e-15, 1e-20, 1e-50, 1e-100, 1e-200, 1e-300,
          1e-310, 1 - 1e-3, 1 - 1e-5, 1 - 1e-8, 1 - 1e-10, 1 - 2**-40, 1 - 2**-50,
          1 - 2**-53]
    for p in ps:
        yield f"qnormal {r(p)} {v(normal_quantile(p))}"


def lines_qlognormal():
    for p, mu, sigma in [(0.5, 1.0, 0.5), (0.05, 0.0, 1.0), (0.95, 2.0, 0.3),
                         (1e-6, -1.0, 2.0), (0.999, 3.0, 0.75), (0.3, 10.0, 0.1)]:
        z = normal_quantile(p)
        yield f"qlognormal {r(p)} {r(mu)} {r(sigma)} {v(mp.exp(z * sigma + mu))}"


def lines_trunc_exp():
    cases = [(0.3, 0.5, 0.0, 1.0), (0.3, -0.5, 0.0, 1.0), (2.5, 3.0, 1.0, 10.0),
             (9.0, -3.0, 1.0, 10.0), (0.9, 100.0, 0.0, 1.0), (0.1, 0.01, 0.0, 1.0),
             (15.0, 2.0, 10.0, 20.0)]
    for x, theta, lower, upper in cases:
        x, theta, lower, upper = (mp.mpf(t) for t in (x, theta, lower, upper))
        e = mp.exp(-(upper - lower) / theta)
        pdf = mp.exp(-(x - lower) / theta) / (theta * (1 - e))
        cdf = (mp.exp((lower - x) / theta) - 1) / (mp.exp((lower - upper) / theta) - 1)
        # Here x doubles as the probability of the quantile when it lies in (0, 1),
        # otherwise cdf(x) is used.
        p = x if 0 < x < 1 else cdf
        quantile = lower - theta * mp.log(1 + p * (mp.exp((lower - upper) / theta) - 1))
        mean = lower + theta - (upper - lower) * e / (1 - e)
        yield (f"trunc_exp {r(x)} {r(theta)} {r(lower)} {r(upper)} "
               f"{v(pdf)} {v(cdf)} {v(quantile)} {v(mean)}")


def lines_trunc_exp_root():
    for target, lower, upper in [(0.3, 0.0, 1.0), (0.7, 0.0, 1.0), (2.0, 1.0, 10.0),
                                 (8.0, 1.0, 10.0), (0.49, 0.0, 1.0), (0.05, 0.0, 1.0),
                                 (30.0, 0.0, 35.0)]:
        t, lo, hi = (mp.mpf(z) for z in (target, lower, upper))

        def mean_gap(theta):
            e = mp.exp(-(hi - lo) / theta)
            return lo + theta - (hi - lo) * e / (1 - e) - t

        # The mean rises with theta on each side of zero: bisect on the side
        # whose sign the target calls for.
        lo_t, hi_t = (mp.mpf("1e-3"), mp.mpf("1e6"))
        if (lower + upper) / 2 < target:
            lo_t, hi_t = -hi_t, -lo_t
        for _ in range(250):
            mid = (lo_t + hi_t) / 2
            if mean_gap(mid) < 0:
                lo_t = mid
            else:
                hi_t = mid
        theta = (lo_t + hi_t) / 2
        yield f"trunc_exp_root {r(target)} {r(lower)} {r(upper)} {v(theta)}"


def main():
    print("# Reference values; see make_special_reference.py for how they were made.")
    for group in (lines_log_gamma, lines_log_beta, lines_incomplete_beta, lines_qbeta,
                  lines_qnormal, lines_qlognormal, lines_trunc_exp, lines_trunc_exp_root):
        for line in group():
            print(line)


if __name__ == "__main__":
    main()

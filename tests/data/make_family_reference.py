#!/usr/bin/python3
"""Writes family_reference.txt: reference values for the parametric families
(src/peakrisk/families) and the trend test (src/peakrisk/analysis/trend).

    /usr/bin/python3 tests/data/make_family_reference.py > tests/data/family_reference.txt

Installs Debian's python3-scipy, python3-mpmath, r-cran-fitdistrplus and
r-cran-evd when missing. The fits come from R: fitdistrplus::fitdist for the
lognormal and Weibull families (with gofstat's statistics), evd::fgev for the
GEV and evd::fgev with the shape fixed at 0 for the Gumbel family; a GEV whose
free estimate of the shape lies outside [-1/2, 1/2] is fitted again with the
shape fixed at the nearer bound. Each R estimate is then polished in mpmath at
40 digits by Newton's method on the log-likelihood (numerical derivatives at
that precision), and the standard errors (observed information), the
log-likelihood and the KS, CvM and AD statistics are computed there at the
polished estimate. Distribution functions, quantiles and truncated draws are
computed in mpmath from their definitions; the trend figures by SciPy
(kendalltau, theilslopes) and by the formulas of Kendall's book written out
here.

Records, one a line:
  sample NAME x1 ... xn
  years NAME t1 ... tn
  fit FAMILY SAMPLE HELD p1 p2 p3 se1 se2 se3 loglik ks cvm ad r_loglik r_p1 r_p2 r_p3
      (p3, se3 0 for two-parameter families; HELD 1 when the GEV shape is held)
  rgof FAMILY SAMPLE ks cvm ad        (fitdistrplus::gofstat at R's estimates)
  func FAMILY a b c x logpdf cdf sf logcdf logsf
  quant FAMILY a b c p quantile isf   (isf at upper probability p)
  draw FAMILY a b c lo hi u x         (x = F^-1(F(lo) + u (F(hi) - F(lo))))
  trend SAMPLE S variance tau_b p_continuity sen_slope p_scipy_asymptotic
  tail SAMPLE K threshold scale mean_excess loglik ks cvm ad
      (the k largest against the model's exponential tail, model/peaks.hpp)
"""

import os
import shutil
import subprocess
import sys

sudo = [] if os.geteuid() == 0 else ["sudo"]
try:
    import mpmath as mp
    import numpy as np
    import scipy.stats
except ImportError:
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "python3-numpy",
                           "python3-scipy", "python3-mpmath"], check=True)
    import mpmath as mp
    import numpy as np
    import scipy.stats
if not shutil.which("Rscript") or subprocess.run(
        ["Rscript", "-e", "library(fitdistrplus); library(evd)"],
        capture_output=True).returncode != 0:
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "r-cran-fitdistrplus",
                           "r-cran-evd"], check=True)

mp.mp.dps = 40
here = os.path.dirname(os.path.abspath(__file__))


def r(x):
    return repr(float(x))


def v(x):
    return mp.nstr(mp.mpf(x), 20, min_fixed=1, max_fixed=0) if x != 0 else "0"


# ---- samples ---------------------------------------------------------------

def riverside():
    with open(os.path.join(here, "..", "..", "examples", "riverside.in")) as f:
        lines = f.read().split("\n")
    return [float(s) for s in lines[9:] if s.strip()]


def lcg_uniforms(count, seed):
    out, s = [], seed
    for _ in range(count):
        s = (s * 48271) % 2147483647
        out.append(s / 2147483647.0)
    return out


def gev_q(p, mu, sigma, xi):
    p = mp.mpf(p)
    return mu + sigma * ((-mp.log(p)) ** (-xi) - 1) / xi


SAMPLES = {}
SAMPLES["riverside"] = riverside()
# 24 years rising by 1.5 a year with Gumbel noise, to a tenth.
SAMPLES["trend24"] = [round(30 + 1.5 * i + float(-6 * mp.log(-mp.log(u))), 1)
                      for i, u in enumerate(lcg_uniforms(24, 7))]
SAMPLES["short8"] = [31.2, 45.0, 27.8, 52.3, 38.1, 61.4, 35.5, 40.2]
# 80 years of a heavy-tailed GEV(40, 12, 0.15), to whole units (ties).
SAMPLES["long80"] = [float(round(gev_q(u, 40, 12, mp.mpf("0.15"))))
                     for u in lcg_uniforms(80, 12345)]
# A bootstrap resample of the example (positions from the same generator).
rv = SAMPLES["riverside"]
SAMPLES["resample36"] = [rv[int(u * 36)] for u in lcg_uniforms(36, 2024)]
SAMPLES["ties12"] = [20.0, 20.0, 20.0, 25.0, 25.0, 30.0, 30.0, 30.0, 40.0, 40.0, 55.0, 80.0]
YEARS = {name: [1987.0 + i for i in range(len(xs))] for name, xs in SAMPLES.items()}
# Two years twice, for the variance with ties in the years.
YEARS["short8"] = [2001.0, 2002.0, 2002.0, 2004.0, 2005.0, 2005.0, 2007.0, 2008.0]

# ---- R's fits ----------------------------------------------------------------

R_PROGRAM = r"""
suppressMessages({library(fitdistrplus); library(evd)})
args <- commandArgs(trailingOnly = TRUE)
x <- as.numeric(strsplit(args[1], ",")[[1]])
out <- function(name, ...) cat(name, sprintf("%.17g", c(...)), "\n")
f <- fitdist(x, "lnorm"); g <- gofstat(f)
out("lognormal", f$loglik, f$estimate, g$ks, g$cvm, g$ad)
f <- fitdist(x, "weibull"); g <- gofstat(f)
out("weibull", f$loglik, f$estimate, g$ks, g$cvm, g$ad)
f <- fgev(x, shape = 0, std.err = FALSE)
out("gumbel", -f$deviance / 2, f$estimate)
f <- fgev(x, std.err = FALSE)
xi <- f$estimate[3]
if (xi > 0.5 || xi < -0.5) {
  b <- if (xi > 0.5) 0.5 else -0.5
  h <- fgev(x, shape = b, std.err = FALSE)
  out("gev_held", -h$deviance / 2, h$estimate, b)
} else {
  out("gev", -f$deviance / 2, f$estimate)
}
"""


def r_fits(xs):
    res = subprocess.run(["Rscript", "-e", R_PROGRAM, ",".join(repr(x) for x in xs)],
                         capture_output=True, text=True, check=True)
    fits = {}
    for line in res.stdout.splitlines():
        f = line.split()
        if f:
            fits[f[0]] = [float(t) for t in f[1:]]
    return fits


# ---- the families in mpmath ---------------------------------------------------

def logpdf(fam, th, x):
    x = mp.mpf(x)
    if fam == "lognormal":
        m, s = th
        y = mp.log(x)
        return -y - mp.log(s) - mp.log(2 * mp.pi) / 2 - ((y - m) / s) ** 2 / 2
    if fam == "weibull":
        k, lam = th
        return mp.log(k / lam) + (k - 1) * mp.log(x / lam) - (x / lam) ** k
    if fam == "gumbel":
        m, s = th
        z = (x - m) / s
        return -mp.log(s) - z - mp.exp(-z)
    m, s, xi = th
    z = (x - m) / s
    w = 1 + xi * z
    if w <= 0:
        return mp.mpf("-inf")
    if xi == 0:
        return -mp.log(s) - z - mp.exp(-z)
    return -mp.log(s) - (1 + 1 / xi) * mp.log(w) - w ** (-1 / xi)


def tails(fam, th, x):
    """(F, S) at x, each without cancellation."""
    x = mp.mpf(x)
    if fam == "lognormal":
        z = (mp.log(x) - th[0]) / th[1]
        return mp.ncdf(z), mp.ncdf(-z)
    if fam == "weibull":
        t = (x / th[1]) ** th[0]
        return -mp.expm1(-t), mp.exp(-t)
    if fam == "gumbel":
        t = mp.exp(-(x - th[0]) / th[1])
    else:
        m, s, xi = th
        w = 1 + xi * (x - m) / s
        if w <= 0:
            return (mp.mpf(0), mp.mpf(1)) if xi > 0 else (mp.mpf(1), mp.mpf(0))
        t = mp.exp(-(x - m) / s) if xi == 0 else w ** (-1 / xi)
    return mp.exp(-t), -mp.expm1(-t)


def inverse(fam, th, p, upper):
    """x with F(x) = p (upper False) or S(x) = p (upper True)."""
    p = mp.mpf(p)
    if fam == "lognormal":
        z = -mp.sqrt(2) * mp.erfinv(1 - 2 * p) if not upper else mp.sqrt(2) * mp.erfinv(1 - 2 * p)
        # erfinv loses the far tails: polish with Newton on the tail function.
        z = mp.findroot(lambda t: (mp.ncdf(-t) if upper else mp.ncdf(t)) - p, z)
        return mp.exp(th[0] + th[1] * z)
    if fam == "weibull":
        t = -mp.log1p(-p) if not upper else -mp.log(p)
        return th[1] * t ** (1 / th[0])
    # -ln F
    t = -mp.log(p) if not upper else -mp.log1p(-p)
    if fam == "gumbel":
        return th[0] - th[1] * mp.log(t)
    m, s, xi = th
    if xi == 0:
        return m - s * mp.log(t)
    return m + s * mp.expm1(-xi * mp.log(t)) / xi


def loglik(fam, th, xs):
    return mp.fsum(logpdf(fam, th, x) for x in xs)


def polish(fam, th, xs, free):
    """Newton's method on the free parameters (indices) of the log-likelihood."""
    th = [mp.mpf(t) for t in th]
    for _ in range(40):
        def f(*vals):
            t = list(th)
            for i, vv in zip(free, vals):
                t[i] = vv
            return loglik(fam, t, xs)
        at = [th[i] for i in free]
        k = len(free)
        g = mp.matrix([mp.diff(f, at, tuple(1 if j == i else 0 for j in range(k)))
                       for i in range(k)])
        h = mp.matrix(k, k)
        for i in range(k):
            for j in range(k):
                o = [0] * k
                o[i] += 1
                o[j] += 1
                h[i, j] = mp.diff(f, at, tuple(o))
        step = mp.lu_solve(h, g)
        for i, idx in enumerate(free):
            th[idx] -= step[i]
        if max(abs(step[i]) for i in range(k)) < mp.mpf(10) ** -30:
            break
    ses = [mp.mpf(0)] * len(th)
    cov = (-h) ** -1
    for i, idx in enumerate(free):
        ses[idx] = mp.sqrt(cov[i, i])
    return th, ses


def statistics(fam, th, xs):
    s = sorted(xs)
    n = len(s)
    fs = [tails(fam, th, x) for x in s]
    d = max(max(mp.mpf(i + 1) / n - fs[i][0], fs[i][0] - mp.mpf(i) / n) for i in range(n))
    w = mp.mpf(1) / (12 * n) + mp.fsum((fs[i][0] - mp.mpf(2 * i + 1) / (2 * n)) ** 2
                                       for i in range(n))
    a = -n - mp.fsum((2 * i + 1) * (mp.log(fs[i][0]) + mp.log(fs[n - 1 - i][1]))
                     for i in range(n)) / n
    return d, w, a


# ---- output --------------------------------------------------------------------

out = []
for name, xs in SAMPLES.items():
    out.append("sample " + name + " " + " ".join(r(x) for x in xs))
    out.append("years " + name + " " + " ".join(r(t) for t in YEARS[name]))

for name, xs in SAMPLES.items():
    fits = r_fits(xs)
    for fam, key in (("lognormal", "lognormal"), ("weibull", "weibull"),
                     ("gumbel", "gumbel"), ("gev", "gev")):
        held = 0
        if fam == "gev" and "gev_held" in fits:
            key, held = "gev_held", 1
        got = fits[key]
        rll = got[0]
        if fam in ("lognormal", "weibull"):
            th, free = got[1:3], [0, 1]
        elif fam == "gumbel":
            th, free = got[1:3], [0, 1]
        elif held:
            th, free = got[1:3] + [got[3]], [0, 1]
        else:
            th, free = got[1:4], [0, 1, 2]
        rth = list(th) + [0.0] * (3 - len(th))
        fam_eval = "gev" if fam == "gev" else fam
        pth, ses = polish(fam_eval, th, xs, free)
        ll = loglik(fam_eval, pth, xs)
        d, w, a = statistics(fam_eval, pth, xs)
        p3 = list(pth) + [0] * (3 - len(pth))
        s3 = list(ses) + [0] * (3 - len(ses))
        out.append(" ".join(["fit", fam, name, str(held)] + [v(t) for t in p3] +
                            [v(t) for t in s3] + [v(ll), v(d), v(w), v(a), r(rll)] +
                            [r(t) for t in rth]))
        if fam in ("lognormal", "weibull"):
            out.append(" ".join(["rgof", fam, name] + [r(t) for t in got[3:6]]))

FUNC_PARAMS = {
    "lognormal": [(3.8, 0.36, 0), (0.0, 1.0, 0)],
    "weibull": [(3.07, 57.1, 0), (0.7, 2.0, 0)],
    "gumbel": [(42.8, 15.0, 0), (0.0, 1.0, 0)],
    "gev": [(43.6, 15.4, -0.1), (40.0, 12.0, 0.3), (40.0, 12.0, 1e-12), (1.0, 2.0, 0.0)],
}
XS = [1e-3, 0.5, 3.0, 10.0, 25.0, 40.0, 55.0, 80.0, 150.0, 400.0, 2000.0, 1e5]
PS = [1e-300, 1e-100, 1e-20, 1e-8, 0.01, 0.3, 0.5, 0.7, 0.99, 0.999999]
for fam, plist in FUNC_PARAMS.items():
    for th in plist:
        th3 = [mp.mpf(t) for t in th]
        thf = th3[:3] if fam == "gev" else th3[:2]
        for x in XS:
            lp = logpdf(fam, thf, x)
            if lp == mp.mpf("-inf"):
                continue
            f_, s_ = tails(fam, thf, x)
            if f_ == 0 or s_ == 0 or (fam == "gev" and f_ < mp.mpf(10) ** -300):
                continue
            lf = mp.log1p(-s_) if s_ < 0.5 else mp.log(f_)
            ls = mp.log1p(-f_) if f_ < 0.5 else mp.log(s_)
            out.append(" ".join(["func", fam] + [r(t) for t in th] +
                                [r(x), v(lp), v(f_), v(s_), v(lf), v(ls)]))
        for p in PS:
            q1 = inverse(fam, thf, p, False)
            q2 = inverse(fam, thf, p, True)
            out.append(" ".join(["quant", fam] + [r(t) for t in th] + [r(p), v(q1), v(q2)]))

DRAWS = [
    ("lognormal", (3.8, 0.36, 0)), ("weibull", (3.07, 57.1, 0)),
    ("gumbel", (42.8, 15.0, 0)), ("gev", (43.6, 15.4, 0.2)), ("gev", (43.6, 15.4, -0.1)),
    ("gev", (43.6, 15.4, 0.01)), ("gev", (43.6, 15.4, -1e-5)), ("gev", (43.6, 15.4, 0.03)),
    ("gev", (43.6, 15.4, -0.05)),
]
US = [4.656612875245797e-10, 1e-6, 0.25, 0.5, 0.75, 0.999, 0.99999988]
for fam, th in DRAWS:
    thf = [mp.mpf(t) for t in (th if fam == "gev" else th[:2])]
    # The usual interval, one far in the upper tail, one in the lower tail.
    for lo, hi in ((5.0, 400.0), (300.0, 1000.0), (5.0, 12.0)):
        flo, slo = tails(fam, thf, lo)
        fhi, shi = tails(fam, thf, hi)
        if slo == shi:  # beyond a GEV's upper end: nothing to draw
            continue
        for u in US:
            u = mp.mpf(u)
            # The point's upper probability, exact; inverted in its own tail.
            q = shi + (1 - u) * (slo - shi)
            p = flo + u * (fhi - flo)
            x = inverse(fam, thf, p, False) if p < 0.5 else inverse(fam, thf, q, True)
            out.append(" ".join(["draw", fam] + [r(t) for t in th] +
                                [r(lo), r(hi), r(u), v(x)]))

for name, xs in SAMPLES.items():
    ts = YEARS[name]
    n = len(xs)
    s = sum(np.sign(xs[j] - xs[i]) * np.sign(ts[j] - ts[i])
            for i in range(n) for j in range(i + 1, n))

    def groups(vals):
        from collections import Counter
        return [m for m in Counter(vals).values() if m > 1]
    gx, gt = groups(xs), groups(ts)
    v0 = n * (n - 1) * (2 * n + 5)
    vx = sum(m * (m - 1) * (2 * m + 5) for m in gx)
    vt = sum(m * (m - 1) * (2 * m + 5) for m in gt)
    x1 = sum(m * (m - 1) for m in gx)
    t1 = sum(m * (m - 1) for m in gt)
    x2 = sum(m * (m - 1) * (m - 2) for m in gx)
    t2 = sum(m * (m - 1) * (m - 2) for m in gt)
    var = (mp.mpf(v0 - vx - vt) / 18 + mp.mpf(x2) * t2 / (9 * n * (n - 1) * (n - 2)) +
           mp.mpf(x1) * t1 / (2 * n * (n - 1)))
    z = (s - np.sign(s)) / mp.sqrt(var)
    p = 2 * mp.ncdf(-abs(z))
    tau = scipy.stats.kendalltau(ts, xs)
    zs = s / mp.sqrt(var)
    sen = scipy.stats.theilslopes(xs, ts)[0]
    out.append(" ".join(["trend", name, r(s), v(var), r(tau.statistic), v(p), r(sen),
                         v(2 * mp.ncdf(-abs(zs)))]))
    # SciPy's own asymptotic p (no continuity correction) as a check of the
    # variance written out above.
    assert abs(float(2 * mp.ncdf(-abs(zs))) - scipy.stats.kendalltau(
        ts, xs, method="asymptotic").pvalue) < 1e-12

# The model's tail: scale = (sum of the k excesses + x[n-k]/2) / k.
for name, k in (("riverside", 3), ("long80", 8), ("trend24", 4)):
    xs = sorted(SAMPLES[name])
    n = len(xs)
    thr = mp.mpf(xs[n - k - 1])
    ex = [mp.mpf(y) - thr for y in xs[n - k:]]
    scale = (mp.fsum(ex) + thr / 2) / k
    ll = -k * mp.log(scale) - mp.fsum(ex) / scale
    g = [-mp.expm1(-e / scale) for e in ex]
    d = max(max(mp.mpf(i + 1) / k - g[i], g[i] - mp.mpf(i) / k) for i in range(k))
    w = mp.mpf(1) / (12 * k) + mp.fsum((g[i] - mp.mpf(2 * i + 1) / (2 * k)) ** 2
                                       for i in range(k))
    a = -k - mp.fsum((2 * i + 1) * (mp.log(g[i]) - ex[k - 1 - i] / scale)
                     for i in range(k)) / k
    out.append(" ".join(["tail", name, str(k), v(thr), v(scale), v(mp.fsum(ex) / k), v(ll),
                         v(d), v(w), v(a)]))

print("\n".join(out))

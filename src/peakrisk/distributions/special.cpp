/*
 * Evaluates the beta family in layers: log_gamma supplies log_beta and the prefactor of
 * incomplete_beta, beta_fraction supplies the other factor, and qbeta inverts incomplete_beta by a
 * damped Newton iteration. A fraction that does not converge travels up as false, then as -1.0,
 * and reaches fatal_error in qbeta. Nothing is kept between calls.
 */
#include "peakrisk/distributions/special.hpp"

#include <cmath>
#include <cstdio>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

constexpr double lanczos[9] = {
    0.9999999999995184,  676.5203681218835,     -1259.139216722289,
    771.3234287757674,   -176.6150291498386,    12.50734324009056,
    -0.1385710331296526, 9.934937113930748e-06, 1.659470187408462e-07,
};
constexpr double ln_sqrt_2pi = 0.9189385332046728;

constexpr double lentz_floor = 1e-30;

// One Lentz update for the term aa; returns the factor d*c that multiplies h.
double lentz_step(double aa, double* d, double* c) {
  *d = 1.0 + aa * *d;
  *c = 1.0 + aa / *c;
  if (*d == 0.0) *d = lentz_floor;
  if (*c == 0.0) *c = lentz_floor;
  *d = 1.0 / *d;
  return *d * *c;
}

// The continued fraction of I_x(a, b); false when 251 passes do not converge.
bool beta_fraction(double a, double b, double x, double* result) {
  const double qab = a + b;
  const double qam = a - 1.0;
  const double qap = a + 1.0;
  double d = 0.0;
  double c = lentz_floor;
  // Must equal the start of c: the first update has aa = 1 and d = 0, giving d = 1 and c = 1 +
  // 1e30, so h becomes 1e-30 * 1e30, about 1.
  double h = lentz_floor;
  for (int m = 0; m <= 250; ++m) {
    const double md = m;
    const double m2 = 2.0 * md;
    // Pass 0 needs its own term: the general formula would give 0 there, or 0/0 when a is 1.
    const double even = m == 0 ? 1.0 : md * (b - md) * x / ((qam + m2) * (a + m2));
    h *= lentz_step(even, &d, &c);
    const double odd = -(a + md) * (qab + md) * x / ((a + m2) * (qap + m2));
    const double del = lentz_step(odd, &d, &c);
    h *= del;
    if (std::fabs(del - 1.0) < 1e-15) {
      *result = h;
      return true;
    }
  }
  return false;
}

}  // namespace

double log_gamma(double x) {
  // The largest subnormal, bit pattern 000FFFFFFFFFFFFF.
  if (x <= 0.0) return 0x0.fffffffffffffp-1022;
  double s = 0.0;
  double t = x + 7.0;
  for (int k = 8; k >= 1; --k) {
    s = lanczos[k] / t + s;
    t -= 1.0;
  }
  // With z = x - 1 and g = 7, z + g + 0.5 is x + 6.5 and z + 0.5 is x - 0.5.
  return portable_log(s + lanczos[0]) + ln_sqrt_2pi - (x + 6.5) +
         (x - 0.5) * portable_log(x + 6.5);
}

double log_beta(double a, double b) {
  return log_gamma(a) + log_gamma(b) - log_gamma(a + b);
}

double incomplete_beta(double x, double a, double b) {
  if (!(x >= 0.0 && x <= 1.0)) return -1.0;
  if (a == 0.0) return 1.0e10;
  if (x == 0.0 || x == 1.0) return x;
  // Swapping a with b and x with 1 - x leaves bt unchanged, so both branches below share it and
  // differ only in the divisor, a or b.
  const double bt = portable_exp(log_gamma(a + b) - log_gamma(a) - log_gamma(b) +
                                 a * portable_log(x) + b * portable_log1p(-x));
  double cf;
  // For a = 2, b = 3 the switch is at 3/7; x = 0.6 lies above it and uses the fraction for (3, 2)
  // at 0.4.
  if (x < (a + 1.0) / (a + b + 2.0)) {
    if (!beta_fraction(a, b, x, &cf)) return -1.0;
    return cf * bt / a;
  }
  if (!beta_fraction(b, a, 1.0 - x, &cf)) return -1.0;
  return 1.0 - cf * bt / b;
}

double clamp308(double x) {
  // A NaN fails both comparisons and comes out as -308.
  if (std::fabs(x) < 308.0) return x;
  return x > 0.0 ? 308.0 : -308.0;
}

double qbeta(double alpha, double p, double q) {
  if (p <= 0.0 || q <= 0.0) {
    std::printf("\n qbeta(%lf,%lf,%lf)", alpha, p, q);
    fatal_error("Opps! parms < 0 in qbeta");
  }
  if (alpha < 0.0 || alpha > 1.0) fatal_error("Opps! probability out of bounds in qbeta");
  if (alpha == 0.0 || alpha == 1.0) return alpha;

  const double lnb = log_beta(p, q);
  // Solve in the smaller tail: alpha = 0.9 with shapes (2, 3) becomes a = 0.1 with (3, 2), and 1 -
  // x is returned. lnb is symmetric in the shapes, so it serves either way.
  const bool mirrored = alpha > 0.5;
  const double a = mirrored ? 1.0 - alpha : alpha;
  const double pp = mirrored ? q : p;
  const double qq = mirrored ? p : q;

  // Start value. Below about 2.2e-162, a*a underflows to zero and its
  // logarithm is taken as 2 ln a instead.
  const double a2 = a * a;
  double r = std::sqrt(-(a2 > 0.0 ? portable_log(a2) : 2.0 * portable_log(a)));
  double y = r - (2.30753 + 0.27061 * r) / (1.0 + (0.99229 + 0.04481 * r) * r);
  double s, t, h, w, x;
  // Shapes above 1 put s and t below 1, hence h above 1; r is at least -0.5, so the square root's
  // argument stays positive.
  if (pp > 1.0 && qq > 1.0) {
    r = (y * y - 3.0) / 6.0;
    s = 1.0 / (2.0 * pp - 1.0);
    t = 1.0 / (2.0 * qq - 1.0);
    h = 2.0 / (s + t);
    w = y * std::sqrt(h + r) / h - (t - s) * (r + 5.0 / 6.0 - 2.0 / (3.0 * h));
    x = pp / (pp + qq * portable_exp(2.0 * w));
  } else {
    r = 2.0 * qq;
    t = 1.0 / (9.0 * qq);
    const double cube = 1.0 - t + y * std::sqrt(t);
    t = r * (cube * cube * cube);
    if (t <= 0.0) {
      x = 1.0 - portable_exp(clamp308((portable_log((1.0 - a) * qq) + lnb) / qq));
    } else {
      t = (4.0 * pp + r - 2.0) / t;
      if (t <= 1.0)
        x = portable_exp(clamp308((portable_log(a * pp) + lnb) / pp));
      else
        x = 1.0 - 2.0 / (t + 1.0);
    }
  }

  // Modified Newton iteration.
  r = 1.0 - pp;
  t = 1.0 - qq;
  double yprev = 0.0;
  double sq = 1.0;
  double prev = 1.0;
  if (x < 0.0001) x = 0.0001;
  if (x > 0.9999) x = 0.9999;
  const double least = 1e-308;
  // For pp = 2 and a = 0.5 this is -1.25 - 4 - 13 = -18.25. The floor of -308 keeps acu above zero
  // for small a.
  double exponent = -5.0 / (pp * pp) - 1.0 / (a * a) - 13.0;
  if (exponent < -308.0) exponent = -308.0;
  const double acu = portable_pow(10.0, exponent);

  for (int pass = 1;; ++pass) {
    if (pass > qbeta_max_passes)
      fatal_error("Newton iteration failed to converge in qbeta");
    y = incomplete_beta(x, pp, qq);
    if (y == -1.0) fatal_error("incomplete beta failed to converge in qbeta");
    y = (y - a) *
        portable_exp(clamp308(lnb + r * portable_log(x) + t * portable_log(1.0 - x)));
    // yprev = 0 makes this hold on the first pass, leaving prev at 1. Later a sign change lowers
    // the limit to the last accepted squared step, so oscillation must shrink.
    if (y * yprev <= 0.0) prev = sq > least ? sq : least;
    double g = 1.0;
    double tx;
    for (;;) {
      const double adj = g * y;
      sq = adj * adj;
      if (sq >= prev) {
        g /= 3.0;
        continue;
      }
      tx = x - adj;
      if (tx < 0.0 || tx > 1.0) {
        g /= 3.0;
        continue;
      }
      if (prev <= acu || y * y <= acu) return mirrored ? 1.0 - x : x;
      // An endpoint is refused only after the convergence test, since the next pass would take the
      // logarithm of zero.
      if (tx == 0.0 || tx == 1.0) {
        g /= 3.0;
        continue;
      }
      break;
    }
    if (tx == x) return mirrored ? 1.0 - x : x;
    x = tx;
    yprev = y;
  }
}

}  // namespace peakrisk

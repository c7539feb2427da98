#include "peakrisk/distributions/inverse_normal.hpp"

#include <algorithm>
#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/views.hpp"

namespace peakrisk {

namespace {

// Coefficients of the three rational approximations, lowest degree first;
// each denominator has the constant term 1.
constexpr double a[8] = {
    3.3871328727963666080e0,  1.3314166789178437745e+2, 1.9715909503065514427e+3,
    1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
    3.3430575583588128105e+4, 2.5090809287301226727e+3,
};
constexpr double b[8] = {
    1.0,
    4.2313330701600911252e+1,
    6.8718700749205790830e+2,
    5.3941960214247511077e+3,
    2.1213794301586595867e+4,
    3.9307895800092710610e+4,
    2.8729085735721942674e+4,
    5.2264952788528545610e+3,
};
constexpr double c[8] = {
    1.42343711074968357734e0,  4.63033784615654529590e0,  5.76949722146069140550e0,
    3.64784832476320460504e0,  1.27045825245236838258e0,  2.41780725177450611770e-1,
    2.27238449892691845833e-2, 7.74545014278341407640e-4,
};
constexpr double d[8] = {
    1.0,
    2.05319162663775882187e0,
    1.67638483018380384940e0,
    6.89767334985100004550e-1,
    1.48103976427480074590e-1,
    1.51986665636164571966e-2,
    5.47593808499534494600e-4,
    1.05075007164441684324e-9,
};
constexpr double e[8] = {
    6.65790464350110377720e0,  5.46378491116411436990e0,  1.78482653991729133580e0,
    2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
    2.71155556874348757815e-5, 2.01033439929228813265e-7,
};
constexpr double f[8] = {
    1.0,
    5.99832206555887937690e-1,
    1.36929880922735805310e-1,
    1.48753612908506148525e-2,
    7.86869131145613259100e-4,
    1.84631831751005468180e-5,
    1.42151175831644588870e-7,
    2.04426310338993978564e-15,
};

// Horner's rule from the highest coefficient.
double poly(const double (&k)[8], double r) {
  double v = k[7];
  for (int i = 6; i >= 0; --i) v = v * r + k[i];
  return v;
}

// The tails' deviate at r = sqrt(-ln min(p, 1 - p)), negative below.
double tail_deviate(double r, bool below) {
  double v;
  if (r <= 5.0) {
    r -= 1.6;
    v = poly(c, r) / poly(d, r);
  } else {
    r -= 5.0;
    v = poly(e, r) / poly(f, r);
  }
  return below ? -v : v;
}

}  // namespace

double qnormal(double p) {
  if (p == 1.0) return 20.0;
  if (p == 0.0) return -20.0;
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q * poly(a, r) / poly(b, r);
  }
  const double r = q < 0.0 ? p : 1.0 - p;
  if (!(r > 0.0)) return 0.0;
  return tail_deviate(std::sqrt(-portable_log(r)), q < 0.0);
}

void qnormals(std::int32_t count, dvec p, dvec z) {
  constexpr std::int32_t block = 256;
  double held[block], tails[block];  // the block's p (z may be p), the tails' r
  std::int32_t at[block];
  for (std::int32_t start = 1; start <= count; start += block) {
    const std::int32_t len = std::min(block, count - start + 1);
    // Every value by the central form first, as if it were central; the
    // tails' (and the edges') positions noted, to be done again below.
    for (std::int32_t i = 0; i < len; ++i) held[i] = p[start + i];
    std::int32_t n_tail = 0;
    for (std::int32_t i = 0; i < len; ++i) {
      const double q = held[i] - 0.5;
      const double r = 0.180625 - q * q;
      z[start + i] = q * poly(a, r) / poly(b, r);
      at[n_tail] = i;
      n_tail += !(std::fabs(q) <= 0.425);
    }
    if (n_tail == 0) continue;
    // The tails: r = min(p, 1 - p) > 0 logged together; p of 0 or 1 and
    // values outside [0, 1] as qnormal takes them.
    std::int32_t n_log = 0;
    for (std::int32_t k = 0; k < n_tail; ++k) {
      const double v = held[at[k]];
      const double q = v - 0.5;
      const double r = q < 0.0 ? v : 1.0 - v;
      if (v == 1.0 || v == 0.0 || !(r > 0.0)) {
        z[start + at[k]] = qnormal(v);
        continue;
      }
      at[n_log] = at[k];
      tails[n_log++] = r;
    }
    const dvec t = convert_dvector(tails, 1, n_log);
    portable_logs(n_log, t, t);
    for (std::int32_t k = 0; k < n_log; ++k)
      z[start + at[k]] = tail_deviate(std::sqrt(-tails[k]), held[at[k]] - 0.5 < 0.0);
  }
}

double qlognormal(double p, double mu, double sigma) {
  return portable_exp(qnormal(p) * sigma + mu);
}

}  // namespace peakrisk

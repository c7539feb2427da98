// The rational functions of qnormal (inverse_normal.hpp, AS 241): their
// coefficients and the forms that the one-value qnormal and the lanes of
// the lognormal family's draws share, as templates over V, double or a
// lane type of numeric's internal lanes headers: the same operations in the
// same order on each lane, so the same bits. Internal linkage, as numeric's
// exp_log_core.hpp explains. Not installed.
#pragma once

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see above

// The numerators and denominators of the three rational approximations
// (the central region, the tails near and far), lowest degree first; each
// denominator has the constant term 1.
constexpr double central_num[8] = {
    3.3871328727963666080e0,  1.3314166789178437745e+2, 1.9715909503065514427e+3,
    1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
    3.3430575583588128105e+4, 2.5090809287301226727e+3,
};
constexpr double central_den[8] = {
    1.0,
    4.2313330701600911252e+1,
    6.8718700749205790830e+2,
    5.3941960214247511077e+3,
    2.1213794301586595867e+4,
    3.9307895800092710610e+4,
    2.8729085735721942674e+4,
    5.2264952788528545610e+3,
};
constexpr double near_num[8] = {
    1.42343711074968357734e0,  4.63033784615654529590e0,  5.76949722146069140550e0,
    3.64784832476320460504e0,  1.27045825245236838258e0,  2.41780725177450611770e-1,
    2.27238449892691845833e-2, 7.74545014278341407640e-4,
};
constexpr double near_den[8] = {
    1.0,
    2.05319162663775882187e0,
    1.67638483018380384940e0,
    6.89767334985100004550e-1,
    1.48103976427480074590e-1,
    1.51986665636164571966e-2,
    5.47593808499534494600e-4,
    1.05075007164441684324e-9,
};
constexpr double far_num[8] = {
    6.65790464350110377720e0,  5.46378491116411436990e0,  1.78482653991729133580e0,
    2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
    2.71155556874348757815e-5, 2.01033439929228813265e-7,
};
constexpr double far_den[8] = {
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
template <class V>
[[gnu::always_inline]] inline V poly(const double (&k)[8], V r) {
  V v = V(k[7]);
  for (int i = 6; i >= 0; --i) v = v * r + V(k[i]);
  return v;
}

// The central region's deviate at q = p - 0.5, |q| <= 0.425.
template <class V>
[[gnu::always_inline]] inline V central(V q) {
  const V r = V(0.180625) - q * q;
  return q * poly(central_num, r) / poly(central_den, r);
}

// The tails' deviate (positive) at r = sqrt(-ln min(p, 1 - p)) <= 5.
template <class V>
[[gnu::always_inline]] inline V near_tail(V r) {
  const V s = r - V(1.6);
  return poly(near_num, s) / poly(near_den, s);
}

}  // namespace

}  // namespace peakrisk

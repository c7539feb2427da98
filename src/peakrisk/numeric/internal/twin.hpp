// Two of a lane type side by side, each operation on both: two independent
// chains in one stream of instructions, so that the processor overlaps
// their latencies (one register alone waits on each step's result). The
// same lanes' values as the type alone, twice as many at a time. Internal
// linkage, as exp_log_core.hpp explains; every operation inlined, so that
// both stay in registers. Not installed.
#pragma once

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see exp_log_core.hpp

template <class V>
struct twin {
  static constexpr int n = 2 * V::n;
  V a, b;
  twin() = default;
  twin(double x) : a(x), b(x) {}  // NOLINT: constants broadcast
  twin(V x, V y) : a(x), b(y) {}
  static twin load(const double* p) { return {V::load(p), V::load(p + V::n)}; }
  static twin load_int32s(const std::int32_t* p) {
    return {V::load_int32s(p), V::load_int32s(p + V::n)};
  }
  static twin powers_of_two(const int* m) {
    return {V::powers_of_two(m), V::powers_of_two(m + V::n)};
  }
};
template <class V>
[[gnu::always_inline]] inline void store(double* p, twin<V> x) {
  store(p, x.a);
  store(p + V::n, x.b);
}
template <class V>
[[gnu::always_inline]] inline twin<V> operator+(twin<V> x, twin<V> y) {
  return {x.a + y.a, x.b + y.b};
}
template <class V>
[[gnu::always_inline]] inline twin<V> operator-(twin<V> x, twin<V> y) {
  return {x.a - y.a, x.b - y.b};
}
template <class V>
[[gnu::always_inline]] inline twin<V> operator*(twin<V> x, twin<V> y) {
  return {x.a * y.a, x.b * y.b};
}
template <class V>
[[gnu::always_inline]] inline twin<V> operator/(twin<V> x, twin<V> y) {
  return {x.a / y.a, x.b / y.b};
}
template <class V>
[[gnu::always_inline]] inline twin<V> negated(twin<V> x) {
  return {negated(x.a), negated(x.b)};
}
template <class V>
[[gnu::always_inline]] inline twin<V> magnitude(twin<V> x) {
  return {magnitude(x.a), magnitude(x.b)};
}
template <class V>
[[gnu::always_inline]] inline twin<V> high_bits(twin<V> x) {
  return {high_bits(x.a), high_bits(x.b)};
}
template <class V>
[[gnu::always_inline]] inline int equal_lanes(twin<V> x, twin<V> y) {
  return equal_lanes(x.a, y.a) | equal_lanes(x.b, y.b) << V::n;
}
template <class V>
[[gnu::always_inline]] inline bool within(twin<V> x, double lo, double hi) {
  return within(x.a, lo, hi) && within(x.b, lo, hi);
}
template <class V>
[[gnu::always_inline]] inline bool below(twin<V> x, double b) {
  return below(x.a, b) && below(x.b, b);
}
template <class V>
[[gnu::always_inline]] inline twin<V> where_negative(twin<V> x, twin<V> a, twin<V> b) {
  return {where_negative(x.a, a.a, b.a), where_negative(x.b, a.b, b.b)};
}
template <class V>
[[gnu::always_inline]] inline twin<V> ones_above(twin<V> x, double b) {
  return {ones_above(x.a, b), ones_above(x.b, b)};
}
template <class V>
[[gnu::always_inline]] inline twin<V> square_root(twin<V> x) {
  return {square_root(x.a), square_root(x.b)};
}
template <class V>
[[gnu::always_inline]] inline twin<V> if_less(twin<V> x, twin<V> y, twin<V> a,
                                              twin<V> b) {
  return {if_less(x.a, y.a, a.a, b.a), if_less(x.b, y.b, a.b, b.b)};
}
template <class V>
[[gnu::always_inline]] inline int within_lanes(twin<V> x, double lo, double hi) {
  return within_lanes(x.a, lo, hi) | within_lanes(x.b, lo, hi) << V::n;
}

}  // namespace

}  // namespace peakrisk

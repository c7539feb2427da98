// Every entry point is reachable through the one umbrella header: a check
// that this file compiles, made where the test programs are built.
#include <type_traits>

#include "peakrisk/peakrisk.hpp"

namespace {

template <class F>
constexpr bool declared = std::is_function_v<std::remove_pointer_t<F>>;

static_assert(declared<decltype(&peakrisk::sort2)>);
static_assert(
    declared<decltype(static_cast<double (*)(std::int32_t*)>(&peakrisk::uniform01))>);
static_assert(declared<decltype(&peakrisk::peak_quantile)>);
static_assert(declared<decltype(&peakrisk::normal_cdf)>);
static_assert(declared<decltype(&peakrisk::report_file)>);
static_assert(declared<decltype(&peakrisk::run_loop)>);
static_assert(declared<decltype(&peakrisk::plan_run)>);
static_assert(declared<decltype(&peakrisk::run)>);
static_assert(declared<decltype(&peakrisk::qbeta)>);

}  // namespace

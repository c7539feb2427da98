// Every entry point of the system, for programs that link peakrisk_core.
#pragma once

// Numerical support
#include "numeric/arrays.hpp"
#include "numeric/fatal.hpp"
#include "numeric/moment.hpp"
#include "numeric/rounding.hpp"
#include "numeric/select.hpp"
#include "numeric/sort.hpp"
#include "numeric/tensors.hpp"
#include "numeric/views.hpp"

// Stochastic model
#include "model/normal.hpp"
#include "model/normal_cdf.hpp"
#include "model/peaks.hpp"
#include "model/uniform.hpp"

// Distribution library
#include "distributions/conversions.hpp"
#include "distributions/elementary.hpp"
#include "distributions/gamma_family.hpp"
#include "distributions/inverse_normal.hpp"
#include "distributions/special.hpp"
#include "distributions/trunc_exp.hpp"

// Risk assessment driver
#include "driver/command_line.hpp"
#include "driver/console.hpp"
#include "driver/echo.hpp"
#include "driver/format.hpp"
#include "driver/input.hpp"
#include "driver/nominal.hpp"
#include "driver/output.hpp"
#include "driver/program.hpp"
#include "driver/report.hpp"
#include "driver/run_state.hpp"
#include "driver/sampling.hpp"
#include "driver/setup.hpp"
#include "driver/simulation.hpp"

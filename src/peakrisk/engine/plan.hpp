// The plan of one run: what an entrance asks for (the command line, run()
// and so the web page fill one run_request), merged with what its input
// says, every value checked once by the rules of input/rules.hpp, so that
// one bad value gets one message wherever it is given.
//
// The options take precedence over a site file's own: --family over
// [record] family, --seed over [run] seed, --target over [run] targets, --until-precise
// over realizations = "until precise" (and its precision), --max-realizations over [run]
// max_realizations, --html, --json and --realizations over [outputs].
// Options are named in messages by the command line's names, since
// run_request's fields are those options ("--threads must be a whole
// number from 0 to 1024, not -7"); a site file's values by their place and
// key.
//
// A plan is made in two steps, so that a caller can say what it must in
// between: the options alone (check_options, before the input is read),
// then the input's head merged with them (plan_run): a card's items 1 to
// 6, whose reading the course goes on with (engine/course.hpp), or the
// whole of a site file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/engine/request.hpp"
#include "peakrisk/input/card.hpp"
#include "peakrisk/input/rules.hpp"
#include "peakrisk/input/site.hpp"
#include "peakrisk/run/failure.hpp"

namespace peakrisk {

// Where each output's name came from, as messages name it: "input item 2",
// "--html", "riverside.toml:31:8: [outputs] html".
using output_sources = std::array<std::string, n_outputs>;

// A plan views the request's input text (input_text, rest): the request
// must outlive it.
struct run_plan {
  std::string input_name;
  std::string_view input_text;
  bool is_site = false;
  card in;         // a card's items so far; a site file's set-up too
  card_text rest;  // where a card's reading stands
  std::optional<site_file> site;
  output_names names;      // as given, empty: not written
  output_sources sources;  // where each came from
  // Whether a name is a site file's own, which its folder receives.
  std::array<bool, n_outputs> from_site{};
  // What the run finds, merged; labels without places, for notes.
  std::vector<double> targets;
  const char* targets_by = "--target";         // or "[run] targets"
  std::optional<labelled<double>> precision;   // --until-precise, or the site's
  std::optional<labelled<std::int32_t>> cap;   // its cap on the realizations
  std::optional<labelled<std::int64_t>> seed;  // "--seed" or "[run] seed"
  const char* family_by = "";  // "--family", "[record] family" or "" (the default)
  std::int32_t threads = 1;
  bool full_sort = false;
  std::optional<lane_path> lanes;  // none: the widest the processor has
  // The statistic the decision is stated for, and the factor of every peak
  // (1: the record as it is); their labels are empty when neither the
  // options nor the site file gives them.
  labelled<statistic> decision{statistic::p95, ""};
  labelled<double> scale{1.0, ""};
  // The notes of the reading ("[record] peaks holds 8 peaks: ..."), which
  // the run says as it reads.
  std::vector<std::string> notes;

  const run_setup& setup() const { return in.setup; }
};

// The options of a request, each by its rule: the first that breaks one.
step_result check_options(const run_request& request);

// The plan of the request: its options checked, then its input's head
// (is_site_name(input_name): a site file, else a card) merged with them.
// A site file's output names that are absolute or climb out of its folder
// are refused, naming the key and the name, unless the request allows them
// (outputs_anywhere).
outcome<run_plan> plan_run(const run_request& request);

// The record of the plan multiplied by its scale (nothing when it is 1):
// plan_run does it for a site file, the course for a card once its record
// is read.
step_result scale_record(run_plan& plan);

// How messages name output k of the plan and its name: "--html r.html",
// "input item 2 dose.txt", "riverside.toml:31:8: [outputs] html \"r.html\"",
// "riverside.toml: [outputs] html (by default \"riverside.html\")".
std::string output_label(const run_plan& plan, std::size_t k);

// That no two outputs lead to one file and none to the input: leads_to[k]
// names the file that output k's placed name leads to (the program: its
// identity on disk; run(): the name itself), input the input's. The first
// pair found, in the table's order, as the input or the option names them.
step_result check_output_names(const run_plan& plan,
                               const std::array<std::string, n_outputs>& leads_to,
                               const std::string& input);

}  // namespace peakrisk

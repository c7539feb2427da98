/*
 * Builds the plain text that echoes a run's set-up and reports its progress and answer. The
 * functions only return strings or append to the caller's, and leave the writing to the caller.
 * The three echo blocks are made to be joined in the order a, b, c: the first ends with the
 * heading of the dose-response parameters, whose values the second supplies, and the third adds
 * the yearly peaks.
 */
#include "peakrisk/writers/echo.hpp"

#include <algorithm>

#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/format.hpp"

namespace peakrisk {

namespace {

// Begins with a line break and ends without one, so whatever follows it must start with its own.
const char* const echo_rule = "\n -----------------------------------------------";

// The text as lines of at most `width` columns (a longer word stands
// alone), the first after one blank, the rest after three; "12 %" is one
// word.
std::string wrapped(const std::string& text, std::size_t width = 78) {
  std::string out, line;
  for (std::size_t at = 0; at < text.size();) {
    // At the last word find returns npos, which min turns into the text's length; the position
    // after it then ends the outer loop. The test of end + 1 below keeps the look-ahead inside the
    // text.
    std::size_t end = std::min(text.find(' ', at), text.size());
    // A number keeps its per cent sign on its line.
    while (end + 1 < text.size() && text[end + 1] == '%')
      end = std::min(text.find(' ', end + 1), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    const std::size_t lead = out.empty() ? 1 : 3;
    // The sum counts the indent, the line so far, a blank and the new word. After an indent of 3
    // and a line of 70, a word of 4 makes 78 and still fits, while one of 5 starts a new line. An
    // empty line is never written out, even before an overlong word.
    if (!line.empty() && lead + line.size() + 1 + word.size() > width) {
      out += std::string(lead, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The loop writes a line only when the next word doesn't fit, so the last one is always still
  // pending here. An empty text gives a blank and a line break.
  return out + std::string(out.empty() ? 1 : 3, ' ') + line + "\n";
}

}  // namespace

std::string mode_line(bool batch) {
  return batch ? "\n Program in Batch Mode\n" : "\n Non-batch Mode\n";
}

void append_peak_table(std::string& text, const peak_record& record) {
  const dvec peaks = record.x();
  // Counts from 1 to n inclusive, both for the printed number and as the index into the peaks.
  for (std::int32_t i = 1; i <= record.n; ++i) {
    // Numbers 1, 4, 7 and so on begin a row, so seven peaks fill rows of 3, 3 and 1. No line break
    // follows the last row; echo_block_c supplies it.
    text += i % 3 == 1 ? "\n" : "    ";
    append_printf(text, " %4ld %8.3lf", static_cast<long>(i), peaks[i]);
  }
}

std::string echo_block_a(const std::string& title, const std::vector<std::string>& names,
                         std::int32_t n_outer, std::int32_t n_inner) {
  std::string t;
  append_printf(t, "\n %s", escaped(title).c_str());
  t += echo_rule;
  t += "\n User-specified Output Files:";
  for (const std::string& name : names)
    append_printf(t, "\n      %s", escaped(name).c_str());
  t += "\n User-specified Simulations";
  t += echo_rule;
  append_printf(t, "\n     %5ld outer realizations", static_cast<long>(n_outer));
  append_printf(t, "\n     %5ld inner simulations\n", static_cast<long>(n_inner));
  t += "\n Dose-Response Parameters";
  t += echo_rule;
  return t;
}

std::string echo_block_b(const run_setup& s) {
  std::string t;
  append_printf(t, "\n   Slope,SE(slope)           %9.5lf %9.5lf", s.slope, s.slope_se);
  append_printf(t, "\n   Intercept, SE(intercept)  %9.5lf %9.5lf", s.intercept,
                s.intercept_se);
  append_printf(t, "\n   Rho                       %9.5lf\n", s.rho);
  return t;
}

std::string echo_block_c(const run_setup& s) {
  std::string t = "\n Yearly Peak Concentrations";
  t += echo_rule;
  append_peak_table(t, s.record);
  append_printf(t, "\n\n Sample mean, var:             %9.3lf %9.3lf", s.record.mean,
                s.record.variance);
  append_printf(t, "\n Minimum allowed concentration %9.3lf", s.min_conc);
  append_printf(t, "\n Maximum allowed concentration %9.3lf\n\n", s.max_conc);
  return t;
}

std::string console_message(const char* text) {
  std::string t;
  append_printf(t, "\n %s ", text);
  return t;
}

std::string progress_line(std::int32_t j, std::int32_t n_outer) {
  std::string t;
  // The cast avoids integer division, which would give 0 until the last realization: 250 of 1000
  // prints 0.2500.
  append_printf(t, "%5ld %9.4lf\n", static_cast<long>(j),
                static_cast<double>(j) / n_outer);
  return t;
}

std::string check_lines(const check_facts& f) {
  // Rounds up, so that the need isn't understated: 1048576 bytes are 1 MiB and one byte more makes
  // 2 MiB.
  auto mib = [](std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
  };
  std::string t = "\n Memory needed       about " + mib(f.bytes);
  // A limit of 0 stands for none to report, and the line then gives the need alone.
  if (f.limit_bytes != 0) t += " of the " + mib(f.limit_bytes) + " " + f.limit_what;
  t += "\n Units               " +
       (f.units.empty() ? std::string("(none given)") : escaped(f.units));
  t += "\n Targets             ";
  if (f.targets.empty()) t += "none";
  for (std::size_t i = 0; i < f.targets.size(); ++i)
    t += (i == 0 ? "" : ", ") + shortest_text(f.targets[i]);
  t += "\n Realizations        " + std::to_string(f.first);
  if (f.precision)
    t += ", then more until every cell of the table is within " +
         shortest_text(*f.precision) + " of its value (at most " + std::to_string(f.cap) +
         ")";
  // Tests whether a seed is present, not its value, so a seed of 0 is shown like any other.
  t += "\n Seed                " + (f.seed
                                        ? std::to_string(*f.seed) + " (" + f.seed_by + ")"
                                        : std::string("the clock, when the run starts"));
  return t + "\n";
}

std::string check_line(const std::string& name) {
  return "\n Check of " + name + ": the set-up can run; nothing was simulated\n\n";
}

std::string site_summary_line(const std::string& name, const spread& headline) {
  return name + ": done: " + summary_text(statistic::p95, headline) + "\n";
}

std::string site_summary_line(const std::string& name, const std::string& outcome) {
  return name + ": " + outcome + "\n";
}

std::string answer_lines(const console_answer& a) {
  const decision_answer& d = a.answer;
  // Each sentence is wrapped on its own, so each begins after one blank and only its continuation
  // lines are indented by three.
  std::string t = wrapped(sentence(statistic_subject(d.of)) + ", from the " +
                          std::to_string(d.realizations) +
                          " realizations run: " + answer_spread_text(d));
  for (const target_answer& target : d.targets)
    t += wrapped(above_target_text(d.of, target) + " (the simulation's precision: " +
                 share_precision_text(target.above) + ")");
  if (a.scale != 1.0) t += wrapped(scale_text(a.scale));
  if (!a.outputs.empty()) t += " Written:\n";
  for (const auto& [what, path] : a.outputs) {
    std::string line = "   " + what;
    // Pads the label to 22 columns so that the paths line up, but always leaves at least one
    // blank. A label of 6 letters grows from 9 to 22 columns; one of 20 letters is already at 23
    // and gets 24.
    line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
    t += line + escaped(path) + "\n";
  }
  return t + "\n";
}

}  // namespace peakrisk

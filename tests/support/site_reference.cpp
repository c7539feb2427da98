/*
 * Parses a line-based text of reference cases into site_reference records and writes a record back
 * out as the text of a site file. The first word of a line is its key: "case" appends a record,
 * and the lines after it fill that last record until the next "case". Keys that match no branch
 * are skipped, and a key that is absent leaves the member at its default. The site file is built
 * from the inputs of the case alone; the expected results are for the tests to compare against.
 */
#include "support/site_reference.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

namespace peakrisk_test {

namespace {

// The shortest text that reads back as the same double, at most 24 characters, so the buffer has
// room. Text with neither a point nor an exponent gets ".0": 40 becomes "40.0", while 0.5 and
// 1e+30 stay as they are.
std::string number(double x) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  std::string t(text, end);
  return t.find_first_of(".e") == std::string::npos ? t + ".0" : t;
}

// Reads up to the first failed extraction, which is the end of the line when all that is left are
// numbers.
std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

}  // namespace

std::vector<site_reference> site_references() {
  std::ifstream file(std::string(PEAKRISK_TEST_DATA) + "/site_reference.txt");
  std::vector<site_reference> cases;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "case") {
      cases.emplace_back();
      in >> cases.back().name;
      continue;
    }
    // Taken afresh for each line, since emplace_back may move the records. A "case" line must have
    // come first: back() needs a non-empty vector.
    site_reference& c = cases.back();
    if (key == "units") {
      // Skips "units" and one blank, then keeps the rest of the line, so units with blanks in them
      // survive where >> would stop at the first.
      c.units = line.substr(6);
    } else if (key == "tail") {
      in >> c.tail;
    } else if (key == "first_year") {
      in >> c.first_year;
    } else if (key == "outer") {
      in >> c.outer;
    } else if (key == "inner") {
      in >> c.inner;
    } else if (key == "seed") {
      in >> c.seed;
    } else if (key == "intercept") {
      in >> c.intercept;
    } else if (key == "intercept_se") {
      in >> c.intercept_se;
    } else if (key == "slope") {
      in >> c.slope;
    } else if (key == "slope_se") {
      in >> c.slope_se;
    } else if (key == "correlation") {
      in >> c.correlation;
    } else if (key == "minimum") {
      in >> c.minimum;
    } else if (key == "maximum") {
      in >> c.maximum;
    } else if (key == "peaks") {
      c.peaks = numbers(in);
    } else if (key == "sorted") {
      c.sorted = numbers(in);
    } else if (key == "mean") {
      in >> c.mean;
    } else if (key == "variance") {
      in >> c.variance;
    } else if (key == "scale") {
      in >> c.scale;
    } else if (key == "quantile") {
      site_reference::quantile q{};
      in >> q.value >> q.concentration;
      c.quantiles.push_back(q);
    } else if (key == "range") {
      site_reference::range r{};
      in >> r.lo >> r.hi >> r.first >> r.last;
      c.ranges.push_back(r);
    } else if (key == "dose") {
      site_reference::dose d{};
      in >> d.line >> d.text >> d.risk;
      c.doses.push_back(d);
    } else if (key == "resample1") {
      in >> c.resample_mean >> c.resample_scale >> c.resample_max;
    }
  }
  return cases;
}

std::string site_file_of(const site_reference& c) {
  std::string peaks, years;
  for (std::size_t i = 0; i < c.peaks.size(); ++i) {
    peaks += (i > 0 ? ", " : "") + number(c.peaks[i]);
    // Consecutive years, one per peak: first_year 1990 with three peaks gives 1990, 1991, 1992.
    years += (i > 0 ? ", " : "") + std::to_string(c.first_year + static_cast<int>(i));
  }
  return "title = \"Record of " + std::to_string(c.peaks.size()) + " peaks\"\n" +
         "units = \"" + c.units + "\"\n\n[record]\npeaks = [" + peaks + "]\nyears = [" +
         years + "]\ntail_peaks = " + std::to_string(c.tail) +
         "\n\n[dose_response]\nintercept = " + number(c.intercept) +
         "\nintercept_se = " + number(c.intercept_se) + "\nslope = " + number(c.slope) +
         "\nslope_se = " + number(c.slope_se) +
         "\ncorrelation = " + number(c.correlation) +
         "\n\n[allowed]\nminimum = " + number(c.minimum) +
         "\nmaximum = " + number(c.maximum) +
         "\n\n[run]\nrealizations = " + std::to_string(c.outer) +
         "\nsimulations = " + std::to_string(c.inner) +
         "\nseed = " + std::to_string(c.seed) + "\n";
}

}  // namespace peakrisk_test

// Site files through the real executable: records of any length against
// independent values, every recorded card converted and run to the card's
// bytes, every kind of bad input refused by place and key with nothing
// written, the check, the outputs' folders, names with spaces and non-ASCII
// characters, and several site files in one command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.hpp"
#include "support/golden.hpp"
#include "support/process.hpp"
#include "support/site_reference.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Printed before the site file is judged, so it also stands ahead of a refusal. The test of
// --check takes its length off a run's output to compare the echoes.
const char* const mode_line = "\n Program in Batch Mode\n";

// A small site file; the line numbers matter to the refusals below.
const char* const small_site =
    "title = \"Test site\"\n"                                                // 1
    "units = \"ppb\"\n"                                                      // 2
    "\n"                                                                     // 3
    "[record]\n"                                                             // 4
    "peaks = [12.0, 15.5, 9.8, 20.1, 11.4, 13.3, 17.9, 8.6, 10.2, 14.7,\n"   // 5
    "         16.0, 12.8, 9.1, 18.4, 11.9, 13.6, 15.1, 10.7, 22.3, 12.2]\n"  // 6
    "tail_peaks = 3\n"                                                       // 7
    "\n"                                                                     // 8
    "[dose_response]\n"                                                      // 9
    "intercept = -5.8\n"                                                     // 10
    "intercept_se = 0.6\n"                                                   // 11
    "slope = 2.1\n"                                                          // 12
    "slope_se = 0.35\n"                                                      // 13
    "correlation = -0.85\n"                                                  // 14
    "\n"                                                                     // 15
    "[allowed]\n"                                                            // 16
    "minimum = 1.0\n"                                                        // 17
    "maximum = 400.0\n"                                                      // 18
    "\n"                                                                     // 19
    "[run]\n"                                                                // 20
    "realizations = 501\n"                                                   // 21
    "simulations = 11\n"                                                     // 22
    "seed = 7\n"                                                             // 23
    "\n"                                                                     // 24
    "[outputs]\n"                                                            // 25
    "report = \"site.rpt\"\n";                                               // 26

// Changes the first occurrence alone, so the text sought must be long enough to be unique. "seed =
// 7" would do, "slope" would also match inside other text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // A text that is not found fails the test and comes back unchanged. That keeps a misspelt edit
  // from passing as a case that was tried.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Standard error without the notes on the record's trend and fits, which
// depend on the record's shape (tests/program/family_e2e_test.cpp holds them).
std::string without_record_notes(const std::string& err) {
  std::string kept;
  std::size_t from = 0;
  while (from < err.size()) {
    // A last line without a line end makes find return npos; the minimum turns that into the end
    // of the text, so the line is still examined and is kept without a line end added.
    const std::size_t end = std::min(err.find('\n', from), err.size());
    const std::string line = err.substr(from, end - from);
    // Matched by how the lines begin, because what follows holds figures of the record. Other
    // lines pass through in their order, so an unexpected message still reaches the comparison.
    if (!line.starts_with("the record has a trend of ") &&
        !line.starts_with("the Anderson-Darling test rejects the run's family ") &&
        !line.starts_with("the exponential tail replaces the "))
      kept += line + (end < err.size() ? "\n" : "");
    // Steps over the line end. After an unfinished last line this is one past the size, which ends
    // the loop.
    from = end + 1;
  }
  return kept;
}

// The names in the folder but the harness's files of the standard streams.
std::vector<std::string> entries(const std::string& path) {
  // Folders appear by name and are not entered. The callers compare with sorted lists, so they
  // rely on dir_entries returning sorted names.
  std::vector<std::string> names;
  for (const std::string& name : dir_entries(path))
    if (name != ".stdin" && name != ".stdin_rest" && name != ".stdout" &&
        name != ".stderr")
      names.push_back(name);
  return names;
}

std::vector<std::string> six_names(const std::string& stem) {
  std::vector<std::string> names;
  // The extensions are in alphabetical order, so the result can stand directly in a sorted
  // listing.
  for (const char* ext : {".csv", ".dr", ".html", ".json", ".pct", ".rpt"})
    names.push_back(stem + ext);
  return names;
}

// The rows of the sorted record as the echo and the report write them.
std::string peak_rows(const std::vector<double>& sorted) {
  // Starts with a line end and finishes without one, so the callers can join it between a ruler
  // and the text that follows the table.
  std::string rows;
  char cell[64];
  for (std::size_t i = 1; i <= sorted.size(); ++i) {
    // Three peaks to a row: with 7 peaks the rows begin at 1, 4 and 7, and the last row holds one.
    // i counts from 1 because the number is printed beside the peak.
    rows += i % 3 == 1 ? "\n" : "    ";
    std::snprintf(cell, sizeof cell, " %4ld %8.3lf", static_cast<long>(i), sorted[i - 1]);
    rows += cell;
  }
  return rows;
}

TEST(SiteRun, RecordsOfEveryLengthAsComputedIndependently) {
  for (const site_reference& c : site_references()) {
    // Names the record in a failure, since the expectations below are the same lines for each
    // reference.
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    const std::string site = c.name + ".toml";
    dir.write(site, site_file_of(c));
    // No --seed is given: the seed comes from the site file, which the JSON check of
    // record["seed"] confirms.
    const run_result r = run_peakrisk(dir, {site});
    ASSERT_EQ(r.status, 0) << r.err;
    // Fewer than 20 peaks: a note, and the run goes on; its simulations per
    // realization are too few for the 5th and 95th percentiles.
    const std::string short_note =
        c.peaks.size() < 20
            ? site + ":5:9: [record] peaks holds " + std::to_string(c.peaks.size()) +
                  " peaks: with fewer than 20 the bootstrap of the record "
                  "is coarse (its resamples take few values)\n"
            : "";
    // The expected text depends on two limits. With 19 peaks and 141 simulations both notes
    // appear, in this order; with 20 and 142 standard error must be empty once the record notes
    // are taken out.
    EXPECT_EQ(without_record_notes(r.err),
              short_note + (c.inner < 142 ? inner_note(c.inner) : std::string()));
    std::vector<std::string> files = six_names(c.name);
    files.push_back(site);
    // The site file's name was appended last, and ".toml" belongs after ".rpt"; sorting keeps the
    // list in the listing's order. Comparing the whole folder also catches a temporary file left
    // behind.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(entries(dir.path()), files);

    // The echo and the report: the sorted record in ceil(n / 3) rows, its
    // mean and variance.
    char moments[128];
    // The figures of mean and variance are held to their printed digits in the report. The console
    // check further down stops at the label in front of them.
    std::snprintf(moments, sizeof moments, "\n\n Sample mean, var:    %9.3lf %9.3lf",
                  c.mean, c.variance);
    EXPECT_THAT(r.out, HasSubstr("\n Yearly Peak Concentrations\n ---------------------"
                                 "--------------------------" +
                                 peak_rows(c.sorted) + "\n\n Sample mean, var:"));
    EXPECT_THAT(dir.read(c.name + ".rpt"),
                HasSubstr(" -------------------------------------------------" +
                          peak_rows(c.sorted) + moments));

    // The dose-risk file's lines from the nominal pass.
    std::istringstream dose_risk(dir.read(c.name + ".dr"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dose_risk, line);) lines.push_back(line);
    // ASSERT and not EXPECT, because the loop indexes the lines by number and would run past the
    // end of a shorter file.
    ASSERT_EQ(lines.size(), 1001u);
    for (const site_reference::dose& d : c.doses) {
      // d.line counts from 0 at the top of the file.
      const std::string& line = lines[static_cast<std::size_t>(d.line)];
      // The start of the line is compared as text, so its format counts as well as its value.
      EXPECT_EQ(line.substr(0, d.text.size()), d.text) << line;
      // The risk is read from the 13 characters that start at position 14. A change of column
      // widths in the dose-risk file has to be followed here.
      const double risk = std::stod(line.substr(14, 13));
      // The tolerance is relative, so small risks are held as closely as large ones: a risk of
      // 0.001 may differ by 6e-10.
      EXPECT_NEAR(risk, d.risk, 6e-7 * d.risk) << line;
    }

    // The JSON results: the record with its units, years, n and k.
    const auto doc = nlohmann::json::parse(dir.read(c.name + ".json"));
    const auto& record = doc["record"];
    EXPECT_EQ(record["form"], "site file");
    EXPECT_EQ(record["units"], c.units);
    EXPECT_EQ(record["peaks"], c.peaks.size());
    EXPECT_EQ(record["tail_peaks"], c.tail);
    // The record appears twice in the JSON: sorted here, and in the order of the site file below.
    // Both are compared exactly, so the peaks must survive being written and read back without
    // loss.
    EXPECT_EQ(record["items"]["peaks_sorted"].get<std::vector<double>>(), c.sorted);
    EXPECT_EQ(record["site_file"]["peaks_in_order"].get<std::vector<double>>(), c.peaks);
    EXPECT_EQ(record["site_file"]["years"][0], c.first_year);
    EXPECT_EQ(record["site_file"]["text"], site_file_of(c));
    // Relative tolerances again, since sums formed in a different order differ in their last bits.
    // The variance gets ten times the room of the mean.
    EXPECT_NEAR(record["record_mean"].get<double>(), c.mean, 1e-13 * c.mean);
    EXPECT_NEAR(record["record_variance"].get<double>(), c.variance, 1e-12 * c.variance);
    EXPECT_EQ(record["seed"]["from"], "[run] seed");
    // The seed is spelled out in the repeat command although the site file already holds it.
    EXPECT_EQ(record["repeat"], "peakrisk --seed " + std::to_string(c.seed) + " " + site);
    EXPECT_EQ(doc["dose_risk"]["units"], c.units);

    // The first realization's bootstrap, drawn right after the nominal pass.
    std::istringstream csv(dir.read(c.name + ".csv"));
    std::string header, first;
    // Read only to step past the header; the values wanted are in the second line.
    std::getline(csv, header);
    std::getline(csv, first);
    std::vector<double> fields;
    std::istringstream cells(first);
    for (std::string cell; std::getline(cells, cell, ',');)
      fields.push_back(std::stod(cell));
    // Guards the indexing below, which would otherwise read beyond a short row.
    ASSERT_EQ(fields.size(), 12u) << first;
    // Only the mean is given room for rounding. The largest value of a resample is one of the
    // peaks themselves, so it can be compared exactly, and the scale is held exactly too.
    EXPECT_NEAR(fields[3], c.resample_mean, 1e-13 * c.resample_mean);
    EXPECT_EQ(fields[4], c.resample_scale);
    EXPECT_EQ(fields[5], c.resample_max);

    // The HTML report: units with the concentrations, years with the record.
    const std::string html = dir.read(c.name + ".html");
    // The units come from the reference and not from a fixed text, so a report that printed one
    // unit for every record would fail.
    EXPECT_THAT(html, HasSubstr("<td class=\"text\">" + c.units + "</td>"));
    EXPECT_THAT(html, HasSubstr("<th class=\"text\">the tail, " + c.units + "</th>"));
    EXPECT_THAT(html, HasSubstr(" " + c.units + " are drawn again, not capped"));
    EXPECT_THAT(html,
                ::testing::ContainsRegex("with the scale [0-9.]+ " + c.units + " "));
    EXPECT_THAT(html, HasSubstr(std::to_string(c.first_year) + ": "));
    // The last year is the first plus the number of peaks less 1: 20 peaks from 2001 end in 2020.
    // This expects records without gaps between the years.
    EXPECT_THAT(
        html,
        HasSubstr("n = " + std::to_string(c.peaks.size()) + " peaks, the years " +
                  std::to_string(c.first_year) + " to " +
                  std::to_string(c.first_year + static_cast<int>(c.peaks.size()) - 1) +
                  "; the exponential tail replaces the k = " + std::to_string(c.tail) +
                  " largest."));
  }
}

// The outputs of a run that two runs of one seed must agree on: the console
// and every file, with the times, the command line and what names the
// input aside.
struct run_outputs {
  std::string console, dr, pct, rpt, csv, json, html;
};

// Drops the two blocks that differ between a card and a site file by their nature. The ordered
// form keeps the keys in the order of the file, so a changed order still shows, but parsing and
// dumping again hides differences of spacing.
std::string json_without_record(const std::string& text) {
  auto doc = nlohmann::ordered_json::parse(text);
  doc.erase("record");
  doc.erase("session");
  return doc.dump(1);
}

std::string html_without_record(const std::string& html) {
  const std::size_t a = html.find("<section id=\"record\">");
  const std::size_t b = html.find("</section>", a);
  // Without a record section the result is empty. Two empty results would compare equal, so the
  // caller must also check that one of them holds text.
  if (a == std::string::npos || b == std::string::npos) return "";
  // Cuts up to the closing tag and leaves the tag in. That does no harm, as both sides are cut
  // alike. The first closing tag after the start is taken, so a section nested in the record would
  // end the cut early.
  return html.substr(0, a) + html.substr(b);
}

run_outputs outputs_of(const scratch_dir& dir, const run_result& r) {
  // The values fill run_outputs by position and must follow the order of its fields; they are all
  // strings, so a swap would compile. The caller's files must be named case.*, whether by the
  // card, the options or the site file's name.
  return {r.out,
          dir.read("case.dr"),
          dir.read("case.pct"),
          from_seed_line(dir.read("case.rpt")),
          dir.read("case.csv"),
          json_without_record(dir.read("case.json")),
          html_without_record(dir.read("case.html"))};
}

TEST(SiteRun, EveryRecordedCardAsASiteFileGivesTheCardsBytes) {
  const auto cases = golden_cases();
  // An empty list of cases would let the loop pass without testing anything.
  ASSERT_GE(cases.size(), 6u);
  for (const golden_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Separate folders, because the card's run and the site file's run write files of the same
    // names.
    scratch_dir card_dir, site_dir;
    card_dir.write("case.in", case_input(c));
    // With --summary, a card's console ends with the answer, as a site
    // file's does.
    const run_result card =
        run_peakrisk(card_dir,
                     {"--seed", c.seed, "--summary", "--html", "case.html", "--json",
                      "case.json", "--realizations", "case.csv", "case.in", c.batch},
                     "\n\n");
    ASSERT_EQ(card.status, 0) << card.err;

    site_dir.write("case.in", case_input(c));
    const run_result converted = run_peakrisk(site_dir, {"--to-site", "case.in"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The converted file is taken from standard output, so remarks on the conversion would have to
    // be here; none are expected.
    EXPECT_EQ(converted.err, "");
    site_dir.write("case.toml", converted.out);
    // The seed has to be the card's, or the simulated figures would differ for a reason that has
    // nothing to do with the conversion.
    const run_result site = run_peakrisk(site_dir, {"--seed", c.seed, "case.toml"});
    ASSERT_EQ(site.status, 0) << site.err;
    // Both runs must also raise the same notes, as they have the same record and counts.
    EXPECT_EQ(site.err, card.err);

    const run_outputs a = outputs_of(card_dir, card), b = outputs_of(site_dir, site);
    // A card with batch flag 0 has the pauses in its console. A site file takes no batch flag and
    // has none, so those consoles are not compared.
    if (c.batch != "0") {
      // The card's console, but that a site file's echo shows every output
      // it writes, its further outputs too, by the path where it goes.
      std::string echo = a.console;
      // The names go in where the list of output files ends, just before the heading of the
      // simulations, in the order html, json, csv.
      echo.insert(echo.find("\n User-specified Simulations"),
                  "\n      case.html\n      case.json\n      case.csv");
      EXPECT_EQ(b.console, echo);
    }
    // These three are held against the recorded files, the others against the card's run made
    // above. A change that altered both runs alike would still be caught here.
    EXPECT_EQ(b.dr, recorded(c, "dr"));
    EXPECT_EQ(b.pct, recorded(c, "pct"));
    EXPECT_EQ(b.rpt, recorded(c, "rpt"));
    EXPECT_EQ(b.csv, a.csv);
    EXPECT_EQ(b.json, a.json);
    // html_without_record gives an empty text when it finds no record section; this keeps the next
    // comparison from passing on two empty texts.
    EXPECT_FALSE(b.html.empty());
    EXPECT_EQ(b.html, a.html);
  }
}

TEST(SiteRun, ToSiteSaysWhatTheCardSaysOrRefusesTheCard) {
  scratch_dir dir;
  dir.write("riverside.in",
            read_file(std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in"));
  const run_result r = run_peakrisk(dir, {"--to-site", "riverside.in"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("# The set-up of the card riverside.in as a site file"));
  // A card has no item for units, so the converted file carries the key with an empty text.
  EXPECT_THAT(r.out, HasSubstr("\ntitle = \"Sulphur_dioxide_Riverside_1987-2022\"\n"
                               "units = \"\"\n"));
  EXPECT_THAT(r.out,
              HasSubstr("\n[outputs]\ndose_risk = \"riverside.dr\"\n"
                        "percentiles = \"riverside.pct\"\nreport = \"riverside.rpt\"\n"));
  // The site file goes to standard output alone; the folder still holds nothing but the card.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"riverside.in"});

  // Sixteen words: 13 set-up items and three peaks. The first one missing is item 17, which is
  // peak 4.
  dir.write("short.in", "T a b c 501 11 -5 1 2 1 0 1 100 1 2 3\n");
  const run_result bad = run_peakrisk(dir, {"--to-site", "short.in"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  // The plain form of the message, without a word on output files, since a conversion has none to
  // leave unchanged.
  EXPECT_EQ(bad.err, fatal_text("input item 17 (peak 4) is missing or not a number"));
}

// Every kind of bad input: the message with the file, line, column and key,
// status 1, and nothing written.
TEST(SiteRun, BadInputIsRefusedByPlaceAndKeyAndNothingIsWritten) {
  // One edit of small_site and the message it must bring. Places refer to the edited text, so an
  // edit that adds lines moves what comes after it.
  struct bad_case {
    std::string from, to, message;
  };
  // A bad value is placed at its first character: in "intercept = -5.8" that is column 13. A
  // missing key is placed at its table's heading, here 9:1, and a missing table at 1:1. For
  // tail_peaks the upper limit follows from the record, 20 peaks less 2 being 18, so changing the
  // number of peaks in small_site changes those messages too.
  const bad_case cases[] = {
      // TOML syntax
      {"title = \"Test site\"", "title = \"Test site",
       "site.toml:1:19: not a TOML file: Error while parsing string: unescaped control "
       "characters other than TAB (U+0009) are explicitly prohibited"},
      // a unit after a number, outside the string it belongs in
      {"minimum = 1.0", "minimum = 1.0 \u00b5g",
       "site.toml:17:15: not a TOML file: Error while parsing key-value pair: expected a "
       "comment or whitespace, saw '\u00b5'"},
      // unknown keys and tables, with the nearest known one
      {"slope = 2.1", "slop = 2.1",
       "site.toml:12:1: unknown key \"slop\" in [dose_response]; did you mean "
       "\"slope\"?"},
      {"[allowed]", "[alowed]",
       "site.toml:16:2: unknown table [alowed]; did you mean [allowed]?"},
      {"title =", "tilte =",
       "site.toml:1:1: unknown key \"tilte\"; did you mean \"title\"?"},
      {"tail_peaks = 3", "seed = 3",
       "site.toml:7:1: unknown key \"seed\" in [record]; \"seed\" belongs in [run]"},
      // missing keys and tables
      {"slope_se = 0.35\n", "",
       "site.toml:9:1: missing key \"slope_se\" in [dose_response]"},
      {"[run]\nrealizations = 501\nsimulations = 11\nseed = 7\n", "",
       "site.toml:1:1: missing table [run] (with its key \"realizations\")"},
      // values of the wrong type
      {"intercept = -5.8", "intercept = \"-5.8\"",
       "site.toml:10:13: [dose_response] intercept must be a number, not a string "
       "\"-5.8\": write the number without quotes"},
      {"realizations = 501", "realizations = 501.5",
       "site.toml:21:16: [run] realizations must be a whole number, not the "
       "floating-point number 501.5"},
      {"tail_peaks = 3", "tail_peaks = 3.0",
       "site.toml:7:14: [record] tail_peaks must be a whole number, not the "
       "floating-point number 3.0"},
      {"peaks = [12.0, 15.5,", "peaks = [12.0, \"15.5 ppb\",",
       "site.toml:5:16: [record] peaks: peak 2 must be a number, not a string \"15.5 "
       "ppb\": give the number alone, without quotes (the units go in units = \"...\")"},
      // peaks that are not finite or not positive
      {"9.8, 20.1", "9.8, inf",
       "site.toml:5:27: [record] peaks: peak 4 must be a finite number, not an infinity"},
      {"9.8, 20.1", "9.8, nan",
       "site.toml:5:27: [record] peaks: peak 4 must be a finite number, not nan"},
      {"9.8, 20.1", "0.0, 20.1",
       "site.toml:5:22: [record] peaks: peak 3 must be positive, not 0.0"},
      {"9.8, 20.1", "-9.8, 20.1",
       "site.toml:5:22: [record] peaks: peak 3 must be positive, not -9.8"},
      // out of range
      {"intercept_se = 0.6", "intercept_se = -0.6",
       "site.toml:11:16: [dose_response] intercept_se must be 0 or more, not -0.6"},
      {"correlation = -0.85", "correlation = -1.01",
       "site.toml:14:15: [dose_response] correlation must lie between -1 and 1, not "
       "-1.01"},
      {"minimum = 1.0", "minimum = 401.0",
       "site.toml:17:11: [allowed] minimum must not exceed [allowed] maximum"},
      {"realizations = 501", "realizations = 500",
       "site.toml:21:16: [run] realizations must be a whole number from 501 to "
       "2147483647, not 500"},
      {"simulations = 11", "simulations = 10",
       "site.toml:22:15: [run] simulations must be a whole number from 11 to 2147483647, "
       "not 10"},
      {"simulations = 11", "simulations = 2147483648",
       "site.toml:22:15: [run] simulations must be a whole number from 11 to 2147483647, "
       "not 2147483648"},
      {"tail_peaks = 3", "tail_peaks = 19",
       "site.toml:7:14: [record] tail_peaks must lie between 1 and 18 (the record's 20 "
       "peaks less 2), not 19"},
      {"tail_peaks = 3", "tail_peaks = 0",
       "site.toml:7:14: [record] tail_peaks must lie between 1 and 18 (the record's 20 "
       "peaks less 2), not 0"},
      {"tail_peaks = 3", "years = [2001, 2002]",
       "site.toml:7:9: [record] years holds 2 years for the 20 peaks of [record] peaks: "
       "it must hold one year per peak"},
      {"peaks = [12.0, 15.5, 9.8, 20.1, 11.4, 13.3, 17.9, 8.6, 10.2, 14.7,\n"
       "         16.0, 12.8, 9.1, 18.4, 11.9, 13.6, 15.1, 10.7, 22.3, 12.2]",
       "peaks = [1.0, 2.0, 3.0, 4.0, 5.0]",
       "site.toml:5:9: [record] peaks holds 5 peaks; a record holds from 6 to 10000"},
      {"12.2]", "1e308]",
       "site.toml:5:9: [record] peaks is too large to compute with: its mean or variance "
       "overflows"},
      // outputs
      {"report = \"site.rpt\"", "report = \"site.pct\"",
       "site.toml:26:10: [outputs] report \"site.pct\" names the same file as [outputs] "
       "percentiles (by default \"site.pct\")"},
      {"report = \"site.rpt\"", "report = \"site.rpt\"\nhtml = \"./site.rpt\"",
       "site.toml:27:8: [outputs] html \"./site.rpt\" names the same file as [outputs] "
       "report \"site.rpt\""},
      {"report = \"site.rpt\"", "report = \"site.toml\"",
       "site.toml:26:10: [outputs] report \"site.toml\" names the site file"},
      {"report = \"site.rpt\"", "report = \"\"",
       "site.toml:26:10: [outputs] report must not be empty: the run writes the three "
       "files"},
      {"report = \"site.rpt\"", "report = \"site.rpt\"\nfolder = \"site.toml/results\"",
       "site.toml:27:10: [outputs] folder \"site.toml/results\" cannot be created: Not a "
       "directory"},
  };
  for (const bad_case& c : cases) {
    scratch_dir dir;
    dir.write("site.toml", replaced(small_site, c.from, c.to));
    const run_result r = run_peakrisk(dir, {"site.toml"});
    EXPECT_EQ(r.status, 1) << c.message;
    // The mode line comes out even for a file that cannot be parsed, so a refusal does not leave
    // standard output empty.
    EXPECT_THAT(r.out, StartsWith(mode_line)) << c.message;
    // The form that also says the output files are unchanged, since this run was meant to write
    // some.
    EXPECT_EQ(r.err, unchanged_text(c.message));
    // Holds the refused run to leaving no output, no temporary file and no folder behind, also in
    // the cases where the outputs themselves are at fault.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"site.toml"}) << c.message;
  }
}

TEST(SiteRun, ByteOrderMarkIsSkippedInBothForms) {
  scratch_dir plain, marked;
  plain.write("site.toml", small_site);
  marked.write("site.toml", std::string("\xEF\xBB\xBF") + small_site);
  // No --seed is needed for these two runs to agree, because small_site fixes the seed at 7.
  const run_result a = run_peakrisk(plain, {"site.toml"});
  const run_result b = run_peakrisk(marked, {"site.toml"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, a.out);
  EXPECT_EQ(marked.read("site.pct"), plain.read("site.pct"));

  const std::string card =
      read_file(std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in");
  plain.write("card.in", card);
  marked.write("card.in", "\xEF\xBB\xBF" + card);
  // A card has no item for a seed, so the option gives both runs the same one; otherwise their
  // results could not be compared byte for byte.
  const run_result c = run_peakrisk(plain, {"--seed", "3", "card.in", "1"});
  const run_result d = run_peakrisk(marked, {"--seed", "3", "card.in", "1"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out, c.out);
  EXPECT_EQ(marked.read("riverside.pct"), plain.read("riverside.pct"));
}

TEST(SiteRun, CheckEchoesTheSetUpAndSimulatesNothing) {
  scratch_dir dir;
  dir.write("site.toml", small_site);
  // The check goes first, while the folder holds just the site file, so the listing after it shows
  // what the check alone has written.
  const run_result check = run_peakrisk(dir, {"--check", "site.toml"});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"site.toml"});
  const run_result run = run_peakrisk(dir, {"site.toml"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The run's echo after a heading of its own, then what the run will need
  // and find.
  const std::string echo = run.out.substr(0, run.out.find("Maximum allowed"));
  // The mode line is cut off by its length and the check's own heading put in its place; from
  // there on both echoes must agree byte for byte.
  EXPECT_THAT(check.out,
              StartsWith("\n Check of the set-up: nothing is simulated or written\n" +
                         echo.substr(std::string(mode_line).size())));
  EXPECT_THAT(check.out, HasSubstr("\n Memory needed       about "));
  EXPECT_THAT(check.out,
              HasSubstr("\n Units               ppb\n Targets             none\n"
                        " Realizations        501\n Seed                7 "
                        "([run] seed)\n"));
  EXPECT_THAT(check.out,
              ::testing::EndsWith("\n Check of site.toml: the set-up can run; nothing "
                                  "was simulated\n\n"));

  // 1000 lies above the maximum of 400, so the refusal follows from the two limits alone.
  dir.write("bad.toml", replaced(small_site, "minimum = 1.0", "minimum = 1000.0"));
  const run_result bad = run_peakrisk(dir, {"--check", "bad.toml"});
  EXPECT_EQ(bad.status, 1);
  // Nothing was to be written: the refusal says nothing of the files.
  EXPECT_EQ(bad.err, fatal_text("bad.toml:17:11: [allowed] minimum must not exceed "
                                "[allowed] maximum"));
  // An interval that the record cannot reach is found by the check too.
  dir.write("far.toml", replaced(small_site, "minimum = 1.0", "minimum = 399.0"));
  const run_result far = run_peakrisk(dir, {"--check", "far.toml"});
  EXPECT_EQ(far.status, 1);
  EXPECT_THAT(far.err, HasSubstr("far.toml:17:11: the allowed concentrations 399 to 400 "
                                 "cannot be reached: the peak record gives"));
}

TEST(SiteRun, OutputsGoToTheFolderOfTheSiteFileOrTheirOwnOrOutputDir) {
  scratch_dir dir;
  mkdir(dir.file("sites").c_str(), 0755);
  dir.write("sites/a.toml", small_site);
  // The key is put directly under the heading, so it belongs to [outputs] whatever else the table
  // holds.
  dir.write("sites/b.toml",
            replaced(small_site, "[outputs]", "[outputs]\nfolder = \"out/b\""));
  // Both files name their report site.rpt. They do not collide because b.toml sends its outputs to
  // a folder of its own.
  for (const char* site : {"sites/a.toml", "sites/b.toml"}) {
    const run_result r = run_peakrisk(dir, {site});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // a.toml into its own folder; b.toml into its folder's out/b, created.
  EXPECT_EQ(entries(dir.file("sites")),
            (std::vector<std::string>{"a.csv", "a.dr", "a.html", "a.json", "a.pct",
                                      "a.toml", "b.toml", "out", "site.rpt"}));
  EXPECT_EQ(entries(dir.file("sites/out/b")),
            (std::vector<std::string>{"b.csv", "b.dr", "b.html", "b.json", "b.pct",
                                      "site.rpt"}));
  // --output-dir for both forms, created when missing; the option's names too.
  const run_result s =
      run_peakrisk(dir, {"--output-dir", "all/site", "--json", "x.json", "sites/b.toml"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(entries(dir.file("all/site")),
            (std::vector<std::string>{"b.csv", "b.dr", "b.html", "b.pct", "site.rpt",
                                      "x.json"}));
  // Same set-up and seed 7, so the place of the outputs must not alter a byte of the results.
  EXPECT_EQ(dir.read("all/site/b.pct"), dir.read("sites/out/b/b.pct"));
  // The command that repeats a run writes where it wrote.
  const auto repeat = [&](const std::string& json) {
    return nlohmann::json::parse(dir.read(json))["record"]["repeat"].get<std::string>();
  };
  // The folder and the JSON name must be part of the command, or repeating it would write to the
  // folder in the site file.
  EXPECT_THAT(repeat("all/site/x.json"),
              ::testing::MatchesRegex(
                  "peakrisk --seed [0-9]+ --output-dir all/site --json x.json "
                  "sites/b.toml"));
  dir.write("card.in",
            read_file(std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in"));
  const run_result c = run_peakrisk(dir, {"--seed", "9", "--output-dir", "all/card",
                                          "--html", "c.html", "card.in", "1"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(entries(dir.file("all/card")),
            (std::vector<std::string>{"c.html", "riverside.dr", "riverside.pct",
                                      "riverside.rpt"}));
  // The card's outputs must have moved to the folder, not been written in both places.
  EXPECT_FALSE(dir.exists("riverside.dr"));
  EXPECT_THAT(
      dir.read("all/card/c.html"),
      HasSubstr("peakrisk --seed 9 --output-dir all/card --html c.html card.in 1"));
  // A folder that cannot be made ends the run before anything is written.
  dir.write("file", "");
  const run_result f = run_peakrisk(dir, {"--output-dir", "file/x", "sites/a.toml"});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err,
            unchanged_text("--output-dir file/x cannot be created: Not a directory"));
}

TEST(SiteRun, NamesWithSpacesAndNonAsciiCharacters) {
  scratch_dir dir;
  const std::string site = "Rivière d’été 2024.toml";
  // The inner call changes the title; the outer one adds a folder and a new report name. Names
  // with spaces and accents are thus tried as site file, folder, output and title.
  dir.write(site, replaced(replaced(small_site, "title = \"Test site\"",
                                    "title = \"Dioxyde de soufre, rivière d’été\""),
                           "report = \"site.rpt\"",
                           "folder = \"résultats été\"\nreport = \"rapport été.rpt\""));
  const run_result r = run_peakrisk(dir, {site});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\n Dioxyde de soufre, rivière d’été\n"));
  EXPECT_THAT(r.out, HasSubstr("\n      résultats été/rapport été.rpt\n"));
  const std::string folder = dir.file("résultats été");
  // Sorted by bytes: the capital R comes before the small r of the report's name.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{
                                 "Rivière d’été 2024.csv", "Rivière d’été 2024.dr",
                                 "Rivière d’été 2024.html", "Rivière d’été 2024.json",
                                 "Rivière d’été 2024.pct", "rapport été.rpt"}));
  const auto doc = nlohmann::json::parse(read_file(folder + "/Rivière d’été 2024.json"));
  EXPECT_EQ(doc["record"]["title"], "Dioxyde de soufre, rivière d’été");
  // The JSON keeps the report's name as the site file gives it, without the folder, whereas the
  // echo above shows the path with the folder.
  EXPECT_EQ(doc["record"]["items"]["report_file"], "rapport été.rpt");
  // The name is quoted, since a shell would split it at its spaces and the command could not be
  // pasted back.
  EXPECT_EQ(doc["record"]["repeat"], "peakrisk --seed 7 'Rivière d’été 2024.toml'");
}

TEST(SiteRun, SeveralSiteFilesRunOneAfterAnotherWithALineEach) {
  scratch_dir dir;
  // a.toml and c.toml lie in one folder, so their reports need different names or the second run
  // would replace the first one's. The other outputs differ already by the files' names.
  dir.write("a.toml",
            replaced(small_site, "report = \"site.rpt\"", "report = \"a.rpt\""));
  // The faulty file stands in the middle, so that c.toml shows whether the runs go on after a
  // failure.
  dir.write("b.toml", replaced(small_site, "slope = 2.1", "slop = 2.1"));
  dir.write("c.toml",
            replaced(small_site, "report = \"site.rpt\"", "report = \"c.rpt\""));
  const run_result r = run_peakrisk(dir, {"a.toml", "b.toml", "c.toml"});
  // One failed file is enough for status 1, though the last file succeeded.
  EXPECT_EQ(r.status, 1);
  const auto doc = nlohmann::json::parse(dir.read("a.json"));
  const auto& p95 = doc["summary"][4];
  // The row is taken by position, so its name is checked before its text is used.
  ASSERT_EQ(p95["statistic"], "95th percentile");
  const std::string done = "a.toml: done: " + p95["text"].get<std::string>() + "\n";
  // With several files the console holds one line for each and no echo. The text from a.json
  // serves for c.toml too, because both have the same set-up and seed.
  EXPECT_EQ(r.out, done +
                       "b.toml: failed, status 1 (the message is on standard error)\n"
                       "c.toml: done: " +
                       p95["text"].get<std::string>() + "\n");
  // The messages keep the order of the files: a.toml's note, b.toml's refusal, c.toml's note.
  EXPECT_EQ(r.err,
            inner_note(11) +
                unchanged_text("b.toml:12:1: unknown key \"slop\" in [dose_response]; "
                               "did you mean \"slope\"?") +
                inner_note(11));
  EXPECT_TRUE(dir.exists("a.pct") && dir.exists("c.pct") && !dir.exists("b.pct"));
  EXPECT_EQ(dir.read("a.pct"), dir.read("c.pct"));

  // The same two files without the faulty one give status 0, so the 1 above came from b.toml.
  const run_result good = run_peakrisk(dir, {"a.toml", "c.toml"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.err, inner_note(11) + inner_note(11));
}

TEST(SiteRun, AStopEndsTheSiteFileInProgressAndTheRest) {
  scratch_dir dir;
  // 2000 realizations of 200000 simulations are 400 million draws, enough for the run to be still
  // at work when the signal arrives.
  const std::string long_site =
      replaced(replaced(small_site, "realizations = 501", "realizations = 2000"),
               "simulations = 11", "simulations = 200000");
  dir.write("a.toml", replaced(long_site, "report = \"site.rpt\"", "report = \"a.rpt\""));
  dir.write("b.toml", replaced(long_site, "report = \"site.rpt\"", "report = \"b.rpt\""));
  // Started without waiting for its end, so that the test can watch the folder and send the signal
  // meanwhile.
  const int pid = start_peakrisk(dir, {"a.toml", "b.toml"});
  // A temporary file shows that the run has got as far as its outputs. A signal sent earlier would
  // not test that they are removed.
  auto has_temporaries = [&] {
    for (const auto& name : entries(dir.path()))
      if (name.find(".peakrisk-") != std::string::npos) return true;
    return false;
  };
  // Looks every 5 ms, at most 2000 times, so it gives up after about 10 seconds and does not hang.
  for (int i = 0; i < 2000 && !has_temporaries(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(has_temporaries());
  kill(pid, SIGTERM);
  const int status = wait_for_exit(pid);
  // The process must die of the signal itself and not exit with a status of its own, so that a
  // calling shell or script can see that it was stopped.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // b.toml gets no line: the stop ends the whole command, not just the file in progress.
  EXPECT_EQ(dir.read(".stdout"), "a.toml: stopped by SIGTERM\n");
  EXPECT_THAT(dir.read(".stderr"),
              HasSubstr("\npeakrisk: stopped by SIGTERM; no output file was changed\n"));
  // Uses dir_entries, which also lists the harness's files, so the whole folder is held: both
  // temporaries and finished outputs must be gone.
  EXPECT_EQ(dir_entries(dir.path()),
            (std::vector<std::string>{".stderr", ".stdout", "a.toml", "b.toml"}));
}

TEST(SiteRun, CommandLineOfTheSiteForms) {
  scratch_dir dir;
  dir.write("site.toml", small_site);
  // in.txt does not exist in this folder, yet the messages speak of the arguments. The command
  // line is therefore judged before a file is opened.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"site.toml", "1"},
       "site.toml is a site file (its name ends in .toml), which takes no batch flag: "
       "peakrisk [options] SITE.toml"},
      {{"--check", "in.txt", "1"}, "--check takes site files (NAME.toml)"},
      {{"--to-site", "in.txt", "site.toml"},
       "Command Line Failure\nusage: peakrisk [options] INPUT BATCH\npeakrisk --help for "
       "more\n--to-site takes no further arguments: \"site.toml\" follows it"},
      {{"--output-dir", "", "site.toml"}, "the value of --output-dir is empty"},
  };
  for (const auto& c : cases) {
    const run_result r = run_peakrisk(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    // The form without a word on output files, as these runs end before outputs come into
    // question.
    EXPECT_EQ(r.err, fatal_text(c.message));
  }
  // The folder is shared by the cases, so one listing at the end covers them together.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"site.toml"});
}

}  // namespace

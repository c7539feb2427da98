/*
 * Reads a TOML site file into a site_file, and writes a card's set-up out as such a text.
 * read_site parses the text, checks its keys against a schema and then runs one reader per group
 * of tables, stopping at the first failure. The readers share a `reader`, which holds the file's
 * name and the site_file being filled and notes the place of each key it finds, so that messages
 * can point at it. A value passes two steps: its TOML type is checked here, its range by the rules
 * of input/rules.hpp. Within the record the peaks come first, since years and tail are checked
 * against their number.
 */
#include "peakrisk/input/site.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "peakrisk/input/card.hpp"
#include "peakrisk/input/rules.hpp"
#include "peakrisk/numeric/number_text.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// The tables and their keys; [outputs] adds the caller's output keys.
struct table_keys {
  std::string table;  // "" for the keys at the top
  std::vector<std::string> keys;
};

// check_keys refuses whatever is not listed here, so a reader for a new key has no effect until
// the key has its entry in this schema. The caller's output keys join "folder" in [outputs].
std::vector<table_keys> site_schema(const std::vector<std::string>& output_keys) {
  std::vector<std::string> outputs = {"folder"};
  outputs.insert(outputs.end(), output_keys.begin(), output_keys.end());
  return {{"", {"title", "units"}},
          {"record", {"peaks", "years", "tail_peaks", "family"}},
          {"dose_response",
           {"intercept", "intercept_se", "slope", "slope_se", "correlation"}},
          {"allowed", {"minimum", "maximum"}},
          {"run",
           {"realizations", "simulations", "seed", "targets", "precision",
            "max_realizations"}},
          {"decision", {"statistic"}},
          {"scenario", {"scale"}},
          {"outputs", outputs}};
}

// The form under which places are noted in site_file::at: "record.peaks" for a key in a table,
// plain "title" for one at the top. site_place and site_key_label take the same form.
std::string key_path(const std::string& table, const std::string& key) {
  return table.empty() ? key : table + "." + key;
}

// Ends in a colon and a space, so a message is appended directly.
std::string position_text(const std::string& file, std::uint32_t line,
                          std::uint32_t column) {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string place_of(const std::string& file, const toml::source_region& r) {
  return position_text(file, r.begin.line, r.begin.column);
}

// Optimal string alignment distance: edits, with a swap of neighbours as one.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
  // row and column stand for the empty prefix, and the answer ends up in the last cell.
  std::vector<std::vector<std::size_t>> d(a.size() + 1,
                                          std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours that changed places count as one edit on top of the distance before them.
      // "slpoe" against "slope" thus gives d[2][2] + 1 = 1, where substitutions alone would give
      // 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The candidate nearest the word, when it is near enough to be what was
// meant; empty otherwise.
std::string nearest(const std::string& word, const std::vector<std::string>& candidates) {
  // Keys longer than any known one are no typing slip; nor is the distance
  // worth computing over them.
  if (word.size() > 64) return {};
  std::string best;
  std::size_t best_distance = std::numeric_limits<std::size_t>::max();
  for (const std::string& c : candidates) {
    const std::size_t d = edit_distance(word, c);
    // The allowance grows with the candidate: one edit for "slope" (5 / 3 = 1), four for
    // "realizations" (12 / 3). The strict comparison keeps the earlier candidate on a tie.
    if (d < best_distance && d <= std::max<std::size_t>(1, c.size() / 3)) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

// A table's name as quoted() shows a key, without the quotes.
std::string unquoted(const std::string& q) {
  // Cuts one character at each end, so q must hold both its quotes; on an empty string substr
  // would throw.
  return q.substr(1, q.size() - 2);
}

// The article is part of the text, so that it fits straight after "must be ..., not".
const char* type_text(const toml::node& v) {
  switch (v.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "a whole number";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    default:
      return "nothing";
  }
}

bool has_control_character(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    // Without the cast, the bytes of a UTF-8 sequence would be negative where char is signed and
    // would count as control characters.
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7f;
  });
}

// What the reader needs throughout: the file's name, the schema and what it
// fills.
struct reader {
  // Both references point at what read_site holds for the length of its call; a reader must not
  // outlive it.
  const std::string& file;
  const std::vector<table_keys>& schema;
  // A pointer, so that the const methods can still note places and the step functions can fill the
  // result through a const reader.
  site_file* s;

  std::string place(const toml::node& v) const { return place_of(file, v.source()); }

  // Where a table's missing key is reported: its header, or the file's start
  // for a table that is not there.
  std::string place_of_table(const toml::table* t) const {
    if (t == nullptr || t->source().begin.line == 0) return position_text(file, 1, 1);
    return place(*t);
  }

  // The key's value, null when the table or the key is missing; its place
  // is noted.
  const toml::node* find(const toml::table* t, const std::string& table,
                         const std::string& key) const {
    // A null table is accepted, so callers hand over what table_of returns without testing it, and
    // an absent table reads like a table with none of its keys.
    if (t == nullptr) return nullptr;
    const toml::node* v = t->get(key);
    // The place is noted before the value is checked, so messages made later, such as the overflow
    // of the record, can still name it.
    if (v != nullptr)
      s->at[key_path(table, key)] = {v->source().begin.line, v->source().begin.column};
    return v;
  }

  failure missing(const toml::table* t, const std::string& table,
                  const std::string& key) const {
    // A null table here means that it is absent: check_keys has already refused a table name given
    // some other type. The message then names the table to add as well as the key.
    if (t == nullptr && !table.empty())
      return failure{position_text(file, 1, 1) + "missing table [" + table +
                     "] (with its key \"" + key + "\")"};
    return failure{place_of_table(t) + "missing key \"" + key + "\"" +
                   (table.empty() ? std::string() : " in [" + table + "]")};
  }

  // A rule's failure at the value, its place first.
  step_result at(const toml::node& v, step_result f) const {
    // For failures of the rules, which know no place. The take_ functions put the place in
    // themselves, so wrapping their failures here would give it twice.
    if (f) f->message = place(v) + f->message;
    return f;
  }
};

// Where an unknown key belongs, or what it is near: the text after the
// refusal's first clause.
std::string unknown_hint(const std::string& key, const std::string& table,
                         const std::vector<table_keys>& schema) {
  // An exact match in another table comes before any guess at a typing slip: "slope" under [run]
  // is told that it belongs in [dose_response].
  for (const table_keys& t : schema)
    if (t.table != table && std::find(t.keys.begin(), t.keys.end(), key) != t.keys.end())
      return "; \"" + key + "\" belongs " +
             (t.table.empty() ? std::string("at the top of the file, before any table")
                              : "in [" + t.table + "]");
  // The keys of the table; at the top, the tables too.
  std::vector<std::string> names;
  for (const table_keys& t : schema) {
    if (t.table == table) names.insert(names.end(), t.keys.begin(), t.keys.end());
    if (table.empty() && !t.table.empty()) names.push_back(t.table);
  }
  const std::string near = nearest(key, names);
  if (near.empty()) return {};
  // A table is suggested in brackets, a key in quotes. At the top, "recrod" is one swap from
  // "record" and gives "did you mean [record]?".
  const bool is_table =
      table.empty() && std::any_of(schema.begin(), schema.end(),
                                   [&](const table_keys& t) { return t.table == near; });
  return is_table ? "; did you mean [" + near + "]?" : "; did you mean \"" + near + "\"?";
}

// The first unknown key or table in the order of the file.
step_result check_keys(const toml::table& doc, const reader& r) {
  // The position is kept beside the message because the earliest one is picked only after the
  // whole document has been walked.
  struct unknown {
    toml::source_position at;
    std::string text;
  };
  std::vector<unknown> found;
  auto known_in = [&](const std::string& table, const std::string& key) {
    for (const table_keys& t : r.schema)
      if (t.table == table)
        return std::find(t.keys.begin(), t.keys.end(), key) != t.keys.end();
    return false;
  };
  // The schema's entry for the top of the file has an empty name; without the first test a key
  // written as "" would pass for a table.
  auto is_table = [&](const std::string& key) {
    return std::any_of(r.schema.begin(), r.schema.end(), [&](const table_keys& t) {
      return !t.table.empty() && t.table == key;
    });
  };
  for (auto&& [k, v] : doc) {
    const std::string key(k.str());
    // Only the name is settled here. A known key with a value of the wrong type, such as title =
    // 3, is refused later by the function that reads it.
    if (known_in("", key)) continue;
    if (is_table(key)) {
      const toml::table* t = v.as_table();
      if (t == nullptr) {
        found.push_back({k.source().begin, r.place(v) + "[" + key +
                                               "] must be a table, not " + type_text(v)});
        continue;
      }
      // One level down is enough: the schema has no tables within tables, and a table given as the
      // value of a known key fails that key's type check.
      for (auto&& [tk, tv] : *t) {
        const std::string inner(tk.str());
        if (known_in(key, inner)) continue;
        found.push_back({tk.source().begin, place_of(r.file, tk.source()) +
                                                "unknown key " + peakrisk::quoted(inner) +
                                                " in [" + key + "]" +
                                                unknown_hint(inner, key, r.schema)});
      }
      continue;
    }
    found.push_back(
        {k.source().begin,
         place_of(r.file, k.source()) +
             (v.is_table() ? "unknown table [" + unquoted(peakrisk::quoted(key)) + "]"
                           : "unknown key " + peakrisk::quoted(key)) +
             unknown_hint(key, "", r.schema)});
  }
  if (found.empty()) return std::nullopt;
  // toml++ walks a table in the sorted order of its keys, not as they were written, so the first
  // entry found need not be the first in the file.
  return failure{std::min_element(found.begin(), found.end(),
                                  [](const unknown& a, const unknown& b) {
                                    return a.at.line != b.at.line
                                               ? a.at.line < b.at.line
                                               : a.at.column < b.at.column;
                                  })
                     ->text};
}

// The shortest text that reads back as x, as a TOML float ("5.0", "-0.0").
std::string toml_float(double x) {
  // Without a point or an exponent TOML would read the text as an integer, so 5 becomes "5.0",
  // while a text that has either is left alone.
  std::string t = shortest_text(x);
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  return t;
}

// How a refusal shows a value: a whole number as it is, a float as TOML
// writes it.
std::string shown(const toml::node& v) {
  // Any other type gives an empty text, and the rule's message then leaves out its \", not ...\"
  // part.
  if (const auto* i = v.as_integer()) return std::to_string(i->get());
  if (const auto* f = v.as_floating_point()) return toml_float(f->get());
  return {};
}

// A number: a TOML float, or an integer (converted as the card's reading
// converts its digits, to the nearest double). A string that begins with a
// number is most often a number with its unit: the refusal says where the
// unit goes.
step_result take_number(const reader& r, const toml::node& v, const std::string& label,
                        double* value) {
  // TOML keeps 5 and 5.0 apart as types. A measured value may be written either way, so both are
  // taken.
  if (const auto* i = v.as_integer()) {
    *value = static_cast<double>(i->get());
    return std::nullopt;
  }
  const auto* f = v.as_floating_point();
  if (f == nullptr) {
    std::string refusal = r.place(v) + label + " must be a number, not " + type_text(v);
    if (const auto* t = v.as_string()) {
      refusal += " " + peakrisk::quoted(t->get());
      // The card's conversion, as the C locale reads a number.
      const std::string& text = t->get();
      // strtod's end pointer tells how much of the string is a number. "0.12" is read whole, so
      // only the quotes are wrong; "0.12 ppm" is read for 4 of its 8 characters, so a unit
      // follows; "high" gives 0 and no advice.
      char* end = nullptr;
      std::strtod(text.c_str(), &end);
      const std::size_t read = static_cast<std::size_t>(end - text.c_str());
      if (read > 0 && read == text.size())
        refusal += ": write the number without quotes";
      else if (read > 0)
        refusal +=
            ": give the number alone, without quotes (the units go in units = \"...\")";
    }
    return failure{refusal};
  }
  // TOML has literals for nan and inf. The intercept, the slope and the allowed interval have no
  // range rule of their own, so this is where such values stop.
  if (!std::isfinite(f->get()))
    return failure{r.place(v) + label + " must be a finite number, not " +
                   (std::isnan(f->get()) ? "nan" : "an infinity")};
  *value = f->get();
  return std::nullopt;
}

step_result take_whole(const reader& r, const toml::node& v, const std::string& label,
                       std::int64_t* value) {
  // A float is refused even when it has no fraction, as 1000.0, so nothing is rounded or cut off
  // unseen.
  const auto* i = v.as_integer();
  if (i == nullptr) {
    if (const auto* f = v.as_floating_point())
      return failure{r.place(v) + label +
                     " must be a whole number, not the floating-point number " +
                     toml_float(f->get())};
    return failure{r.place(v) + label + " must be a whole number, not " + type_text(v)};
  }
  *value = i->get();
  return std::nullopt;
}

// A count by its rule, which bounds it to the 32-bit range.
step_result take_count(const reader& r, const toml::node& v, const std::string& label,
                       rule kind, std::int32_t* value) {
  std::int64_t w = 0;
  // The number stays in 64 bits until its rule has bounded it. Narrowed first, 4294967797 would
  // become 501 on the usual platforms and pass as a good count.
  if (step_result f = take_whole(r, v, label, &w)) return f;
  if (step_result f = r.at(v, check_whole(kind, w, label, shown(v)))) return f;
  *value = static_cast<std::int32_t>(w);
  return std::nullopt;
}

step_result take_text(const reader& r, const toml::node& v, const std::string& label,
                      std::string* value) {
  const auto* t = v.as_string();
  if (t == nullptr)
    return failure{r.place(v) + label + " must be a string, not " + type_text(v)};
  // The test sees the string after TOML has resolved its escapes, so a line break or tab written
  // as \n or \t is refused like a raw one.
  if (has_control_character(t->get()))
    return failure{r.place(v) + label +
                   " holds a control character, which it may not hold"};
  *value = t->get();
  return std::nullopt;
}

// Null both for an absent name and for one that is not a table; the second cannot occur once
// check_keys has passed.
const toml::table* table_of(const toml::table& doc, const std::string& name) {
  const toml::node* v = doc.get(name);
  return v != nullptr ? v->as_table() : nullptr;
}

// Both keys are optional. Without a title, setup.title keeps the file's stem that read_site put
// there.
step_result read_texts(const toml::table& doc, const reader& r) {
  site_file* s = r.s;
  for (const char* key : {"title", "units"}) {
    const toml::node* v = r.find(&doc, "", key);
    std::string* into = std::string(key) == "title" ? &s->setup.title : &s->units;
    if (v != nullptr)
      if (step_result f = take_text(r, *v, key, into)) return f;
  }
  return std::nullopt;
}

step_result read_peaks(const reader& r, const toml::table* t) {
  site_file* s = r.s;
  const toml::node* v = r.find(t, "record", "peaks");
  // The peaks are the one key of [record] that must be given; the readers of the others leave a
  // default or an empty list.
  if (v == nullptr) return r.missing(t, "record", "peaks");
  const toml::array* a = v->as_array();
  const std::string label = "[record] peaks";
  if (a == nullptr)
    return failure{r.place(*v) + label + " must be an array of numbers, not " +
                   type_text(*v)};
  // The length is checked before the elements, so an overlong array is refused without going
  // through its values.
  if (step_result f = r.at(*v, check_record_length(a->size(), label))) return f;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const toml::node& e = *a->get(i);
    // Messages count peaks from 1, the index from 0.
    const std::string which = label + ": peak " + std::to_string(i + 1);
    double peak = 0.0;
    if (step_result f = take_number(r, e, which, &peak)) return f;
    if (step_result f = r.at(e, check_number(rule::peak, peak, which, toml_float(peak))))
      return f;
    // The peaks keep the file's order here, which is what pairs them with the years, index by
    // index.
    s->peaks.push_back(peak);
  }
  return std::nullopt;
}

// [record] years: one whole number per peak, each year once.
step_result read_years(const reader& r, const toml::node& v) {
  site_file* s = r.s;
  const toml::array* a = v.as_array();
  if (a == nullptr)
    return failure{r.place(v) + "[record] years must be an array of whole numbers, not " +
                   type_text(v)};
  // Compares with the peaks already stored, so read_peaks must have run before.
  if (a->size() != s->peaks.size())
    return failure{r.place(v) + "[record] years holds " + std::to_string(a->size()) +
                   (a->size() == 1 ? " year" : " years") + " for the " +
                   std::to_string(s->peaks.size()) +
                   " peaks of [record] peaks: it must hold one year per peak"};
  // The years may stand in any order; the map finds a repeat wherever it is, and its index leads
  // back to the first place.
  std::map<std::int64_t, std::size_t> seen;  // year, its index
  for (std::size_t i = 0; i < a->size(); ++i) {
    const toml::node& e = *a->get(i);
    const std::string which = "[record] years: year " + std::to_string(i + 1);
    std::int64_t year = 0;
    if (step_result f = take_whole(r, e, which, &year)) return f;
    if (year < std::numeric_limits<std::int32_t>::min() ||
        year > std::numeric_limits<std::int32_t>::max())
      return failure{r.place(e) + which + " is outside the 32-bit range"};
    // emplace leaves an existing entry as it is, so on a repeat at->second is still the first
    // index. For 1990, 1991, 1990 the third year is refused and the message points to year 1.
    const auto [at, fresh] = seen.emplace(year, i);
    if (!fresh) {
      const toml::source_position first = a->get(at->second)->source().begin;
      return failure{r.place(e) + which + ", " + std::to_string(year) +
                     ", is given twice: year " + std::to_string(at->second + 1) +
                     " (line " + std::to_string(first.line) + ", column " +
                     std::to_string(first.column) + ") is " + std::to_string(year) +
                     " too; a record holds one peak per year"};
    }
    // The cast keeps the value, as the range was checked above.
    s->years.push_back(static_cast<std::int32_t>(year));
  }
  return std::nullopt;
}

step_result read_record(const reader& r, const toml::table& doc) {
  site_file* s = r.s;
  const toml::table* t = table_of(doc, "record");
  if (step_result f = read_peaks(r, t)) return f;
  // Fits 32 bits, since read_peaks has bounded the length by max_site_peaks.
  const auto n = static_cast<std::int32_t>(s->peaks.size());
  if (const toml::node* v = r.find(t, "record", "years"))
    if (step_result f = read_years(r, *v)) return f;
  std::int32_t tail = default_tail;
  if (const toml::node* v = r.find(t, "record", "tail_peaks")) {
    std::int64_t k = 0;
    const std::string label = "[record] tail_peaks";
    if (step_result f = take_whole(r, *v, label, &k)) return f;
    // The bound depends on this record's own length, so the tail can only be judged after the
    // peaks.
    if (step_result f = r.at(*v, check_tail(k, n, label, shown(*v)))) return f;
    tail = static_cast<std::int32_t>(k);
  }
  if (const toml::node* v = r.find(t, "record", "family")) {
    const std::string label = "[record] family";
    std::string name;
    if (step_result f = take_text(r, *v, label, &name)) return f;
    const outcome<family> named = check_family(name, label, peakrisk::quoted(name));
    if (!named) return failure{r.place(*v) + named.error().message};
    s->setup.model = *named;
    // Tells a family named in the file from one left at the default, which setup.model alone
    // cannot show.
    s->family_given = true;
  }
  // Built only now because it needs both the peaks and the tail, whichever way the tail was set.
  s->setup.record = make_record(s->peaks, tail);
  // Peaks that are finite one by one can still overflow together: with values that differ by about
  // 1e200, a squared deviation is near 1e400, beyond a double.
  if (!std::isfinite(s->setup.record.mean) || !std::isfinite(s->setup.record.variance))
    return failure{
        site_place(r.file, *s, "record.peaks") +
        "[record] peaks is too large to compute with: its mean or variance overflows"};
  // A note and not a refusal: records of 6 to 19 peaks run, with this said about them.
  if (n < coarse_site_peaks)
    s->note = site_place(r.file, *s, "record.peaks") + "[record] peaks holds " +
              std::to_string(n) + " peaks: with fewer than " +
              std::to_string(coarse_site_peaks) +
              " the bootstrap of the record is coarse (its resamples take few values)";
  return std::nullopt;
}

step_result read_dose_response(const reader& r, const toml::table& doc) {
  run_setup& s = r.s->setup;
  const toml::table* t = table_of(doc, "dose_response");
  // The five keys differ only in where they go and whether they are standard errors, so one loop
  // gives them the same checks and messages.
  struct item {
    const char* key;
    double* value;
    bool error;  // a standard error, not negative
  };
  const item items[] = {{"intercept", &s.intercept, false},
                        {"intercept_se", &s.intercept_se, true},
                        {"slope", &s.slope, false},
                        {"slope_se", &s.slope_se, true},
                        {"correlation", &s.rho, false}};
  for (const item& i : items) {
    const toml::node* v = r.find(t, "dose_response", i.key);
    // Each of the five is required; there is no default for a coefficient.
    if (v == nullptr) return r.missing(t, "dose_response", i.key);
    const std::string label = std::string("[dose_response] ") + i.key;
    if (step_result f = take_number(r, *v, label, i.value)) return f;
    if (i.error)
      if (step_result f =
              r.at(*v, check_number(rule::standard_error, *i.value, label, shown(*v))))
        return f;
  }
  // Not null here: the loop has returned already if the key was absent, and it has stored the
  // value in s.rho.
  const toml::node* rho = r.find(t, "dose_response", "correlation");
  return r.at(*rho, check_number(rule::correlation, s.rho, "[dose_response] correlation",
                                 shown(*rho)));
}

step_result read_allowed(const reader& r, const toml::table& doc) {
  run_setup& s = r.s->setup;
  const toml::table* t = table_of(doc, "allowed");
  for (const char* key : {"minimum", "maximum"}) {
    const toml::node* v = r.find(t, "allowed", key);
    if (v == nullptr) return r.missing(t, "allowed", key);
    double* into = std::string(key) == "minimum" ? &s.min_conc : &s.max_conc;
    if (step_result f = take_number(r, *v, std::string("[allowed] ") + key, into))
      return f;
  }
  // The interval can be judged only once both ends are stored. The failure points at the minimum,
  // which the loop has shown to be there.
  return r.at(
      *r.find(t, "allowed", "minimum"),
      check_interval(s.min_conc, s.max_conc, "[allowed] minimum", "[allowed] maximum"));
}

// [run] targets: risks between 0 and 1, at most max_targets of them.
step_result read_targets(const reader& r, const toml::node& v) {
  const std::string label = "[run] targets";
  const toml::array* a = v.as_array();
  if (a == nullptr)
    return failure{r.place(v) + label + " must be an array of risks, not " +
                   type_text(v)};
  // An empty array passes and leaves the list of targets empty.
  if (step_result f = r.at(v, check_target_count(a->size(), label))) return f;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const toml::node& e = *a->get(i);
    const std::string which = label + ": target " + std::to_string(i + 1);
    double target = 0.0;
    if (step_result f = take_number(r, e, which, &target)) return f;
    if (step_result f =
            r.at(e, check_number(rule::target, target, which, toml_float(target))))
      return f;
    r.s->targets.push_back(target);
  }
  return std::nullopt;
}

step_result read_run(const reader& r, const toml::table& doc) {
  run_setup& s = r.s->setup;
  site_file* site = r.s;
  const toml::table* t = table_of(doc, "run");
  // realizations = "until precise": as many as the precision asks for,
  // from a first count of until_precise_start.
  if (const toml::node* v = r.find(t, "run", "realizations");
      v != nullptr && v->is_string()) {
    // The wording must match exactly; any other string is refused here, before the loop over the
    // counts would call it a wrong type.
    if (v->as_string()->get() != "until precise")
      return failure{r.place(*v) +
                     "[run] realizations must be a whole number or \"until precise\", "
                     "not " +
                     peakrisk::quoted(v->as_string()->get())};
    // Set before the counts and the precision are read, as both depend on it.
    site->until_precise = true;
    s.n_outer = until_precise_start;
  }
  const struct {
    const char* key;
    rule kind;
    std::int32_t* value;
  } counts[] = {{"realizations", rule::realizations, &s.n_outer},
                {"simulations", rule::simulations, &s.n_inner}};
  for (const auto& c : counts) {
    const toml::node* v = r.find(t, "run", c.key);
    // realizations holds a string in this case, which take_count would refuse, and n_outer has its
    // first count already.
    if (site->until_precise && c.value == &s.n_outer) continue;
    if (v == nullptr) return r.missing(t, "run", c.key);
    if (step_result f = take_count(r, *v, std::string("[run] ") + c.key, c.kind, c.value))
      return f;
  }
  if (const toml::node* v = r.find(t, "run", "seed")) {
    std::int64_t seed = 0;
    if (step_result f = take_whole(r, *v, "[run] seed", &seed)) return f;
    if (step_result f = r.at(*v, check_whole(rule::seed, seed, "[run] seed", shown(*v))))
      return f;
    // Stored only when the key is given, so a file without a seed leaves the field untouched.
    site->seed = seed;
  }
  if (const toml::node* v = r.find(t, "run", "targets"))
    if (step_result f = read_targets(r, *v)) return f;
  if (const toml::node* v = r.find(t, "run", "precision")) {
    double precision = 0.0;
    if (step_result f = take_number(r, *v, "[run] precision", &precision)) return f;
    if (step_result f = r.at(*v, check_number(rule::precision, precision,
                                              "[run] precision", toml_float(precision))))
      return f;
    // With a fixed number of realizations there is nothing for a precision to steer, so the pair
    // is refused instead of being ignored.
    if (!site->until_precise)
      return failure{r.place(*v) +
                     "[run] precision goes with realizations = \"until precise\""};
    site->precision = precision;
  }
  // The cap is checked with the precision it goes with once the command
  // line's options are known, which may give either.
  if (const toml::node* v = r.find(t, "run", "max_realizations")) {
    std::int64_t cap = 0;
    if (step_result f = take_whole(r, *v, "[run] max_realizations", &cap)) return f;
    // Only the type has been checked at this point, not the range.
    site->max_realizations = cap;
  }
  return std::nullopt;
}

// [decision] statistic and [scenario] scale, each optional.
step_result read_decision(const reader& r, const toml::table& doc) {
  site_file* s = r.s;
  // An absent [decision] table gives a null value here, and the default statistic stays.
  if (const toml::node* v = r.find(table_of(doc, "decision"), "decision", "statistic")) {
    std::string key;
    if (step_result f = take_text(r, *v, "[decision] statistic", &key)) return f;
    const outcome<statistic> k = check_statistic_key(key, "[decision] statistic");
    // check_statistic_key knows only the label, so the place is added to its failure here.
    if (!k) return r.at(*v, k.error());
    s->decision = *k;
  }
  if (const toml::node* v = r.find(table_of(doc, "scenario"), "scenario", "scale")) {
    double scale = 0.0;
    if (step_result f = take_number(r, *v, "[scenario] scale", &scale)) return f;
    if (step_result f =
            r.at(*v, check_number(rule::scale, scale, "[scenario] scale", shown(*v))))
      return f;
    s->scale = scale;
  }
  return std::nullopt;
}

step_result read_outputs(const reader& r, const toml::table& doc,
                         const std::vector<std::string>& output_keys) {
  site_file* s = r.s;
  const toml::table* t = table_of(doc, "outputs");
  if (const toml::node* v = r.find(t, "outputs", "folder"))
    if (step_result f = take_text(r, *v, "[outputs] folder", &s->folder)) return f;
  // Entry k of output_keys and entry k of names belong together; read_site has given names the
  // same length.
  for (std::size_t k = 0; k < output_keys.size(); ++k) {
    const toml::node* v = r.find(t, "outputs", output_keys[k]);
    // The name stays without a value, which differs from an empty one given in the file.
    if (v == nullptr) continue;
    const std::string label = "[outputs] " + output_keys[k];
    std::string name;
    if (step_result f = take_text(r, *v, label, &name)) return f;
    // The first three keys are the files that each run writes, so they need a name. The later ones
    // may be empty.
    if (name.empty() && k < 3)
      return failure{r.place(*v) + label +
                     " must not be empty: the run writes the three files"};
    s->names[k] = name;
  }
  return std::nullopt;
}

// The refusal of a text that is not TOML: the parser's own words, but for
// the mistakes a person makes most, said in theirs.
// Where a number's literal that the parser names ends at `end` on its line
// begins, with its sign (which the parser's words leave out): its column
// and its text, or the parser's own when the line does not hold it.
std::pair<std::uint32_t, std::string> literal_at(std::string_view text,
                                                 toml::source_position end,
                                                 const std::string& literal) {
  // Walks over the line breaks to the start of the parser's line; if the text ends before that,
  // the parser's own column and literal are returned.
  std::size_t from = 0;
  for (std::uint32_t line = 1; line < end.line; ++line) {
    const std::size_t next = text.find('\n', from);
    if (next == text.npos) return {end.column, literal};
    from = next + 1;
  }
  // On a last line without a line break, find gives npos and substr stops at the end of the text.
  const std::string_view row = text.substr(from, text.find('\n', from) - from);
  // Searches backwards from the parser's column, so of several equal literals on a line the
  // nearest one at or before that column is taken.
  std::size_t at = row.rfind(literal, end.column > 0 ? end.column - 1 : 0);
  if (at == row.npos) return {end.column, literal};
  // In slope = -1e999 the literal 1e999 is found at index 9 and the minus at 8, so the result is
  // column 9 and the text -1e999. The length grows by one when the sign is included.
  if (at > 0 && (row[at - 1] == '-' || row[at - 1] == '+')) --at;
  return {static_cast<std::uint32_t>(at + 1),
          std::string(row.substr(at, literal.size() + (row[at] == literal[0] ? 0 : 1)))};
}

failure parse_refusal(std::string_view text, const std::string& file_name,
                      const toml::parse_error& e) {
  const std::string place = place_of(file_name, e.source());
  const std::string_view what = e.description();
  // "cannot redefine existing integer 'a'": a key given twice.
  if (const std::size_t at = what.find("cannot redefine existing "); at != what.npos) {
    // The name runs from the first quote after the phrase to the last one in the message, so a
    // name that itself holds a quote stays whole.
    const std::size_t open = what.find('\'', at), close = what.rfind('\'');
    const std::string name(what.substr(open + 1, close - open - 1));
    // The parser's word for what exists already decides between brackets for a table and quotes
    // for a key.
    const bool table = what.find("existing table", at) != what.npos;
    return failure{place + (table ? "[" + name + "]" : peakrisk::quoted(name)) +
                   " is given twice; TOML allows each " + (table ? "table" : "key") +
                   " once"};
  }
  // A number literal that overflows a double.
  if (what.find("could not be interpreted as a value") != what.npos) {
    const std::size_t open = what.find('\''), close = what.rfind('\'');
    if (open != what.npos && close > open) {
      const std::string literal(what.substr(open + 1, close - open - 1));
      char* end = nullptr;
      // strtod sets errno on a range error but does not clear it on success, so an old value would
      // be misread.
      errno = 0;
      const double x = std::strtod(literal.c_str(), &end);
      // ERANGE is also allowed for a number too small for a double. The test for infinity keeps
      // the message to overflow: 1e999 gets it, 1e-999 does not.
      if (errno == ERANGE && std::isinf(x)) {
        // The parser's words leave out the sign, so literal and column are looked up in the text
        // again.
        const auto [column, shown] = literal_at(text, e.source().begin, literal);
        return failure{
            position_text(file_name, e.source().begin.line, column) + shown +
            " is beyond the range of a double (whose largest is about 1.7977e308)"};
      }
    }
  }
  return failure{place + "not a TOML file: " + std::string(what)};
}

// A TOML basic string.
std::string toml_string(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string q = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += ch;
    } else if (c < 0x20 || c == 0x7f) {
      q += "\\u00";
      q += hex[c >> 4];
      q += hex[c & 15];
    } else {
      q += ch;
    }
  }
  return q + "\"";
}

}  // namespace

bool is_site_name(std::string_view name) {
  // The length test refuses a bare ".toml", which would leave an empty stem.
  return name.size() > 5 && name.ends_with(".toml");
}

std::string site_stem(const std::string& name) {
  // Drops the folders and then the ending: "sites/riverside.toml" gives "riverside". A name
  // without the ending keeps its whole last part.
  const std::size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (is_site_name(base)) base.resize(base.size() - 5);
  return base;
}

std::string site_place(const std::string& file_name, const site_file& s,
                       const std::string& key) {
  const auto found = s.at.find(key);
  // A key that was never found, or whose node has no place, gives the file's name alone instead of
  // a false position.
  if (found == s.at.end() || found->second.line == 0) return file_name + ": ";
  return position_text(file_name, found->second.line, found->second.column);
}

std::string site_key_label(const std::string& key) {
  // Turns the noted form into the one messages use: "run.seed" becomes "[run] seed", and "title"
  // stays as it is.
  const std::size_t dot = key.find('.');
  return dot == std::string::npos ? key
                                  : "[" + key.substr(0, dot) + "] " + key.substr(dot + 1);
}

outcome<site_file> read_site(std::string_view text, const std::string& file_name,
                             const std::vector<std::string>& output_keys) {
  site_file s;
  // One empty slot per output key; read_outputs writes by index and does not grow the list.
  s.names.assign(output_keys.size(), std::nullopt);
  // The default title, set before read_texts, which overwrites it when the file gives one.
  s.setup.title = site_stem(file_name);
  text = without_byte_order_mark(text);
  // TOML allows one mark; the parser would take a second for the first.
  if (text.starts_with("\xEF\xBB\xBF"))
    return failure{position_text(file_name, 1, 1) +
                   "the file begins with two byte-order marks; TOML allows one"};
  // Comes before the parse, so an oversized text costs no parsing. The shift by 20 turns bytes
  // into MiB for the message.
  if (text.size() > max_site_bytes)
    return failure{position_text(file_name, 1, 1) + "the file is larger than " +
                   std::to_string(max_site_bytes >> 20) +
                   " MiB, more than any site file holds"};
  toml::table doc;
  try {
    doc = toml::parse(text, std::string_view(file_name));
  } catch (const toml::parse_error& e) {
    return parse_refusal(text, file_name, e);
  }
  const std::vector<table_keys> schema = site_schema(output_keys);
  const reader r{file_name, schema, &s};
  step_result f;
  // Each step runs only if the ones before it gave no failure. check_keys comes first so that a
  // misspelt required key is reported as unknown, with its hint, and not as absent.
  if ((f = check_keys(doc, r)) || (f = read_texts(doc, r)) || (f = read_record(r, doc)) ||
      (f = read_dose_response(r, doc)) || (f = read_allowed(r, doc)) ||
      (f = read_run(r, doc)) || (f = read_decision(r, doc)) ||
      (f = read_outputs(r, doc, output_keys)))
    return *f;
  return s;
}

std::string site_text(const run_setup& setup, const std::vector<double>& peaks,
                      const std::vector<std::string>& output_keys,
                      const std::string names[3], const std::string& source) {
  // The keys at the top must come before the first header, since TOML counts a key after a header
  // to that table. Floats go through toml_float, so reading the text gives the same doubles.
  std::string t =
      "# The set-up of the card " + source + " as a site file (peakrisk --to-site).\n";
  t += "title = " + toml_string(setup.title) + "\n";
  t += "units = \"\"\n\n[record]\npeaks = [";
  // Six peaks to a line, in the order of the `peaks` argument, which need not be that of the
  // record in the set-up. TOML allows the comma after the last one.
  for (std::size_t i = 0; i < peaks.size(); ++i)
    t += (i % 6 == 0 ? "\n  " : " ") + toml_float(peaks[i]) + ",";
  t += "\n]\ntail_peaks = " + std::to_string(setup.record.tail) + "\n\n";
  t += "[dose_response]\nintercept = " + toml_float(setup.intercept) + "\n";
  t += "intercept_se = " + toml_float(setup.intercept_se) + "\n";
  t += "slope = " + toml_float(setup.slope) + "\n";
  t += "slope_se = " + toml_float(setup.slope_se) + "\n";
  t += "correlation = " + toml_float(setup.rho) + "\n\n";
  t += "[allowed]\nminimum = " + toml_float(setup.min_conc) + "\n";
  t += "maximum = " + toml_float(setup.max_conc) + "\n\n";
  // Seed, targets, family and scale are not written, so a reading of this text leaves them at
  // their defaults.
  t += "[run]\nrealizations = " + std::to_string(setup.n_outer) + "\n";
  t += "simulations = " + std::to_string(setup.n_inner) + "\n\n[outputs]\n";
  // names holds three entries, so the loop stops there even when more output keys are given; the
  // first three keys must be in the order of the names.
  for (std::size_t k = 0; k < 3 && k < output_keys.size(); ++k)
    t += output_keys[k] + " = " + toml_string(names[k]) + "\n";
  return t;
}

}  // namespace peakrisk

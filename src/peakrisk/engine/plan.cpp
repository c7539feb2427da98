/*
 * Turns a request and its input into a run_plan, or into the first failure met. The options are
 * checked alone first, and the later steps rely on that when they dereference parsed values
 * without testing them. The input's head then fills the plan, and the options are laid over it,
 * each value keeping a label of where it came from for later messages. Output names are settled
 * separately for cards and site files, and check_output_names compares them once the caller knows
 * which file each one leads to.
 */
#include "peakrisk/engine/plan.hpp"

#include <cmath>
#include <filesystem>

#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// A site file's value as messages place it: "FILE:LINE:COLUMN: ".
std::string place_in(const run_plan& plan, const std::string& key) {
  // Dereferences plan.site, so it may be called only for a plan made from a site file.
  return site_place(plan.input_name, *plan.site, key);
}

// Puts the place before a failure's message and lets success through; an empty place leaves the
// message as it was.
step_result placed(std::string place, step_result f) {
  if (f) f->message = place + f->message;
  return f;
}

// The further outputs that the request names: row k of the table, or none.
const std::string* requested_name(const run_request& r, std::size_t k) {
  // Held as a std::string so that the comparisons below compare characters, not pointers.
  const std::string key = output_table[k].key;
  const std::string* name = key == "html"           ? &r.html
                            : key == "json"         ? &r.json
                            : key == "realizations" ? &r.realizations
                                                    : nullptr;
  // An empty name counts as not requested, so callers need only test for null.
  return name != nullptr && !name->empty() ? name : nullptr;
}

// Whether a name stays inside the folder it is placed in: relative, and no
// ".." that climbs above its start, as an archiver holds its members' names.
bool stays_inside(const std::string& name) {
  // Works on the path's text alone. "a/../b" goes through depths 1, 0, 1 and stays inside;
  // "a/../../b" goes 1, 0, -1 and is refused at the second "..", even though a name follows it.
  const std::filesystem::path p(name);
  // A root name is tested too because a path such as "C:x" on Windows has one without being
  // absolute.
  if (p.is_absolute() || p.has_root_name()) return false;
  int depth = 0;
  for (const auto& part : p) {
    if (part == "..") {
      // Refused as soon as the depth goes below zero: a later folder name could bring the count
      // back up, but the path would already have left its start.
      if (--depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      // "." and the empty last part that a trailing slash gives do not move, so they leave the
      // depth alone.
      ++depth;
    }
  }
  return true;
}

// The card's names, as given and where from; the further outputs' from the
// options.
void name_card_outputs(run_plan& plan, const run_request& r) {
  for (std::size_t k = 0; k < n_outputs; ++k) {
    plan.sources[k] = name_source(output_table[k]);
    if (k < n_classic)
      plan.names[k] = plan.in.names[k];
    else if (const std::string* name = requested_name(r, k))
      plan.names[k] = *name;
  }
}

// How a site run's messages name output k: "--html x.html", "[outputs] html
// \"x.html\"" or "[outputs] html (by default \"r.html\")", and the place
// they begin with.
struct name_label {
  std::string where, what;
};

// Needs names[k] and from_site[k] to be set already. The place is kept apart from the rest so that
// a message about two outputs can begin with one place and name the second output without its own.
name_label site_name_label(const run_plan& plan, std::size_t k) {
  const output_row& row = output_table[k];
  const std::string key = std::string("outputs.") + row.key;
  // from_site is false only where an option gave the name, so row.option cannot be null here.
  if (!plan.from_site[k]) return {"", std::string(row.option) + " " + plan.names[k]};
  const std::string label = site_key_label(key);
  // A default name has no key in the file to point at, so its place is the file's name alone.
  if (plan.site->names[k])
    return {place_in(plan, key), label + " " + peakrisk::quoted(plan.names[k])};
  return {plan.input_name + ": ",
          label + " (by default " + peakrisk::quoted(plan.names[k]) + ")"};
}

// A site file's names: an option's, else the file's, else its stem's with
// the output's extension; the file's own held inside its folder.
step_result name_site_outputs(run_plan& plan, const run_request& r) {
  const site_file& site = *plan.site;
  // The three files have no option, so for them the choice is between the site file's name and the
  // default. A name the site file gives as empty is still a given name: it is kept, and the output
  // is not written, instead of falling back to the default.
  for (std::size_t k = 0; k < n_outputs; ++k) {
    const output_row& row = output_table[k];
    const std::string* optioned = row.option != nullptr ? requested_name(r, k) : nullptr;
    // True for default names as well as for those the file spells out, so both go through the
    // folder check below.
    plan.from_site[k] = optioned == nullptr;
    plan.names[k] = optioned != nullptr ? *optioned
                    : site.names[k]     ? *site.names[k]
                                        : site_stem(plan.input_name) + row.extension;
    const name_label label = site_name_label(plan, k);
    plan.sources[k] =
        optioned != nullptr
            ? std::string(row.option)
            : label.where + site_key_label(std::string("outputs.") + row.key);
  }
  // The card's set-up holds its own copy of the three names, which must agree with the plan's.
  for (std::size_t k = 0; k < n_classic; ++k) plan.in.names[k] = plan.names[k];
  if (r.outputs_anywhere) return std::nullopt;
  // The whole path, as a person must see where it would write.
  const std::string allow = "; --outputs-anywhere allows it";
  auto whole = [](const std::string& path) { return "\"" + escaped(path) + "\""; };
  if (!site.folder.empty() && !stays_inside(site.folder))
    return failure{place_in(plan, "outputs.folder") + "[outputs] folder " +
                   whole(site.folder) + " leads outside the site file's folder" + allow};
  // Names given by an option are passed over here; the check covers only what comes from the site
  // file.
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (plan.from_site[k] && !plan.names[k].empty() && !stays_inside(plan.names[k])) {
      const std::string key = std::string("outputs.") + output_table[k].key;
      return failure{place_in(plan, key) + site_key_label(key) + " " +
                     whole(plan.names[k]) + " leads outside the outputs' folder" + allow};
    }
  return std::nullopt;
}

// What the run finds: the options', else the site file's.
step_result merge_findings(run_plan& plan, const run_request& r) {
  const site_file* site = plan.site ? &*plan.site : nullptr;
  // The two lists are never joined: one --target replaces the site file's whole list.
  if (!r.targets.empty() || site == nullptr) {
    plan.targets = r.targets;
    plan.targets_by = "--target";
  } else {
    plan.targets = site->targets;
    plan.targets_by = "[run] targets";
  }
  if (r.seed_time)
    plan.seed = labelled<std::int64_t>{*r.seed_time, "--seed"};
  else if (site != nullptr && site->seed)
    plan.seed = labelled<std::int64_t>{*site->seed, "[run] seed"};
  // The site file's precision counts only when its realizations are "until precise"; the option
  // turns precision on whatever the file says.
  if (r.until_precise)
    plan.precision = labelled<double>{*r.until_precise, "--until-precise"};
  else if (site != nullptr && site->until_precise)
    plan.precision = labelled<double>{site->precision, "[run] precision"};

  // The cap, held to the precision it goes with and to the first count.
  std::optional<labelled<std::int64_t>> cap;
  // Stays empty unless the cap is the site file's, so it serves both as the message's place and as
  // the sign of which source won.
  std::string cap_place;
  if (r.max_realizations != 0) {
    cap = labelled<std::int64_t>{r.max_realizations, "--max-realizations"};
  } else if (site != nullptr && site->max_realizations) {
    cap = labelled<std::int64_t>{*site->max_realizations, "[run] max_realizations"};
    cap_place = place_in(plan, "run.max_realizations");
  }
  // With no cap given, plan.cap stays empty and nothing is checked.
  if (!cap) return std::nullopt;
  const bool site_cap = !cap_place.empty();
  const std::string precision_label =
      site_cap ? "realizations = \"until precise\"" : "--until-precise";
  // Names the first count as its source wrote it: a card's item 5, or the site file's
  // realizations, quoted as "until precise" only when the precision is the file's own.
  std::string first_label = "input item 5 (n_outer)";
  if (site != nullptr)
    first_label = site->until_precise && !r.until_precise
                      ? "[run] realizations = \"until precise\""
                      : "[run] realizations";
  if (step_result f = placed(cap_place, check_cap(cap->value, plan.precision.has_value(),
                                                  plan.setup().n_outer, cap->label,
                                                  precision_label, first_label)))
    return f;
  // The cap is held in 64 bits until check_cap has passed it, and is narrowed only then.
  plan.cap = labelled<std::int32_t>{static_cast<std::int32_t>(cap->value), cap->label};
  return std::nullopt;
}

// The decision's statistic and the scenario's scale: the options', else the
// site file's.
void merge_decision(run_plan& plan, const run_request& r) {
  const site_file* site = plan.site ? &*plan.site : nullptr;
  // The key is dereferenced without a test because check_options has already refused unknown ones.
  if (!r.decision_statistic.empty())
    plan.decision = {*statistic_of_key(r.decision_statistic), "--decision-statistic"};
  else if (site != nullptr && site->decision)
    plan.decision = {*site->decision, "[decision] statistic"};
  if (r.scale)
    plan.scale = {*r.scale, "--scale"};
  else if (site != nullptr && site->scale)
    plan.scale = {*site->scale, "[scenario] scale"};
}

}  // namespace

step_result scale_record(run_plan& plan) {
  // Exactly 1 leaves the record as it was read, with nothing multiplied or rebuilt.
  if (plan.scale.value == 1.0) return std::nullopt;
  for (double& peak : plan.in.peaks) peak *= plan.scale.value;
  run_setup& s = plan.in.setup;
  // The record's mean, variance and sorted peaks come from the peaks, so it is made anew from the
  // scaled ones, keeping its tail.
  s.record = make_record(plan.in.peaks, s.record.tail);
  // The site file carries its own copies of the peaks and the record, and both must follow the
  // scale.
  if (plan.site) {
    plan.site->peaks = plan.in.peaks;
    plan.site->setup.record = s.record;
  }
  // A large scale can overflow the mean or the variance to infinity, and a tiny one can underflow
  // a peak to 0. The last test is written as a negation so that a NaN fails it too.
  if (!std::isfinite(s.record.mean) || !std::isfinite(s.record.variance) ||
      !(s.record.sorted[1] > 0.0))
    return failure{plan.scale.label + " " + shortest_text(plan.scale.value) +
                   " makes the peaks too large or too small to compute with"};
  return std::nullopt;
}

step_result check_options(const run_request& r) {
  if (!r.family.empty())
    if (const outcome<family> f =
            check_family(r.family, "--family", peakrisk::quoted(r.family));
        !f)
      return f.error();
  if (r.seed_time)
    if (step_result f =
            check_whole(rule::seed, *r.seed_time, "--seed", std::to_string(*r.seed_time)))
      return f;
  if (step_result f =
          check_whole(rule::threads, r.threads, "--threads", std::to_string(r.threads)))
    return f;
  // The number of targets is checked before their values, so a list of the wrong length is
  // reported as such even if it also holds a bad risk.
  if (step_result f = check_target_count(r.targets.size(), "--target")) return f;
  for (const double t : r.targets)
    if (step_result f = check_number(rule::target, t, "--target", shortest_text(t)))
      return f;
  if (r.until_precise)
    if (step_result f = check_number(rule::precision, *r.until_precise, "--until-precise",
                                     shortest_text(*r.until_precise)))
      return f;
  // 0 stands for the default cap, so it is not held to the rule.
  if (r.max_realizations != 0)
    if (step_result f =
            check_whole(rule::max_realizations, r.max_realizations, "--max-realizations",
                        std::to_string(r.max_realizations)))
      return f;
  if (!r.decision_statistic.empty())
    if (const outcome<statistic> k =
            check_statistic_key(r.decision_statistic, "--decision-statistic");
        !k)
      return k.error();
  if (r.scale)
    if (step_result f =
            check_number(rule::scale, *r.scale, "--scale", shortest_text(*r.scale)))
      return f;
  // The parsed lanes are only tested here; plan_run parses them again to keep them.
  if (!r.lanes.empty())
    if (const outcome<lane_path> lanes = check_lanes(r.lanes, lanes_variable); !lanes)
      return lanes.error();
  return std::nullopt;
}

outcome<run_plan> plan_run(const run_request& r) {
  // Must come first: the lanes, family and statistic below are dereferenced on the strength of it.
  if (step_result f = check_options(r)) return *f;
  run_plan plan;
  plan.input_name = r.input_name;
  plan.input_text = r.input_text;
  plan.threads = r.threads;
  if (!r.lanes.empty()) plan.lanes = *check_lanes(r.lanes, lanes_variable);
  plan.full_sort = r.full_sort;
  plan.is_site = is_site_name(r.input_name);
  if (plan.is_site) {
    // The keys go in the table's order, and name_site_outputs reads the site file's names back by
    // the same row index.
    std::vector<std::string> keys;
    for (const output_row& row : output_table) keys.push_back(row.key);
    outcome<site_file> site = read_site(r.input_text, r.input_name, keys);
    if (!site) return site.error();
    plan.site = std::move(*site);
    plan.in.setup = plan.site->setup;
    plan.in.peaks = plan.site->peaks;
    if (!plan.site->note.empty()) plan.notes.push_back(plan.site->note);
    if (step_result f = name_site_outputs(plan, r)) return *f;
  } else {
    plan.rest = card_text{r.input_text, 0};
    // Reads on from the start of the text and leaves plan.rest where the head ends, for the rest
    // of the card to be read from there.
    if (step_result f = read_names_and_counts(plan.rest, &plan.in)) return *f;
    name_card_outputs(plan, r);
  }
  // Comes after the input is read, since a site file's set-up would otherwise overwrite the
  // option's family.
  if (!r.family.empty()) {
    plan.in.setup.model = *family_named(r.family);
    plan.family_by = "--family";
  } else if (plan.site && plan.site->family_given) {
    plan.family_by = "[record] family";
  }
  // Needs the head already read, because the cap is checked against its n_outer.
  if (step_result f = merge_findings(plan, r)) return *f;
  merge_decision(plan, r);
  // A card's record is read later, by the course, which scales it then.
  if (plan.is_site)
    if (step_result f = scale_record(plan)) return *f;
  return plan;
}

std::string output_label(const run_plan& plan, std::size_t k) {
  if (plan.is_site) {
    const name_label label = site_name_label(plan, k);
    return label.where + label.what;
  }
  return name_source(output_table[k]) + " " + plan.names[k];
}

step_result check_output_names(const run_plan& plan,
                               const std::array<std::string, n_outputs>& leads_to,
                               const std::string& input) {
  const output_names& names = plan.names;
  // Compares where the names lead, not their spelling, so two different spellings of one file
  // count as the same.
  auto same = [&](std::size_t k, std::size_t l) { return leads_to[k] == leads_to[l]; };
  if (plan.is_site) {
    for (std::size_t k = 0; k < n_outputs; ++k) {
      if (names[k].empty()) continue;
      const name_label label = site_name_label(plan, k);
      if (leads_to[k] == input)
        return failure{label.where + label.what + " names the site file"};
      // Looks only at earlier rows, so each pair is met once and the later output is the one
      // blamed: if rows 1 and 4 clash, the message begins with row 4.
      for (std::size_t l = 0; l < k; ++l)
        if (!names[l].empty() && same(k, l))
          return failure{label.where + label.what + " names the same file as " +
                         site_name_label(plan, l).what};
    }
    return std::nullopt;
  }
  for (std::size_t k = 0; k < n_classic; ++k)
    if (leads_to[k] == input)
      return failure{"output file " + names[k] + " (" + name_source(output_table[k]) +
                     ") is the input file"};
  // Here the earlier item comes first: if rows 0 and 2 clash, the message reads "input items 2 and
  // 4".
  for (std::size_t k = 0; k < n_classic; ++k)
    for (std::size_t l = k + 1; l < n_classic; ++l)
      if (same(k, l))
        return failure{"input items " + std::to_string(output_table[k].item) + " and " +
                       std::to_string(output_table[l].item) +
                       " name the same output file " + names[l]};
  for (std::size_t k = n_classic; k < n_outputs; ++k) {
    if (names[k].empty()) continue;
    // Rows from n_classic on all have an option, so the pointer is never null here.
    const std::string option = output_table[k].option;
    const std::string named = option + " " + names[k];
    if (leads_to[k] == input) return failure{named + " names the input file"};
    // The three files are compared first, so an option that clashes with both a file and an
    // earlier option is reported against the file.
    for (std::size_t l = 0; l < n_classic; ++l)
      if (same(k, l))
        return failure{named + " names the same file as " + name_source(output_table[l])};
    for (std::size_t l = n_classic; l < k; ++l)
      if (!names[l].empty() && same(k, l))
        return failure{named + " names the same file as " + output_table[l].option + " " +
                       names[l]};
  }
  return std::nullopt;
}

}  // namespace peakrisk

// The set-up of a card file for the benchmarks, read as a run reads it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "peakrisk/input/card.hpp"

inline peakrisk::run_setup bench_setup(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const peakrisk::outcome<peakrisk::card> c = peakrisk::read_card(text.str());
  if (!in || !c) {
    std::fprintf(stderr, "%s: %s\n", path, c ? "cannot read" : c.error().message.c_str());
    std::exit(2);
  }
  return c->setup;
}

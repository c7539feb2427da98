// The process-wide generator behind the state-word forms (std::int32_t*
// state) of the random and model layers. Not installed.
#pragma once

#include <cstdint>

#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

// Its table, last output and normal cache, shared by every state word.
generator& word_generator();

// draw(g) on the process-wide generator with *state as its state word for the
// call, copied back afterwards: the generator form serves as the word form.
template <class Draw>
decltype(auto) on_word(std::int32_t* state, Draw draw) {
  struct copy_back {
    generator& g;
    std::int32_t* state;
    ~copy_back() { *state = g.state; }
  };
  generator& g = word_generator();
  g.state = *state;
  const copy_back guard{g, state};
  return draw(g);
}

}  // namespace peakrisk

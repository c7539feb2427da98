// How the run, and every layer above it, says that a run cannot go on: a
// value, never an exit (the library's classic entry points beneath exit as
// numeric/fatal.hpp says; the run never reaches them with arguments they
// refuse). Its message is the text that the program prints between its
// banner lines; nothing is printed where the failure arises, and only the
// top of the program ends the process on one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace peakrisk {

struct failure {
  std::string message;
  int status = 1;  // the exit status a program gives for it
};

// A value, or the failure that kept it from being made.
template <class T>
class outcome {
 public:
  outcome(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  outcome(failure f) : v_(std::move(f)) {}    // NOLINT

  explicit operator bool() const { return v_.index() == 0; }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const failure& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, failure> v_;
};

// What a step with no value of its own gives: nothing, or its failure.
using step_result = std::optional<failure>;

}  // namespace peakrisk

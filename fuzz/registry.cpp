#include "fuzz/registry.hpp"

#include <array>

namespace fuzz {

namespace {

// The rows are constant-initialised in their own files, so their addresses may stand here
// whatever order the files are initialised in.
constinit const std::array<const Target*, 15> TARGETS{
    &targets::EVAL,        &targets::EVAL_THREADS, &targets::LOAD, &targets::ANNOTATE, &targets::BODIES,
    &targets::LOAD_STAGES, &targets::CONFIG,       &targets::LEX,  &targets::EXPR,     &targets::DMM,
    &targets::CLI,         &targets::REQUEST,      &targets::DMI,  &targets::PNG,      &targets::DEFLATE,
};

}  // namespace

std::span<const Target* const> registered_targets() { return TARGETS; }

const Target* find_target(std::string_view name) {
  for (const Target* t : TARGETS) {
    if (t->name == name) return t;
  }
  return nullptr;
}

}  // namespace fuzz

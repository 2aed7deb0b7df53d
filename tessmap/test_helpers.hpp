#pragma once

// Small fixtures for the renderer's tests: an object tree loaded from DM text written on the spot.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/objtree/objtree.hpp"
#include "testing/scratch_dir.hpp"

namespace tessmap::test {

/// A directory of its own for one test, removed when it goes.
using ScratchDir = test_support::ScratchDir;

/// The finished object tree of an environment made of `code` alone; the load must not report an
/// error.
inline quillet::objtree::ObjectTree tree_from_dm(std::string_view code) {
  ScratchDir dir;
  quillet::error::Context context;
  auto tree = quillet::load_environment(context, dir.write("test.dme", code));
  EXPECT_TRUE(tree.has_value());
  for (const quillet::error::DMError& e : context.errors()) {
    EXPECT_NE(e.severity(), quillet::error::Severity::Error) << e.to_string();
  }
  return tree ? std::move(*tree) : quillet::objtree::ObjectTree();
}

}  // namespace tessmap::test

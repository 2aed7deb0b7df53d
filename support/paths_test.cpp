/*
 * Checks the path rules with tables of small inputs, where a failure prints the path that caused
 * it. Equality and hashing share one table because equal paths must hash alike. The last test goes
 * through the display text into the UTF-8 decoder and checks how many replacement characters a run
 * of bad bytes yields.
 */
#include "support/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/utf8.hpp"

namespace support::paths {
namespace {

TEST(Paths, ComponentWiseEquality) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    // clang-format off
  } cases[] = {
      {"a/b.dm", "a//b.dm", true},   {"a/b.dm", "a/./b.dm", true},    {"a/b.dm", "a/b.dm/", true},
      {"a/b.dm", "./a/b.dm", false}, {"a/b.dm", "a/../a/b.dm", false}, {"/a", "a", false},
      {"/a", "//a", true},           {"/./a", "/a", true},             {"./a", ".//a", true},
      {"", ".", false},              {"a", "A", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    // Unequal paths may still collide, so their hashes are not compared.
    if (c.equal) {
      EXPECT_EQ(hash(c.a), hash(c.b)) << c.a;
    }
  }
}

TEST(Paths, JoinParentNameExtension) {
  EXPECT_EQ(join("code", "a.dm"), "code/a.dm");
  EXPECT_EQ(join("code/", "a.dm"), "code/a.dm");
  EXPECT_EQ(join("", "a.dm"), "a.dm");
  EXPECT_EQ(join("code", "/abs/a.dm"), "/abs/a.dm");

  struct Case {
    const char* path;
    std::optional<std::string> parent;
  } parents[] = {
      {"a.dme", ""}, {"code/a.dme", "code"}, {"code//a.dme", "code"}, {"a/b/", "a"}, {"./a", "."},
      {"/a", "/"},   {"/", std::nullopt},    {"", std::nullopt},
  };
  for (const Case& c : parents) {
    auto p = parent(c.path);
    // Presence is asserted first, so that the expected text is read only when there is one.
    ASSERT_EQ(p.has_value(), c.parent.has_value()) << c.path;
    if (p) {
      // The native text is compared, so a leftover separator such as "code/" would show.
      EXPECT_EQ(p->native(), *c.parent) << c.path;
    }
  }

  struct Ext {
    const char* path;
    std::optional<std::string_view> ext;
  } exts[] = {
      {"a.dm", "dm"}, {"code/x.y.dme", "dme"}, {".dm", std::nullopt},        {"README", std::nullopt},
      {"a.", ""},     {"..", std::nullopt},    {"dir.d/file", std::nullopt},
  };
  // The dot in "dir.d/file" belongs to the directory, so it gives no extension.
  for (const Ext& c : exts) EXPECT_EQ(extension(c.path), c.ext) << c.path;

  EXPECT_TRUE(starts_with("code/maps/a.dmm", "code"));
  EXPECT_TRUE(starts_with("code//maps/a.dmm", "code/maps/"));
  // A comparison of plain text prefixes would wrongly accept this one.
  EXPECT_FALSE(starts_with("codex/a.dmm", "code"));
}

TEST(Paths, DisplayReplacesInvalidBytes) {
  EXPECT_EQ(display("code/a.dm"), "code/a.dm");
  // One replacement character per maximal invalid subpart.
  EXPECT_EQ(display("a\xff\xfe.dm"), "a\xEF\xBF\xBD\xEF\xBF\xBD.dm");
  // E2 82 is a good start of a three-byte character, cut short by the dot, so both bytes share one
  // replacement.
  EXPECT_EQ(display("a\xe2\x82.dm"), "a\xEF\xBF\xBD.dm");
  // F0 needs a second byte of at least 90, so 80 cannot continue it and each byte is replaced by
  // itself.
  EXPECT_EQ(display("a\xf0\x80.dm"), "a\xEF\xBF\xBD\xEF\xBF\xBD.dm");
  EXPECT_TRUE(utf8::is_valid("caf\xc3\xa9"));
  EXPECT_FALSE(utf8::is_valid("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(utf8::is_valid("\xc0\xaf"));      // overlong
}

}  // namespace
}  // namespace support::paths

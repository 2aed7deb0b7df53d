/*
 * Checks which texts count as saying nothing, for single comments and for a collection that grows,
 * and pins the debug form of a comment.
 */
#include "quillet/docs/docs.hpp"

#include <gtest/gtest.h>

namespace quillet::docs {
namespace {

// The same text can differ by kind: stars are filler in a block but content in a line comment,
// where only slashes are filler.
TEST(Docs, EmptyComments) {
  struct Case {
    const char* text;
    DocCommentKind kind;
    bool empty;
  } cases[] = {
      {"\n  * * \n ", DocCommentKind::Block, true},
      {"\n  * * \n ", DocCommentKind::Line, false},
      {"//// ", DocCommentKind::Line, true},
      {" x", DocCommentKind::Line, false},
      {"", DocCommentKind::Line, true},
      {"\xc2\xa0", DocCommentKind::Block, true},      // no-break space
      {"\xe3\x80\x80", DocCommentKind::Line, true},   // ideographic space
      {"\xe2\x80\x8b", DocCommentKind::Line, false},  // zero-width space is no white space
  };
  for (const Case& c : cases) EXPECT_EQ(is_empty(c.text, filler_of(c.kind)), c.empty) << c.text;
}

TEST(Docs, Collections) {
  DocCollection docs;
  EXPECT_TRUE(docs.is_empty());
  // The text is three slashes, the filler of a line comment, so the collection stays empty.
  docs.push(DocComment{DocCommentKind::Line, DocCommentTarget::FollowingItem, "///"});
  EXPECT_TRUE(docs.is_empty());
  docs.push(DocComment{DocCommentKind::Block, DocCommentTarget::EnclosingItem, " says something "});
  // One comment with words is enough to make the whole collection non-empty.
  EXPECT_FALSE(docs.is_empty());
  EXPECT_EQ(support::debug::to_debug(docs.comments()[0]),
            "DocComment { kind: Line, target: FollowingItem, text: \"///\" }");
  EXPECT_EQ(support::debug::to_debug(docs.comments()[1]),
            "DocComment { kind: Block, target: EnclosingItem, text: \" says something \" }");
}

}  // namespace
}  // namespace quillet::docs

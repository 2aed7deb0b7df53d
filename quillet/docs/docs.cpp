/*
 * Writes the debug forms of the doc comment types and tells whether comments say anything. A
 * collection asks the text test of each comment, with the filler that fits that comment's kind.
 */
#include "quillet/docs/docs.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace quillet::docs {

void debug_fmt(support::debug::Writer& w, DocCommentKind kind) {
  w.raw(kind == DocCommentKind::Block ? "Block" : "Line");
}

void debug_fmt(support::debug::Writer& w, DocCommentTarget target) {
  w.raw(target == DocCommentTarget::FollowingItem ? "FollowingItem" : "EnclosingItem");
}

void debug_fmt(support::debug::Writer& w, const DocComment& c) {
  w.record("DocComment").field("kind", c.kind).field("target", c.target).field("text", c.text).finish();
}

// Shows the comments only; the built-in reference path stays out, though equality compares it.
void debug_fmt(support::debug::Writer& w, const DocCollection& docs) {
  w.record("DocCollection").field("elems", docs.comments()).finish();
}

bool is_empty(std::string_view text, char filler) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto d = support::utf8::decode(text.substr(i));
    // Bytes that do not decode count as content.
    if (!d) return false;
    if (d->code_point != static_cast<char32_t>(filler) && !support::utf8::is_white_space(d->code_point)) return false;
    i += d->length;
  }
  return true;
}

bool DocCollection::is_empty() const {
  // A collection without comments is empty too.
  return std::all_of(comments_.begin(), comments_.end(),
                     [](const DocComment& c) { return docs::is_empty(c.text, filler_of(c.kind)); });
}

}  // namespace quillet::docs

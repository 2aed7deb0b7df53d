#pragma once

// Documentation comments: comments the lexer keeps as tokens because they document the item that
// follows them or the item that encloses them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/debug_form.hpp"

namespace quillet::docs {

/// Block ("/**", "/*!") or line ("///", "//!") comment.
enum class DocCommentKind : std::uint8_t { Block = 0, Line = 1 };

/// Documents the following item ("///", "/**") or the enclosing one ("//!", "/*!").
enum class DocCommentTarget : std::uint8_t { FollowingItem = 0, EnclosingItem = 1 };

/// One doc comment: its text without the opening (and, for a block, the closing) marker.
struct DocComment {
  DocCommentKind kind = DocCommentKind::Line;
  DocCommentTarget target = DocCommentTarget::FollowingItem;
  std::string text;

  friend bool operator==(const DocComment&, const DocComment&) = default;
};

void debug_fmt(support::debug::Writer& w, DocCommentKind kind);
void debug_fmt(support::debug::Writer& w, DocCommentTarget target);
void debug_fmt(support::debug::Writer& w, const DocComment& comment);

/// True when every character of `text` is Unicode white space or the filler ("*" or "/").
bool is_empty(std::string_view text, char filler);

/// The filler of a kind of comment: "*" for blocks, "/" for lines.
constexpr char filler_of(DocCommentKind kind) { return kind == DocCommentKind::Block ? '*' : '/'; }

/// The ordered doc comments of one macro, type, var or proc, and for a built-in var the path of
/// its entry in the built-in reference.
class DocCollection {
 public:
  void push(DocComment comment) { comments_.push_back(std::move(comment)); }
  /// Appends every comment of another collection, in order.
  void extend(const DocCollection& other) {
    comments_.insert(comments_.end(), other.comments_.begin(), other.comments_.end());
  }
  /// True when every comment says nothing (only white space and its filler).
  bool is_empty() const;
  const std::vector<DocComment>& comments() const { return comments_; }
  std::size_t size() const { return comments_.size(); }

  /// The built-in reference path ("/atom/var/dir"), set only for built-in vars.
  std::optional<std::string_view> builtin_reference() const { return builtin_reference_; }
  /// Sets the built-in reference path; `path` must be a static text.
  void set_builtin_reference(std::string_view path) { builtin_reference_ = path; }

  friend bool operator==(const DocCollection&, const DocCollection&) = default;

 private:
  std::vector<DocComment> comments_;
  std::optional<std::string_view> builtin_reference_;
};

void debug_fmt(support::debug::Writer& w, const DocCollection& docs);

}  // namespace quillet::docs

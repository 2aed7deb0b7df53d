#pragma once

// Tokens: the punctuation kinds with their spellings and the lexer's matching tables, the token
// record that flows from the lexer through the preprocessor and the indentation processor to the
// parser, and the token sources they are read through.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quillet/base/location.hpp"
#include "quillet/docs/docs.hpp"

namespace quillet::lexer {

// ---------------------------------------------------------------------------------------------
// Punctuation

/// The punctuation and operator kinds, numbered from 0 in the order of punctuation.def.
enum class Punctuation : std::uint8_t {
#define QUILLET_PUNCTUATION(kind, text) kind,
#include "quillet/lexer/punctuation.def"
};

/// One row of PUNCTUATION_ROWS: a kind's name, its spelling and the spelling between single quotes.
struct PunctuationRow {
  std::string_view name;
  std::string_view spelling;
  std::string_view quoted;
};

/// Every kind's row, indexed by the kind.
inline constexpr PunctuationRow PUNCTUATION_ROWS[] = {
#define QUILLET_PUNCTUATION(kind, text) {#kind, text, "'" text "'"},
#include "quillet/lexer/punctuation.def"
};

/// The number of punctuation kinds.
inline constexpr std::size_t PUNCTUATION_COUNT = std::size(PUNCTUATION_ROWS);

/// The kind's name, which is also its debug form ("LBracket", "CloseColon").
std::string_view name(Punctuation p);

/// The kind's spelling, as the lexer matches it and the text form writes it (":" for CloseColon).
std::string_view spelling(Punctuation p);

/// The spelling between single quotes ("'('", "':'" for both colons, "'in'"), for the parser's
/// "expected one of" lists.
std::string_view single_quoted(Punctuation p);

void debug_fmt(support::debug::Writer& w, Punctuation p);

// ---------------------------------------------------------------------------------------------
// Tokens

/// The variants of a token, in order; `Token::kind` gives one of these.
enum class TokenKind : std::uint8_t {
  Eof,
  Punct,
  Ident,
  String,
  InterpStringBegin,
  InterpStringPart,
  InterpStringEnd,
  Resource,
  Int,
  Float,
  DocComment,
};

/// One token: a kind and the payload of that kind, in a flat record that moves without any
/// dispatch (a token is handed through the lexer, the preprocessor, the indentation processor and
/// the parser, and moved or overwritten at each step). A token owns its text; copying it copies
/// the text. The nested structs name the kinds and build tokens; `get_if` reads a payload.
class Token {
 public:
  /// End of input; the lexer never yields it, the parser stands it in for the end of its stream.
  struct Eof {
    friend bool operator==(const Eof&, const Eof&) = default;
  };
  /// One punctuation kind.
  struct Punct {
    Punctuation kind;
    friend bool operator==(const Punct&, const Punct&) = default;
  };
  /// An identifier; `whitespace` is true when a space or tab directly follows it in the source.
  /// Also the record through which every kind with a text is read (`whitespace` is then false).
  struct Ident {
    std::string text;
    bool whitespace = false;
    friend bool operator==(const Ident&, const Ident&) = default;
  };
  /// A complete string literal's text, escapes as written.
  struct String {
    std::string text;
  };
  /// The text of an interpolated string up to its first embedded expression.
  struct InterpStringBegin {
    std::string text;
  };
  /// The text between two embedded expressions.
  struct InterpStringPart {
    std::string text;
  };
  /// The text after the last embedded expression.
  struct InterpStringEnd {
    std::string text;
  };
  /// A resource (file) literal's text, without the single quotes.
  struct Resource {
    std::string text;
  };
  /// A signed 32-bit integer.
  struct Int {
    std::int32_t value;
    friend bool operator==(const Int&, const Int&) = default;
  };
  /// A 32-bit float; equality is IEEE equality (NaN equals nothing, +0 equals -0).
  struct Float {
    float value;
    friend bool operator==(const Float&, const Float&) = default;
  };

  /// The end-of-input token.
  Token() = default;
  // One constructor per kind, implicit by design (a kind's struct stands for its token).
  Token(Eof) {}                                                                           // NOLINT
  Token(Punct p) : kind_(TokenKind::Punct), punct_(p) {}                                  // NOLINT
  Token(Punctuation p) : kind_(TokenKind::Punct), punct_{p} {}                            // NOLINT
  Token(Ident i) : kind_(TokenKind::Ident), text_(std::move(i)) {}                        // NOLINT
  Token(String t) : Token(TokenKind::String, std::move(t.text)) {}                        // NOLINT
  Token(InterpStringBegin t) : Token(TokenKind::InterpStringBegin, std::move(t.text)) {}  // NOLINT
  Token(InterpStringPart t) : Token(TokenKind::InterpStringPart, std::move(t.text)) {}    // NOLINT
  Token(InterpStringEnd t) : Token(TokenKind::InterpStringEnd, std::move(t.text)) {}      // NOLINT
  Token(Resource t) : Token(TokenKind::Resource, std::move(t.text)) {}                    // NOLINT
  Token(Int i) : kind_(TokenKind::Int), int_(i) {}                                        // NOLINT
  Token(Float f) : kind_(TokenKind::Float), float_(f) {}                                  // NOLINT
  Token(docs::DocComment d)                                                               // NOLINT
      : kind_(TokenKind::DocComment), doc_kind_(d.kind), doc_target_(d.target), text_{std::move(d.text), false} {}

  /// An identifier token.
  static Token ident(std::string text, bool whitespace) { return Token(Ident{std::move(text), whitespace}); }

  TokenKind kind() const { return kind_; }
  /// True when this is the punctuation `p`.
  bool is(Punctuation p) const { return kind_ == TokenKind::Punct && punct_.kind == p; }

  /// The payload of kind `Alt`, or null when the token is of another kind. Every kind with a text
  /// is read through an `Ident` record; a doc comment is read through `doc_comment`.
  template <class Alt>
  const auto* get_if() const {
    return const_cast<Token*>(this)->get_if<Alt>();
  }
  template <class Alt>
  auto* get_if() {
    if constexpr (std::is_same_v<Alt, Punct>) {
      return kind_ == TokenKind::Punct ? &punct_ : nullptr;
    } else if constexpr (std::is_same_v<Alt, Int>) {
      return kind_ == TokenKind::Int ? &int_ : nullptr;
    } else if constexpr (std::is_same_v<Alt, Float>) {
      return kind_ == TokenKind::Float ? &float_ : nullptr;
    } else {
      return kind_ == kind_of<Alt>() ? &text_ : nullptr;
    }
  }

  /// The doc comment this token holds; only for a DocComment token.
  docs::DocComment doc_comment() const { return docs::DocComment{doc_kind_, doc_target_, text_.text}; }
  /// The doc comment, its text moved out; only for a DocComment token.
  docs::DocComment take_doc_comment() { return docs::DocComment{doc_kind_, doc_target_, std::move(text_.text)}; }
  /// The target of the doc comment; only for a DocComment token.
  docs::DocCommentTarget doc_target() const { return doc_target_; }

  /// Makes this token the punctuation `p`, keeping the storage of its text for a later kind.
  void set_punct(Punctuation p) {
    kind_ = TokenKind::Punct;
    punct_.kind = p;
    int_.value = 0;
    text_.text.clear();
    text_.whitespace = false;
  }
  /// Makes this token a Tab that stands for a run of `count` (at least 1) blanks, tabs and spaces,
  /// at the start of a line: the form a lexer asked to join such runs hands them out in.
  void set_blank_run(std::uint32_t count) {
    set_punct(Punctuation::Tab);
    int_.value = static_cast<std::int32_t>(count - 1);
  }
  /// The number of blanks a Tab token stands for: 1, unless a lexer joined a run of them.
  std::uint32_t blank_run() const { return static_cast<std::uint32_t>(int_.value) + 1; }

  /// Makes this token an identifier, reusing the storage of its text.
  void set_ident(std::string_view text, bool whitespace) {
    kind_ = TokenKind::Ident;
    // Overwritten in place (an identifier is never part of the text it replaces).
    text_.text.resize_and_overwrite(text.size(), [text](char* p, std::size_t) {
      text.copy(p, text.size());
      return text.size();
    });
    text_.whitespace = whitespace;
  }

  /// Same kind and equal payloads (identifiers compare their whitespace flag too).
  friend bool operator==(const Token& a, const Token& b);

 private:
  Token(TokenKind kind, std::string text) : kind_(kind), text_{std::move(text), false} {}

  template <class Alt>
  static constexpr TokenKind kind_of() {
    if constexpr (std::is_same_v<Alt, Ident>) {
      return TokenKind::Ident;
    } else if constexpr (std::is_same_v<Alt, String>) {
      return TokenKind::String;
    } else if constexpr (std::is_same_v<Alt, InterpStringBegin>) {
      return TokenKind::InterpStringBegin;
    } else if constexpr (std::is_same_v<Alt, InterpStringPart>) {
      return TokenKind::InterpStringPart;
    } else if constexpr (std::is_same_v<Alt, InterpStringEnd>) {
      return TokenKind::InterpStringEnd;
    } else {
      static_assert(std::is_same_v<Alt, Resource>, "no payload of this kind is read through get_if");
      return TokenKind::Resource;
    }
  }

  TokenKind kind_ = TokenKind::Eof;
  Punct punct_{Punctuation::Tab};
  docs::DocCommentKind doc_kind_ = docs::DocCommentKind::Line;
  docs::DocCommentTarget doc_target_ = docs::DocCommentTarget::FollowingItem;
  // A number token holds one of the two; the other is never read (a punctuation token holds the
  // blanks beyond the first that a joined Tab stands for in `int_`). Together with the bytes above
  // they fill one word, so that a located token is one cache line.
  union {
    Int int_{0};
    Float float_;
  };
  // The text of every kind that has one; empty for the others.
  Ident text_;
};

/// True for the layout tokens a bare lexer yields, line ends and the blanks at the start of a line,
/// which the indentation processor turns into structure.
inline bool is_layout(const Token& t) {
  return t.is(Punctuation::Tab) || t.is(Punctuation::Newline) || t.is(Punctuation::Space);
}

/// The token's text form: source-like ("__EOF__", spellings, quoted strings, DM numbers).
void write_text(std::string& out, const Token& token);
/// The token's text form as a string.
std::string to_text(const Token& token);

void debug_fmt(support::debug::Writer& w, const Token& token);

/// A token with its location: what flows from the lexer to the parser.
struct LocatedToken {
  error::Location location;
  Token token;
  friend bool operator==(const LocatedToken&, const LocatedToken&) = default;
};

void debug_fmt(support::debug::Writer& w, const LocatedToken& token);

/// A first-in first-out queue of located tokens that keeps its storage while it is drained, so
/// that a queue filled and emptied token by token allocates nothing once it is warm.
class TokenQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }
  void push_back(LocatedToken&& t) { items_.push_back(std::move(t)); }
  void push_back(const LocatedToken& t) { items_.push_back(t); }
  /// Removes and returns the oldest token; the queue must not be empty.
  LocatedToken pop_front() {
    LocatedToken t = std::move(items_[head_++]);
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
    return t;
  }
  /// Removes the oldest token into `out`; the queue must not be empty.
  void pop_front_into(LocatedToken& out) {
    out = std::move(items_[head_++]);
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
  }
  /// The i-th token from the oldest.
  const LocatedToken& operator[](std::size_t i) const { return items_[head_ + i]; }
  /// The oldest token; the queue must not be empty.
  LocatedToken& front() { return items_[head_]; }
  /// Removes every token, handing them over oldest first.
  std::vector<LocatedToken> take_all() {
    std::vector<LocatedToken> out(std::make_move_iterator(items_.begin() + static_cast<std::ptrdiff_t>(head_)),
                                  std::make_move_iterator(items_.end()));
    items_.clear();
    head_ = 0;
    return out;
  }

 private:
  std::vector<LocatedToken> items_;
  std::size_t head_ = 0;
};

/// Anything that hands out located tokens one at a time.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  /// The next token, or nothing at the end of the stream.
  virtual std::optional<LocatedToken> next() = 0;
  /// The next token written into `out`, which saves moving it; false at the end of the stream
  /// (`out` is then unspecified).
  virtual bool next_into(LocatedToken& out) {
    std::optional<LocatedToken> t = next();
    if (!t) return false;
    out = std::move(*t);
    return true;
  }

  /// Asks the source to hand out each run of blanks at the start of a line as one Tab token that
  /// carries the run's length (`Token::blank_run`) instead of one Tab or Space token a blank. A
  /// consumer that only counts the blanks, as the indentation processor does, asks for it; the
  /// others see one token a blank. Sources that cannot join them ignore the request.
  virtual void join_line_head_blanks() {}

 protected:
  /// `next` in terms of `next_into`, for sources whose own operation is `next_into`.
  std::optional<LocatedToken> next_via_into() {
    std::optional<LocatedToken> t(std::in_place);
    if (!next_into(*t)) t.reset();
    return t;
  }
};

/// Drops the layout tokens a bare lexer yields (line ends, blanks at the start of a line), which
/// the indentation processor turns into structure in source files. One value written as text has
/// no structure, so blanks and line breaks around it are allowed.
class WithoutLayout final : public TokenSource {
 public:
  explicit WithoutLayout(std::unique_ptr<TokenSource> inner) : inner_(std::move(inner)) {}
  std::optional<LocatedToken> next() override;

 private:
  std::unique_ptr<TokenSource> inner_;
};

}  // namespace quillet::lexer

template <>
struct fmt::formatter<quillet::lexer::Punctuation> : fmt::formatter<std::string_view> {
  auto format(quillet::lexer::Punctuation p, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::lexer::spelling(p), ctx);
  }
};

template <>
struct fmt::formatter<quillet::lexer::Token> : fmt::formatter<std::string_view> {
  auto format(const quillet::lexer::Token& t, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::lexer::to_text(t), ctx);
  }
};

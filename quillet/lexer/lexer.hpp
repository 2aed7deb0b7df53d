#pragma once

// The lexer: the bytes of one DM source file (or one short text) become a stream of located
// tokens (lexer_token.hpp), read through the byte tracker (lexer_source.hpp), with the tables it
// matches punctuation by.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/lexer/lexer_source.hpp"
#include "quillet/lexer/lexer_token.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::lexer {

/// One row of PUNCTUATION_TABLE: a spelling and its kind.
struct PunctEntry {
  std::string_view text;
  Punctuation kind;
};

namespace detail {
constexpr std::array<PunctEntry, PUNCTUATION_COUNT - 1> make_punctuation_table() {
  std::array<PunctEntry, PUNCTUATION_COUNT - 1> table{};
  std::size_t n = 0;
  for (std::size_t k = 0; k < PUNCTUATION_COUNT; ++k) {
    // A close colon is a colon written against what follows: the lexer makes it from a Colon.
    if (static_cast<Punctuation>(k) == Punctuation::CloseColon) continue;
    table[n++] = PunctEntry{PUNCTUATION_ROWS[k].spelling, static_cast<Punctuation>(k)};
  }
  return table;
}
}  // namespace detail

/// What the lexer matches: every kind but CloseColon, in kind order. Apart from the last entry
/// ("in"), sorted by the bytes of the spellings; every proper prefix of a spelling is itself an
/// entry (lexer.cpp checks both).
inline constexpr std::array<PunctEntry, PUNCTUATION_COUNT - 1> PUNCTUATION_TABLE = detail::make_punctuation_table();

/// A half-open range of PUNCTUATION_TABLE indices.
struct SpeedyRange {
  std::uint8_t start;
  std::uint8_t end;
  friend constexpr bool operator==(const SpeedyRange&, const SpeedyRange&) = default;
};

namespace detail {
constexpr std::array<SpeedyRange, 127> make_speedy_table() {
  std::array<SpeedyRange, 127> table{};
  // The last entry ("in") is left out so that "in" is only ever found among identifiers.
  for (std::size_t i = 0; i + 1 < PUNCTUATION_TABLE.size(); ++i) {
    auto first = static_cast<unsigned char>(PUNCTUATION_TABLE[i].text[0]);
    SpeedyRange& r = table[first];
    if (r.start == r.end) r.start = static_cast<std::uint8_t>(i);
    r.end = static_cast<std::uint8_t>(i + 1);
  }
  return table;
}
}  // namespace detail

/// For each byte 0 to 126, the range of PUNCTUATION_TABLE entries whose spelling starts with it;
/// (0, 0) for bytes that start none, "i" included.
inline constexpr std::array<SpeedyRange, 127> SPEEDY_TABLE = detail::make_speedy_table();

/// Whether the current line has started a directive, and how far.
enum class DirectiveState : std::uint8_t { Start, AfterHash, InDirective, TextFollows };

/// Turns the bytes of one file or text into located tokens. Never fails: problems are registered
/// on the context and lexing goes on. After the input it yields one closing Newline, then nothing.
class Lexer final : public TokenSource {
 public:
  /// A lexer over a whole file's bytes (a leading byte-order mark is skipped).
  Lexer(error::Context& context, error::FileId file, std::string bytes);

  /// Reads an opened file to its end (adding the time to the context's reading time) and lexes
  /// it. "i/o error reading file" when reading fails.
  [[nodiscard]] static std::expected<Lexer, error::DMError> from_read(error::Context& context, error::FileId file,
                                                                      support::io::InputFile input);

  /// A lexer over borrowed bytes whose first byte gets `location` (column 0 is taken as column 1).
  static Lexer with_location(error::Context& context, error::Location location, std::string_view bytes);

  /// A lexer over borrowed bytes with a tracker in a given start state.
  Lexer(error::Context& context, LocationTracker tracker);

  std::optional<LocatedToken> next() override { return next_via_into(); }
  bool next_into(LocatedToken& out) override;

  void join_line_head_blanks() override { join_blanks_ = true; }

  /// The location of the last byte read.
  error::Location location() const { return input_.location(); }
  /// The byte tracker, for callers that need how far lexing has read.
  const LocationTracker& tracker() const { return input_; }

 private:
  struct Interp {
    std::string_view terminator;
    std::uint32_t bracket_depth;
  };

  // Every byte goes through here: the put-back byte first, then the tracker. A new line resets the
  // line-head and directive state.
  int read() {
    if (put_back_ >= 0) {
      int b = put_back_;
      put_back_ = -1;
      return b;
    }
    if (input_.at_line_end()) {
      at_line_head_ = true;
      directive_ = DirectiveState::Start;
    }
    int b = input_.step();
    if (b >= 0 && b != '\t' && b != ' ') at_line_head_ = false;
    return b;
  }
  void put_back(int b) {
    if (b < 0) return;
    if (put_back_ >= 0) second_put_back();
    put_back_ = b;
  }
  [[noreturn]] static void second_put_back();
  int skip_ws(bool continuation);
  // `skip_ws` for the common case of a token that directly follows the one before: the next byte
  // (put back or in the buffer) is no blank, so there is nothing to skip and no state to update
  // but the tracker's.
  int skip_ws_inline(bool continuation) {
    auto blank = [](int b) { return b == ' ' || b == '\t' || b == '\r'; };
    if (!continuation) {
      if (put_back_ >= 0) {
        if (!blank(put_back_)) return std::exchange(put_back_, -1);
      } else if (!at_line_head_ && !input_.at_line_end() && input_.offset() < input_.bytes().size() &&
                 !blank(static_cast<unsigned char>(input_.bytes()[input_.offset()]))) {
        return input_.step();
      }
    }
    return skip_ws(continuation);
  }
  // Steps over the bytes from here on for which `plain(byte)` holds, when that needs no per-byte
  // bookkeeping, and gives them; otherwise gives nothing.
  template <class Plain>
  std::string_view take_run(Plain plain) {
    // Only in the middle of a line with nothing put back: stepping over the run byte by byte would
    // then change nothing but the column.
    if (put_back_ >= 0 || at_line_head_ || input_.at_line_end()) return {};
    std::string_view bytes = input_.bytes();
    std::size_t at = input_.offset();
    std::size_t end = at;
    while (end < bytes.size() && plain(static_cast<unsigned char>(bytes[end]))) ++end;
    input_.skip_plain(end - at);
    return bytes.substr(at, end - at);
  }
  std::optional<Punctuation> match_punct(int first);
  std::optional<Token> read_line_comment();
  std::optional<Token> read_block_comment();
  Token read_string(std::string_view terminator, bool continuation);
  Token read_raw_string();
  Token read_resource(error::Location start);
  Token read_number(int first);
  void read_ident(Token& out);
  std::uint32_t take_line_head_blanks();
  void report(error::DMError e);

  std::vector<Interp> interp_stack_;
  LocationTracker input_;
  error::Context* context_;
  int put_back_ = -1;
  bool eof_newline_sent_ = false;
  bool at_line_head_ = true;
  bool colon_may_close_ = true;
  bool join_blanks_ = false;
  DirectiveState directive_ = DirectiveState::Start;
};

}  // namespace quillet::lexer

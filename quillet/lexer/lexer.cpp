// The lexer: bytes to located tokens, with its diagnostics.

#include "quillet/lexer/lexer.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "quillet/base/context.hpp"
#include "support/fatal.hpp"
#include "support/try.hpp"
#include "support/utf8.hpp"

namespace quillet::lexer {

namespace {

using error::DMError;
using error::Location;
using error::Severity;

constexpr bool is_digit(int b) { return b >= '0' && b <= '9'; }
constexpr bool is_hex_digit(int b) { return is_digit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'); }
constexpr bool is_letter(int b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
constexpr bool is_ident_start(int b) { return is_letter(b) || b == '_'; }

// The most blanks one joined Tab stands for; a longer run at the start of a line goes on in the
// next token, so that the count always fits the token.
constexpr std::uint32_t MAX_JOINED_BLANKS = std::uint32_t{1} << 30;

constexpr std::array<bool, 256> make_ident_table() {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = is_ident_start(b) || is_digit(b);
  return t;
}
constexpr std::array<bool, 256> IDENT_CHAR = make_ident_table();

// For a first byte and a second byte, 1 + the index in PUNCTUATION_TABLE of the two-byte spelling
// they make, or 0 when they make none ("in" left out, as in SPEEDY_TABLE).
constexpr std::array<std::array<std::uint8_t, 128>, 127> make_punct_pairs() {
  std::array<std::array<std::uint8_t, 128>, 127> pairs{};
  for (std::size_t i = 0; i + 1 < PUNCTUATION_TABLE.size(); ++i) {
    std::string_view t = PUNCTUATION_TABLE[i].text;
    if (t.size() != 2) continue;
    pairs[static_cast<unsigned char>(t[0])][static_cast<unsigned char>(t[1])] = static_cast<std::uint8_t>(i + 1);
  }
  return pairs;
}
constexpr auto PUNCT_PAIRS = make_punct_pairs();

// What the longest-match scan relies on: the spellings are sorted by their bytes ("in", found
// among identifiers, is last and left out), and every proper prefix of a spelling is one too.
constexpr bool sorted_and_prefix_closed() {
  for (std::size_t i = 0; i + 2 < PUNCTUATION_TABLE.size(); ++i)
    if (!(PUNCTUATION_TABLE[i].text < PUNCTUATION_TABLE[i + 1].text)) return false;
  if (PUNCTUATION_TABLE.back().kind != Punctuation::In) return false;
  for (std::size_t i = 0; i + 1 < PUNCTUATION_TABLE.size(); ++i) {
    std::string_view t = PUNCTUATION_TABLE[i].text;
    for (std::size_t n = 1; n < t.size(); ++n) {
      bool found = false;
      for (const PunctEntry& e : PUNCTUATION_TABLE) found = found || e.text == t.substr(0, n);
      if (!found) return false;
    }
  }
  return true;
}
static_assert(sorted_and_prefix_closed());
static_assert(SPEEDY_TABLE['\t'] == SpeedyRange{0, 1});
static_assert(SPEEDY_TABLE['\n'] == SpeedyRange{1, 2});
static_assert(SPEEDY_TABLE['!'] == SpeedyRange{3, 5});
static_assert(SPEEDY_TABLE['.'] == SpeedyRange{29, 32});
static_assert(SPEEDY_TABLE['/'] == SpeedyRange{32, 36});
static_assert(SPEEDY_TABLE[':'] == SpeedyRange{36, 39});
static_assert(SPEEDY_TABLE['<'] == SpeedyRange{40, 46});
static_assert(SPEEDY_TABLE['{'] == SpeedyRange{60, 62});
static_assert(SPEEDY_TABLE['|'] == SpeedyRange{62, 66});
static_assert(SPEEDY_TABLE['~'] == SpeedyRange{67, 70});
static_assert(SPEEDY_TABLE['i'] == SpeedyRange{0, 0});

// What the lexer relies on to try identifiers before punctuation.
constexpr bool no_spelling_starts_an_identifier() {
  for (int b = 0; b < 127; ++b)
    if (is_ident_start(b) &&
        SPEEDY_TABLE[static_cast<std::size_t>(b)].start != SPEEDY_TABLE[static_cast<std::size_t>(b)].end)
      return false;
  return true;
}
static_assert(no_spelling_starts_an_identifier());

// For each entry of PUNCTUATION_TABLE, whether the next entry is a three-byte spelling that
// continues it. The table is sorted and prefix-closed, so a two-byte spelling is continued by
// at most one longer spelling, right after it.
constexpr std::array<bool, PUNCTUATION_TABLE.size()> make_has_triple() {
  std::array<bool, PUNCTUATION_TABLE.size()> has{};
  for (std::size_t i = 0; i + 1 < PUNCTUATION_TABLE.size(); ++i) {
    std::string_view t = PUNCTUATION_TABLE[i].text;
    std::string_view next = PUNCTUATION_TABLE[i + 1].text;
    has[i] = t.size() == 2 && next.size() == 3 && next.starts_with(t);
  }
  return has;
}
constexpr auto PUNCT_HAS_TRIPLE = make_has_triple();

// What the two tables rely on: every two-byte spelling is continued by at most one three-byte
// spelling, which follows it in the table.
constexpr bool triples_follow_their_pairs() {
  for (std::size_t i = 0; i < PUNCTUATION_TABLE.size(); ++i) {
    std::string_view t = PUNCTUATION_TABLE[i].text;
    if (t.size() != 3) continue;
    if (i == 0 || PUNCTUATION_TABLE[i - 1].text != t.substr(0, 2)) return false;
  }
  return true;
}
static_assert(triples_follow_their_pairs());

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// A byte taken into a literal's text as its Latin-1 character.
void append_latin1(std::string& out, int b) {
  if (b < 0x80) {
    out += static_cast<char>(b);
  } else {
    out += static_cast<char>(0xC0 | (b >> 6));
    out += static_cast<char>(0x80 | (b & 0x3F));
  }
}

// Digits, an optional point with optional digits, an optional exponent with an optional sign.
bool is_float_text(std::string_view t) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < t.size() && is_digit(static_cast<unsigned char>(t[i]))) ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    digits();
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

// Nearest 32-bit float of a checked decimal text, ties to even; beyond the range, infinity.
float parse_f32(const std::string& text) {
  if (text == "inf") return std::numeric_limits<float>::infinity();
  if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
  // strtof rounds correctly and saturates to infinity or zero; the text holds nothing locale-
  // dependent (no point other than '.', which the C locale in force reads).
  return std::strtof(text.c_str(), nullptr);
}

std::string shortest_positional(float f) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace

Lexer::Lexer(error::Context& context, error::FileId file, std::string bytes)
    : input_(file, std::move(bytes)), context_(&context) {}

Lexer::Lexer(error::Context& context, LocationTracker tracker) : input_(std::move(tracker)), context_(&context) {}

std::expected<Lexer, DMError> Lexer::from_read(error::Context& context, error::FileId file,
                                               support::io::InputFile input) {
  auto start = std::chrono::steady_clock::now();
  TESSMAP_ASSIGN_OR_RETURN(auto bytes, read_source(file, input));
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() > 0) context.add_io_time(elapsed);
  return Lexer(context, file, std::move(bytes));
}

Lexer Lexer::with_location(error::Context& context, Location location, std::string_view bytes) {
  Location start = location;
  if (start.column == 0) start.column = 1;
  // The tracker holds the location before the first byte, which then steps onto `location`.
  start.column = static_cast<std::uint16_t>(start.column - 1);
  return Lexer(context, LocationTracker::borrowed(bytes, start, false));
}

void Lexer::report(DMError e) { context_->register_error(std::move(e)); }

void Lexer::second_put_back() { support::fatal("lexer: a second byte put back before a read"); }

int Lexer::skip_ws(bool continuation) {
  bool skipped_line_feed = false;
  for (;;) {
    std::string_view blanks = take_run([](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; });
    if (blanks.find_first_not_of('\r') != std::string_view::npos) colon_may_close_ = false;
    int b = read();
    if (b == '\t' || b == ' ') {
      if (!continuation && at_line_head_) return b;
      colon_may_close_ = false;
      continue;
    }
    if (b == '\r') continue;
    if (continuation && b == '\n' && !skipped_line_feed) {
      skipped_line_feed = true;
      colon_may_close_ = true;
      continue;
    }
    return b;
  }
}

std::optional<Punctuation> Lexer::match_punct(int first) {
  if (first >= 127) return std::nullopt;
  SpeedyRange range = SPEEDY_TABLE[static_cast<std::size_t>(first)];
  std::size_t s = range.start;
  std::size_t e = range.end;
  if (s == e) return std::nullopt;
  std::size_t len = 1;
  std::optional<Punctuation> best;
  if (put_back_ < 0 && !input_.at_line_end()) {
    // The bytes that follow are looked at in the buffer, and only those matched are stepped
    // over; the byte that ended the match is read and put back as the byte-wise loop below
    // does, so that the lexer's state (and the location it reports) is the same.
    const Punctuation one = PUNCTUATION_TABLE[s].kind;
    if (e - s == 1) return one;
    const std::string_view bytes = input_.bytes();
    const std::size_t at = input_.offset();
    if (at >= bytes.size()) return one;
    const auto second = static_cast<unsigned char>(bytes[at]);
    const std::uint8_t two = second < 128 ? PUNCT_PAIRS[static_cast<std::size_t>(first)][second] : 0;
    if (two == 0) {
      put_back(read());
      return one;
    }
    // No spelling holds a line feed past its first byte, so the bytes matched are plain.
    input_.skip_plain(1);
    const PunctEntry& pair = PUNCTUATION_TABLE[two - 1];
    if (!PUNCT_HAS_TRIPLE[two - 1]) return pair.kind;
    if (at + 1 >= bytes.size()) return pair.kind;
    const PunctEntry& triple = PUNCTUATION_TABLE[two];
    if (static_cast<unsigned char>(bytes[at + 1]) == static_cast<unsigned char>(triple.text[2])) {
      input_.skip_plain(1);
      return triple.kind;
    }
    put_back(read());
    return pair.kind;
  }
  for (;;) {
    // Every entry in [s, e) begins with the bytes matched, so the first one is exactly them when it
    // is no longer.
    if (PUNCTUATION_TABLE[s].text.size() == len) best = PUNCTUATION_TABLE[s].kind;
    if (e - s == 1 || len == 3) break;
    int b = read();
    if (b < 0) break;
    // The entries in [s, e) share the bytes matched so far and are sorted, so those that continue
    // with `b` are contiguous.
    std::size_t ns = e, ne = e;
    for (std::size_t i = s; i < e; ++i) {
      std::string_view t = PUNCTUATION_TABLE[i].text;
      if (t.size() > len && static_cast<unsigned char>(t[len]) == b) {
        if (ns == e) ns = i;
        ne = i + 1;
      }
    }
    if (ns == e) {
      put_back(b);
      break;
    }
    s = ns;
    e = ne;
    ++len;
  }
  return best;
}

bool Lexer::next_into(LocatedToken& out) {
  // Writes the token straight into the caller's slot.
  auto located = [&out](Location loc, Token&& token) {
    out.location = loc;
    out.token = std::move(token);
    return true;
  };
  // Punctuation, the commonest token, is built in the slot itself.
  auto punct = [&out](Location loc, Punctuation kind) {
    out.location = loc;
    out.token.set_punct(kind);
    return true;
  };
  bool continuation = false;
  bool reported_illegal = false;
  for (;;) {
    int first = skip_ws_inline(continuation);
    continuation = false;
    if (first < 0) {
      if (eof_newline_sent_) return false;
      eof_newline_sent_ = true;
      Location loc = input_.location();
      if (loc.column != UINT16_MAX) ++loc.column;
      return punct(loc, Punctuation::Newline);
    }
    const Location loc = input_.location();
    if (directive_ == DirectiveState::TextFollows) {
      // The rest of an error or warn directive line is one string, ended by the line feed.
      directive_ = DirectiveState::Start;
      put_back(first);
      return located(loc, read_string("\n", false));
    }
    // No spelling starts with a letter or "_" ("in" is found among identifiers), so identifiers,
    // the commonest tokens, need no punctuation lookup.
    if (is_ident_start(first)) {
      out.location = loc;
      read_ident(out.token);
      return true;
    }
    if (std::optional<Punctuation> found = match_punct(first)) {
      Punctuation kind = *found;
      if (kind == Punctuation::Colon && colon_may_close_) {
        int b = read();
        if (b != '\t' && b != '\n' && b != '\r' && b != ' ') kind = Punctuation::CloseColon;
        put_back(b);
      }
      switch (kind) {
        case Punctuation::BlockComment:
          if (std::optional<Token> doc = read_block_comment()) return located(loc, std::move(*doc));
          continue;
        case Punctuation::LineComment:
          if (std::optional<Token> doc = read_line_comment()) return located(loc, std::move(*doc));
          continue;
        case Punctuation::DoubleQuote: return located(loc, read_string("\"", false));
        case Punctuation::BlockString: return located(loc, read_string("\"}", false));
        case Punctuation::SingleQuote: return located(loc, read_resource(loc));
        case Punctuation::Hash:
          if (directive_ == DirectiveState::Start) directive_ = DirectiveState::AfterHash;
          return punct(loc, kind);
        case Punctuation::LBracket:
        case Punctuation::SafeLBracket:
          if (!interp_stack_.empty()) ++interp_stack_.back().bracket_depth;
          return punct(loc, kind);
        case Punctuation::RBracket:
          if (!interp_stack_.empty() && --interp_stack_.back().bracket_depth == 0) {
            std::string_view terminator = interp_stack_.back().terminator;
            interp_stack_.pop_back();
            return located(loc, read_string(terminator, true));
          }
          colon_may_close_ = true;
          return punct(loc, kind);
        case Punctuation::RParen: colon_may_close_ = true; return punct(loc, kind);
        case Punctuation::Tab:
        case Punctuation::Space:
          // A blank handed out is the first of a run at the start of a line; joined, the run is
          // one token.
          if (join_blanks_) {
            out.location = loc;
            out.token.set_blank_run(take_line_head_blanks());
            return true;
          }
          return punct(loc, kind);
        default: return punct(loc, kind);
      }
    }
    if (is_digit(first)) return located(loc, read_number(first));
    if (first == '\\') {
      at_line_head_ = false;
      continuation = true;
      continue;
    }
    if (first == '@') return located(loc, read_raw_string());
    // One report per call, so that a run of arbitrary bytes does not flood the diagnostics.
    if (!reported_illegal) {
      reported_illegal = true;
      std::string msg = fmt::format("illegal byte 0x{:x}", first);
      if (first >= 32 && first <= 126) msg += fmt::format(" ('{}')", static_cast<char>(first));
      report(DMError(loc, std::move(msg)));
    }
  }
}

std::uint32_t Lexer::take_line_head_blanks() {
  // The first blank is read. The ones after it at the start of a line change nothing but the
  // column as they are read, so they are stepped over at once.
  std::uint32_t count = 1;
  if (put_back_ >= 0 || input_.at_line_end()) return count;
  const std::string_view bytes = input_.bytes();
  const std::size_t at = input_.offset();
  std::size_t end = at;
  while (end < bytes.size() && count < MAX_JOINED_BLANKS && (bytes[end] == '\t' || bytes[end] == ' ')) {
    ++end;
    ++count;
  }
  input_.skip_plain(end - at);
  return count;
}

void Lexer::read_ident(Token& out) {
  // The first byte is the last one taken from the tracker, whether or not it was put back.
  std::string_view bytes = input_.bytes();
  std::size_t start = input_.offset() - 1;
  std::size_t end = start + 1;
  while (end < bytes.size() && IDENT_CHAR[static_cast<unsigned char>(bytes[end])]) ++end;
  input_.skip_plain(end - start - 1);
  int after = read();
  put_back(after);
  bool whitespace = after == ' ' || after == '\t';
  std::string_view text = bytes.substr(start, end - start);
  if (directive_ == DirectiveState::AfterHash) {
    directive_ = (text == "error" || text == "warn") ? DirectiveState::TextFollows : DirectiveState::InDirective;
  }
  if (text.size() == 2 && text[0] == 'i' && text[1] == 'n') {
    out.set_punct(Punctuation::In);
    return;
  }
  colon_may_close_ = true;
  // Reuses the slot's string and its storage.
  out.set_ident(text, whitespace);
}

Token Lexer::read_string(std::string_view terminator, bool continuation) {
  const Location start = input_.location();
  std::string text;
  std::size_t matched = 0;
  bool escaped = false;
  bool interpolation = false;
  for (;;) {
    if (matched == 0 && !escaped) {
      const auto term = static_cast<unsigned char>(terminator[0]);
      text +=
          take_run([term](unsigned char c) { return c != term && c != '\\' && c != '[' && c != '\n' && c != '\r'; });
    }
    int b = read();
    if (b < 0) {
      report(DMError(start, "unterminated string literal"));
      break;
    }
    if (!escaped && b == static_cast<unsigned char>(terminator[matched])) {
      if (++matched == terminator.size()) break;
      continue;
    }
    if (matched == 1 && !escaped && b == static_cast<unsigned char>(terminator[0])) {
      // Two double quotes and "}": the first quote belongs to the text.
      text += terminator[0];
      continue;
    }
    text.append(terminator.substr(0, matched));
    matched = 0;
    if (b == '\n' || b == '\r') {
      if (escaped) {
        // A line continuation: the backslash, the line end and the next line's indentation vanish.
        put_back(skip_ws(true));
        escaped = false;
      } else {
        text += static_cast<char>(b);
      }
    } else if (escaped) {
      text += '\\';
      text += static_cast<char>(b);
      escaped = false;
    } else if (b == '\\') {
      escaped = true;
    } else if (b == '[') {
      interp_stack_.push_back(Interp{terminator, 1});
      interpolation = true;
      break;
    } else {
      text += static_cast<char>(b);
    }
  }
  std::string decoded = support::utf8::from_utf8_or_latin1(std::move(text));
  if (interpolation) {
    if (continuation) return Token(Token::InterpStringPart{std::move(decoded)});
    return Token(Token::InterpStringBegin{std::move(decoded)});
  }
  if (continuation) return Token(Token::InterpStringEnd{std::move(decoded)});
  return Token(Token::String{std::move(decoded)});
}

Token Lexer::read_raw_string() {
  int b = read();
  if (b < 0 || b == '\n') {
    report(DMError(input_.location(), "unterminated raw string"));
    return Token(Token::String{});
  }
  std::string terminator;
  if (b == '{') {
    int c = read();
    if (c == '"') {
      terminator = "\"}";
    } else {
      put_back(c);
      terminator = "{";
    }
  } else if (b == '(') {
    for (;;) {
      int c = read();
      if (c < 0) {
        report(DMError(input_.location(), "unterminated raw string terminator"));
        return Token(Token::String{});
      }
      if (c == ')') break;
      terminator += static_cast<char>(c);
    }
    if (terminator.empty()) {
      report(DMError(input_.location(), "empty raw string terminator"));
      return Token(Token::String{});
    }
  } else {
    terminator = static_cast<char>(b);
  }
  const Location start = input_.location();
  std::string text;
  for (;;) {
    int c = read();
    if (c < 0) {
      report(DMError(start, "unterminated raw string"));
      break;
    }
    text += static_cast<char>(c);
    if (text.ends_with(terminator)) {
      text.resize(text.size() - terminator.size());
      break;
    }
  }
  return Token(Token::String{support::utf8::from_utf8_or_latin1(std::move(text))});
}

Token Lexer::read_resource(Location start) {
  std::string text;
  for (;;) {
    int b = read();
    if (b == '\\')
      b = read();
    else if (b == '\'')
      break;
    if (b < 0) {
      report(DMError(start, "unterminated resource literal"));
      break;
    }
    text += static_cast<char>(b);
  }
  return Token(Token::Resource{support::utf8::from_utf8_or_latin1(std::move(text))});
}

std::optional<Token> Lexer::read_line_comment() {
  docs::DocComment doc{docs::DocCommentKind::Line, docs::DocCommentTarget::FollowingItem, {}};
  bool is_doc = false;
  bool backslash = false;
  int b = read();
  if (b < 0) return std::nullopt;
  if (b == '\n') {
    put_back(b);
    return std::nullopt;
  }
  if (b == '/') {
    is_doc = true;
  } else if (b == '!') {
    is_doc = true;
    doc.target = docs::DocCommentTarget::EnclosingItem;
  } else if (b == '\\') {
    backslash = true;
  }
  std::string text;
  for (;;) {
    // Runs of bytes that need no attention are taken at once (a doc comment keeps them).
    const std::string_view run = take_run([](unsigned char ch) { return ch != '\n' && ch != '\\' && ch != '\r'; });
    if (!run.empty()) {
      if (is_doc) text.append(run);
      backslash = false;
    }
    int c = read();
    if (c < 0) break;
    if (c == '\r') continue;
    if (c == '\n') {
      if (backslash) {
        report(DMError(input_.location(), "backslash in line comment may be commenting out the following line")
                   .with_severity(Severity::Warning));
        backslash = false;
        continue;
      }
      put_back(c);
      break;
    }
    if (is_doc) text += static_cast<char>(c);
    backslash = c == '\\' && !backslash;
  }
  if (!is_doc) return std::nullopt;
  doc.text = support::utf8::from_utf8_or_latin1(std::move(text));
  return Token(std::move(doc));
}

std::optional<Token> Lexer::read_block_comment() {
  docs::DocComment doc{docs::DocCommentKind::Block, docs::DocCommentTarget::FollowingItem, {}};
  bool is_doc = false;
  int prev = -1;
  int b = read();
  if (b < 0) {
    report(DMError(input_.location(), "still skipping comments at end of file"));
    return std::nullopt;
  }
  if (b == '*') {
    is_doc = true;
    prev = '*';
  } else if (b == '!') {
    is_doc = true;
    doc.target = docs::DocCommentTarget::EnclosingItem;
  } else {
    prev = b;
  }
  std::string text;
  std::size_t depth = 1;
  for (;;) {
    // A run of bytes that can neither open nor close a comment, end a line or be a zero byte is
    // taken at once: byte by byte, each would only become the previous byte in turn.
    const std::string_view run =
        take_run([](unsigned char ch) { return ch != '*' && ch != '/' && ch != '\n' && ch != '\0'; });
    if (!run.empty()) {
      if (is_doc) {
        if (prev > 0) text += static_cast<char>(prev);
        text.append(run.substr(0, run.size() - 1));
      }
      prev = static_cast<unsigned char>(run.back());
    }
    int c = read();
    if (c < 0) {
      report(DMError(input_.location(), "still skipping comments at end of file"));
      break;
    }
    if (prev == '/' && c == '*') {
      ++depth;
    } else if (prev == '*' && c == '/') {
      if (--depth == 0) break;
    }
    // A zero byte counts as no byte.
    if (is_doc && prev > 0) text += static_cast<char>(prev);
    prev = c;
  }
  if (!is_doc || text.empty()) return std::nullopt;
  doc.text = support::utf8::from_utf8_or_latin1(std::move(text));
  return Token(std::move(doc));
}

Token Lexer::read_number(int first) {
  std::string text(1, static_cast<char>(first));
  unsigned radix = 10;
  bool is_float = false;
  if (first == '0') {
    int b = read();
    if (b == 'x') {
      radix = 16;
    } else {
      put_back(b);
      radix = 8;
    }
  }
  bool sign_allowed = false;
  for (;;) {
    int b = read();
    if (b < 0) break;
    if (b == '_') continue;
    if (radix == 16 ? is_hex_digit(b) : is_digit(b)) {
      text += static_cast<char>(b);
      sign_allowed = false;
      continue;
    }
    if (b == '.' || b == 'e' || b == 'E') {
      // In radix 16 "e" and "E" are digits, so only "." gets here, and it makes no float.
      text += static_cast<char>(b);
      if (radix != 16) {
        is_float = true;
        if (b != '.') sign_allowed = true;
      }
      continue;
    }
    if ((b == '+' || b == '-') && sign_allowed) {
      text += static_cast<char>(b);
      continue;
    }
    if (b == '#') {
      // "1.#INF" and "1.#IND": at most three more bytes, the first that does not fit included.
      text += '#';
      constexpr std::string_view WANT[] = {"I", "N", "FD"};
      std::string tail;
      for (std::string_view want : WANT) {
        int c = read();
        if (c < 0) break;
        append_latin1(text, c);
        if (c >= 0x80 || want.find(static_cast<char>(c)) == std::string_view::npos) break;
        tail += static_cast<char>(c);
      }
      if (tail == "INF") text = "inf";
      if (tail == "IND") text = "NaN";
      is_float = true;
      radix = 10;
      break;
    }
    put_back(b);
    break;
  }

  const Location loc = input_.location();
  if (!is_float) {
    std::int64_t value = 0;
    const char* reason = nullptr;
    // Left to right: the first problem met is the one reported.
    for (char c : text) {
      int d = digit_value(c);
      if (d >= static_cast<int>(radix)) {
        reason = "invalid digit found in string";
        break;
      }
      value = value * radix + d;
      if (value > std::numeric_limits<std::int32_t>::max()) {
        reason = "number too large to fit in target type";
        break;
      }
    }
    if (reason == nullptr) return Token(Token::Int{static_cast<std::int32_t>(value)});
    if (radix == 10) {
      // Only an overflow gets here: the literal becomes the nearest float.
      float f = parse_f32(text);
      std::string shown = shortest_positional(f);
      if (shown != text) {
        report(DMError(loc, fmt::format("precision loss of integer constant: \"{}\" to {}", text, shown))
                   .with_severity(Severity::Warning)
                   .with_errortype(error::DiagnosticId::IntegerPrecisionLoss));
      }
      return Token(Token::Float{f});
    }
    report(DMError(loc, fmt::format("bad base-{} integer \"{}\": {}", radix, text, reason)));
    return Token(Token::Int{0});
  }
  if (text != "inf" && text != "NaN" && !is_float_text(text)) {
    report(DMError(loc, fmt::format("bad float \"{}\": invalid float literal", text)));
    return Token(Token::Float{0.0f});
  }
  return Token(Token::Float{parse_f32(text)});
}

}  // namespace quillet::lexer

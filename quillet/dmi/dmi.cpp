/*
 * Turns Description text into `Metadata` in one pass over its lines, then answers index and
 * rectangle questions about the result. After the header check, lines are split into keys and
 * values that set the sheet's frame size or fill the open state; the first rejected line ends the
 * parse with its error. A state stays open until the next state line or the end of input, and its
 * images join the running offset when it closes, since its directions and frames arrive after its
 * name.
 */
#include "quillet/dmi/dmi.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "support/debug_form.hpp"
#include "support/utf8.hpp"

namespace quillet::dmi {

namespace {

// On overflow `r` holds the wrapped sum, so it is returned only when the sum fits: UINT64_MAX - 2
// plus 7 gives UINT64_MAX, not 4.
constexpr std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

constexpr std::uint64_t mul_saturating(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

constexpr std::string_view HEADER_BEGIN = "# BEGIN DMI";
constexpr std::string_view HEADER_VERSION = "version = 4.0";
constexpr std::string_view END_LINE = "# END DMI";

// The lines of a text: split at line feeds, a carriage return before a line feed dropped, the text
// after the last line feed a line only when it is not empty.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  // A blank line comes back as an empty view and the end of the text as nullopt, so callers can
  // tell them apart: "a\n\n" gives "a", "", then nullopt.
  std::optional<std::string_view> next() {
    if (rest_.empty()) return std::nullopt;
    ++number_;
    std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
      std::string_view line = rest_;
      rest_ = {};
      return line;
    }
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  /// The 1-based number of the line `next` gave last.
  std::size_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::size_t number_ = 0;
};

// An unsigned decimal with an optional leading '+', and nothing else.
template <class T>
std::optional<T> read_unsigned(std::string_view text) {
  // `from_chars` takes no '+', so it is removed here; the digit test then refuses "+", "++1" and
  // "-3".
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The error code catches a value too large for T (256 for 8 bits), the end pointer catches text
  // left over ("3x").
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A 32-bit float in decimal notation ("1", "0.5", "-2e3", "inf", "nan"), an optional leading '+'.
// A value beyond the float range does not read.
std::optional<float> read_float(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // With its '+' gone, "+-1" would otherwise read as -1.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string quote_text(std::string_view text) {
  std::string out;
  support::debug::write_quoted(out, text);
  return out;
}

// Good for one text: `run` moves the metadata out, and the offset and name counts are not reset.
class Parser {
 public:
  std::expected<Metadata, support::IoError> run(std::string_view text) {
    Lines lines(text);
    std::optional<std::string_view> first = lines.next();
    std::optional<std::string_view> second = lines.next();
    // An absent line compares unequal to every string, so a text of fewer than two lines fails
    // here too and shows up as None in the message.
    if (first != HEADER_BEGIN || second != HEADER_VERSION) {
      using Pair = std::pair<std::optional<std::string_view>, std::optional<std::string_view>>;
      return std::unexpected(support::IoError::custom("Wrong dmi metadata header. Expected " +
                                                      support::debug::to_debug(Pair(HEADER_BEGIN, HEADER_VERSION)) +
                                                      ", got " + support::debug::to_debug(Pair(first, second))));
    }
    while (std::optional<std::string_view> raw = lines.next()) {
      // Tested on the raw line as a prefix: "# END DMI and more" ends the parse, while an indented
      // end line goes on to `line` and fails there. A text without an end line is accepted.
      if (raw->starts_with(END_LINE)) break;
      // Set before the line is parsed, because `fail` puts it in the message; the first line after
      // the header is 3.
      line_ = lines.number();
      if (auto ok = line(*raw); !ok) return std::unexpected(std::move(ok.error()));
    }
    // No further state line follows the last state, so without this call it would be missing from
    // `states`.
    close_state();
    return std::move(metadata_);
  }

 private:
  std::unexpected<support::IoError> fail(const std::string& message) const {
    return std::unexpected(
        support::IoError::custom("Bad dmi metadata, line " + std::to_string(line_) + ": " + message));
  }

  std::expected<void, support::IoError> line(std::string_view raw) {
    std::string_view text = support::utf8::trim_white_space(raw);
    if (text.empty()) return fail("empty line before \"# END DMI\"");
    // The first " = " splits, so a value may hold another one. Trimming has already removed a
    // trailing blank, so "width = " with no value fails here and not as a bad number.
    std::size_t eq = text.find(" = ");
    if (eq == std::string_view::npos) return fail("no \" = \" in " + quote_text(text));
    std::string_view key = text.substr(0, eq);
    std::string_view value = text.substr(eq + 3);

    if (key == "width" || key == "height") {
      auto n = read_unsigned<std::uint32_t>(value);
      if (!n) return not_a_number(key, value, "an unsigned 32-bit number");
      // A frame size of 0 would leave no frames in a row and divide by zero when cutting.
      if (*n == 0) return fail(std::string(key) + " 0: a frame must be at least one pixel");
      (key == "width" ? metadata_.width : metadata_.height) = *n;
      return {};
    }
    // Accepted anywhere, even before the first state, and its value is not looked at.
    if (key == "hotspot") return {};
    if (key == "state") return open_state(value);

    static constexpr std::string_view STATE_KEYS[] = {"dirs", "frames", "delay", "loop", "rewind", "movement"};
    // Comes before the open-state test, so a misspelt key is reported as unknown wherever it
    // stands.
    if (std::find(std::begin(STATE_KEYS), std::end(STATE_KEYS), key) == std::end(STATE_KEYS)) {
      return fail("unknown key " + quote_text(key));
    }
    if (!state_) return fail(std::string(key) + " before the first state");
    State& state = *state_;

    if (key == "dirs") {
      auto n = read_unsigned<std::uint8_t>(value);
      if (!n) return not_a_number(key, value, "an unsigned 8-bit number");
      // The cast below relies on this check: `image_count` multiplies by the enum's value and
      // `index_of_dir` switches over just these three.
      if (*n != 1 && *n != 4 && *n != 8) return fail("dirs " + std::to_string(*n) + " is not 1, 4 or 8");
      state.dirs = static_cast<Dirs>(*n);
    } else if (key == "frames") {
      auto n = read_unsigned<std::uint64_t>(value);
      if (!n) return not_a_number(key, value, "an unsigned number");
      // Both a frames line and a delay line replace `One`, so frames can be given once and must
      // come before delay.
      if (!std::holds_alternative<Frames::One>(state.frames.value)) {
        return fail("frames after the frames of state " + quote_text(state.name) + " were set");
      }
      state.frames.value = Frames::Count{*n};
    } else if (key == "delay") {
      // The flag is needed because `frames` cannot show it: after "frames = 2" and "delay = 1,1"
      // the value is still `Count{2}`.
      if (delay_seen_) return fail("second delay line for state " + quote_text(state.name));
      delay_seen_ = true;
      return delay(state, value);
    } else if (key == "loop") {
      auto n = read_unsigned<std::uint32_t>(value);
      if (!n) return not_a_number(key, value, "an unsigned 32-bit number");
      state.loop = *n;
    } else {
      auto n = read_unsigned<std::uint8_t>(value);
      if (!n) return not_a_number(key, value, "an unsigned 8-bit number");
      (key == "rewind" ? state.rewind : state.movement) = *n != 0;
    }
    return {};
  }

  std::unexpected<support::IoError> not_a_number(std::string_view key, std::string_view value,
                                                 std::string_view what) const {
    return fail(std::string(key) + " value " + quote_text(value) + " is not " + std::string(what));
  }

  std::expected<void, support::IoError> open_state(std::string_view value) {
    // The name is the value without its first and last byte, the quotes; cutting a byte off a
    // multi-byte character would leave a broken name.
    auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (value.size() < 2 || !is_ascii(value.front()) || !is_ascii(value.back())) {
      return fail("state value " + quote_text(value) + " is not a quoted name");
    }
    std::string_view name = value.substr(1, value.size() - 2);
    if (name.find_first_of("\\\"") != std::string_view::npos) {
      return fail("state name " + quote_text(name) + " holds a backslash or a double quote");
    }
    // Must precede the lines below: it moves `offset_` past the previous state and appends that
    // state, which makes `states.size()` the position the new one will take.
    close_state();
    // A new name starts at 0, so "open", "shut", "open" get the keys (open, 0), (shut, 0) and
    // (open, 1).
    std::uint32_t& seen = occurrences_[name];
    metadata_.state_names.emplace(std::pair<std::string, std::uint32_t>(name, seen), metadata_.states.size());
    state_.emplace();
    state_->name = name;
    state_->offset = offset_;
    state_->occurrence = seen;
    ++seen;
    delay_seen_ = false;
    return {};
  }

  // Reads comma-separated delays without trimming the pieces, so "1, 2" and "1,,2" fail. Delays
  // that are all 1 are stored as a plain count.
  std::expected<void, support::IoError> delay(State& state, std::string_view value) {
    std::vector<float> delays;
    for (std::size_t start = 0;;) {
      std::size_t comma = value.find(',', start);
      std::string_view piece = value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
      std::optional<float> d = read_float(piece);
      if (!d) return fail("delay " + quote_text(piece) + " is not a 32-bit float");
      delays.push_back(*d);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    // True for an empty list as well, so "frames = 0" with "delay = 4" stays `Count{0}`.
    auto all_one = [&] { return std::all_of(delays.begin(), delays.end(), [](float f) { return f == 1.0f; }); };
    if (auto* count = std::get_if<Frames::Count>(&state.frames.value)) {
      // Surplus delays are cut before the test for ones: 2 frames with 1,1,5 remain `Count{2}`. A
      // shorter list that is not all ones replaces the count, so 3 frames with 1,2 become 2.
      if (delays.size() > count->n) delays.resize(static_cast<std::size_t>(count->n));
      if (!all_one()) state.frames.value = Frames::Delays{std::move(delays)};
    } else if (all_one()) {
      state.frames.value = Frames::Count{delays.size()};
    } else {
      state.frames.value = Frames::Delays{std::move(delays)};
    }
    return {};
  }

  void close_state() {
    if (!state_) return;
    // The closing state already holds its own offset; this moves on to the next one's. A state at
    // 0 with 2 frames in 4 directions puts the next at 8.
    offset_ = add_saturating(offset_, state_->image_count());
    metadata_.states.push_back(std::move(*state_));
    state_.reset();
  }

  Metadata metadata_;
  // The state being filled, empty until the first state line; it enters `metadata_.states` when
  // closed.
  std::optional<State> state_;
  bool delay_seen_ = false;
  std::uint64_t offset_ = 0;
  std::size_t line_ = 0;
  // Names are views into the text, which outlives the parse.
  std::unordered_map<std::string_view, std::uint32_t> occurrences_;
};

}  // namespace

std::uint64_t Frames::count() const {
  if (const auto* c = std::get_if<Count>(&value)) return c->n;
  if (const auto* d = std::get_if<Delays>(&value)) return d->delays.size();
  return 1;
}

std::uint64_t State::image_count() const { return mul_saturating(frames.count(), dir_count(dirs)); }

std::uint64_t State::index_of_dir(std::uint8_t dir) const {
  std::uint64_t place = 0;
  switch (dirs) {
    case Dirs::One: break;
    case Dirs::Four: place = dir == 1 ? 1 : dir == 4 ? 2 : dir == 8 ? 3 : 0; break;
    case Dirs::Eight:
      // Indexed by the direction flags; 0 for south and every value that is no direction.
      static constexpr std::uint8_t EIGHT[] = {0, 1, 0, 0, 2, 6, 4, 0, 3, 7, 5};
      // North-west (9) gives place 7, so a state at offset 16 answers 23; 12 is inside the table's
      // range limit test's far side and gives 0.
      place = dir < std::size(EIGHT) ? EIGHT[dir] : 0;
      break;
  }
  return add_saturating(offset, place);
}

// Occurrence 0 selects the first state of that name. The pointer leads into `states`, so changing
// that vector can invalidate it.
const State* Metadata::state_by_name(std::string_view name) const {
  auto it = state_names.find(std::pair<std::string_view, std::uint32_t>(name, 0));
  if (it == state_names.end() || it->second >= states.size()) return nullptr;
  return &states[it->second];
}

Rect Metadata::frame_rect(std::uint64_t index, std::uint32_t sheet_width) const {
  std::uint64_t per_row = width == 0 ? 0 : sheet_width / width;
  if (per_row == 0) return Rect{std::numeric_limits<std::uint64_t>::max(), 0, width, height};
  // The column is below `per_row`, so x stays under the sheet width and cannot overflow; y can,
  // and saturates. With 32-pixel frames in a 100-pixel sheet 3 fit a row, so index 3 lies at (0,
  // 32).
  return Rect{(index % per_row) * width, mul_saturating(index / per_row, height), width, height};
}

std::expected<Metadata, support::IoError> parse_metadata(std::string_view text) {
  if (text.empty()) return Metadata{};
  return Parser().run(text);
}

}  // namespace quillet::dmi

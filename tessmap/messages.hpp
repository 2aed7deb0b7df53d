#pragma once

// Every message the renderer, the sprite builder and the icon cache print while maps render goes
// through here: one table says which stream each kind of message goes to and whether a run prints
// it once or every time. A render may meet the same problem on thousands of tiles, so most kinds
// are printed once per run.

#include <array>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tessmap::messages {

/// Where a message goes.
enum class Stream : std::uint8_t { Stdout, Stderr };

/// The kinds of message.
enum class Kind : std::uint8_t {
  /// A prefab whose type path the object tree does not have.
  BadPath,
  /// A map that places a key its dictionary does not define (once per map).
  UndefinedKey,
  /// An atom whose sprite has no icon.
  NoIcon,
  /// A sprite whose icon has no such state.
  BadIconState,
  /// An atom's plane or layer that is not a number.
  NotANumber,
  /// An icon file that failed to load (once per load, which the icon cache makes once per path).
  IconLoadFailed,
};

/// One row of the table.
struct KindRow {
  Kind kind;
  Stream stream;
  /// Printed once per run (per text, or per the key given), else every time.
  bool once;
};

/// Every kind, in the order of `Kind`.
inline constexpr auto MESSAGE_KINDS = std::to_array<KindRow>({
    {Kind::BadPath, Stream::Stdout, true},
    {Kind::UndefinedKey, Stream::Stderr, true},
    {Kind::NoIcon, Stream::Stdout, false},
    {Kind::BadIconState, Stream::Stderr, true},
    {Kind::NotANumber, Stream::Stderr, false},
    {Kind::IconLoadFailed, Stream::Stderr, false},
});

/// Prints a message of a kind that is printed every time: `text` and a line break, in one write
/// to the kind's stream. Needs no run: these kinds remember nothing.
void print(Kind kind, std::string_view text);

/// The messages of one run, shared by every render of it: what was printed of the kinds printed
/// once. Two renders that meet the same text at the same moment may both print it.
class RenderMessages {
 public:
  /// Prints `text` and a line break to the kind's stream: every time, or once per run for the
  /// kinds printed once (looked up under the read lock, printed with no lock held, then added
  /// under the write lock).
  void report(Kind kind, std::string_view text) { report(kind, text, text); }

  /// `report`, with `key` instead of the text deciding whether a once-printed message was printed.
  void report(Kind kind, std::string_view key, std::string_view text);

 private:
  std::shared_mutex mutex_;
  std::unordered_set<std::string> seen_;
};

}  // namespace tessmap::messages

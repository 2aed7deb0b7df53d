#pragma once

// Lexing ahead of the preprocessor: lexing does not depend on macros, so the code files that an
// environment's `#include` lines name can be read and lexed on the thread pool before the
// preprocessor reaches them, into token buffers that it then reads in place of a lexer. The
// preprocessor still decides what is included and in which order: a buffer is only ever taken
// when it asks for that file, one it never asks for is dropped, and a file whose buffer is not
// there (or failed) is read and lexed as it would be without any of this. What the lexer of a
// buffered file registers on the context is kept with the buffer, each diagnostic with the number
// of tokens handed out before it, and registered when the preprocessor reads that far: in the
// order a lexer reading at the preprocessor's pace would have registered it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/diagnostic.hpp"
#include "quillet/lexer_token.hpp"
#include "quillet/location.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::preprocessor {

/// At most this many files are lexed ahead of the preprocessor at once, buffered or being
/// lexed: the window is what keeps the buffers' memory small (a whole game's tokens take ten
/// times its source), and a few dozen files keep every worker busy.
inline constexpr std::size_t MAX_FILES_AHEAD = 16;

/// The file an `#include` of `text` (separators either way) names: the first of `including_dir`
/// (the folder of the file that holds the directive) and `env_dir` (the environment's folder) in
/// which it exists; nothing when neither has it.
[[nodiscard]] std::optional<std::filesystem::path> find_include(
    std::string text, const std::optional<std::filesystem::path>& including_dir,
    const std::optional<std::filesystem::path>& env_dir);

/// A code file read and lexed whole, located in a stand-in file until it is read: the tokens, the
/// lexer's position after each, and what the lexer registered on the way.
struct LexedFile {
  /// The file id a file is lexed under before the preprocessor registers it.
  static constexpr error::FileId STAND_IN = 0xFFFE;

  std::vector<lexer::LocatedToken> tokens;
  /// For each token, the location of the last byte the lexer had read once it handed it out.
  std::vector<error::Location> ends;
  /// The lexer's location before its first token.
  error::Location start;
  /// Each diagnostic with the number of tokens handed out before the lexer registered it.
  std::vector<std::pair<std::size_t, error::DMError>> diagnostics;
  /// The size of the file's bytes, as a lexer's tracker holds them.
  std::size_t bytes = 0;
  /// The time spent reading the file.
  std::chrono::steady_clock::duration read_time{0};
  /// The code files that its `#include` lines name, found as the preprocessor finds them, in order.
  std::vector<std::filesystem::path> includes;
};

/// Reads a buffered file as its lexer would hand it out, located in the file the preprocessor
/// registered for it, registering the lexer's diagnostics on the way.
class LexedReader {
 public:
  LexedReader(error::Context& context, error::FileId file, LexedFile lexed)
      : context_(&context), file_(file), lexed_(std::move(lexed)) {}

  /// The next token into `out`; false at the end.
  bool next_into(lexer::LocatedToken& out) {
    if (next_diagnostic_ < lexed_.diagnostics.size() && lexed_.diagnostics[next_diagnostic_].first <= next_)
      register_diagnostics();
    if (next_ == lexed_.tokens.size()) return false;
    out = std::move(lexed_.tokens[next_++]);
    out.location.file = file_;
    return true;
  }
  /// The location of the last byte read, as the file's lexer would give it.
  error::Location location() const;
  /// The size of the file's bytes.
  std::size_t bytes() const { return lexed_.bytes; }

 private:
  void register_diagnostics();

  error::Context* context_;
  error::FileId file_;
  LexedFile lexed_;
  std::size_t next_ = 0;
  std::size_t next_diagnostic_ = 0;
};

/// Lexes code files ahead of one preprocessor on the thread pool, following the `#include` lines
/// of the files it opens: the environment file first, then every file it takes.
class LexAhead {
 public:
  /// Lexing ahead of an environment whose folder is `env_dir`, lexers joining the blanks at the
  /// start of a line when `join_blanks`. Null when the pool has a single thread, where lexing
  /// ahead would only add the buffers' cost.
  static std::unique_ptr<LexAhead> start(const std::optional<std::filesystem::path>& env_dir, bool join_blanks);
  ~LexAhead();
  LexAhead(const LexAhead&) = delete;
  LexAhead& operator=(const LexAhead&) = delete;

  /// The environment file, at `path`, is open with these bytes: the files it includes are lexed
  /// next.
  void opened_environment(const std::filesystem::path& path, std::string_view bytes);
  /// The buffer of the code file at `path` (as `find_include` gave it), when it was lexed ahead
  /// without fault; the preprocessor is about to read it. Waits for it when it is being lexed.
  /// The files it includes are lexed next.
  std::optional<LexedFile> take(const std::filesystem::path& path);

  /// What the lexing ahead keeps (preprocessor_lex_ahead.cpp); only `start` makes one.
  struct State;
  explicit LexAhead(std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace quillet::preprocessor

#pragma once

// The parse of an environment in two threads: the preprocessor and the indentation processor run
// on a thread of their own, ahead of the parser, and hand it their tokens in batches. They
// register what they register (source files, diagnostics, reading time) on a staging context of
// their own; each batch carries that with the position in the stream where it was registered,
// and the parser's side registers it on the load's context when the parser reads that far. The
// parser therefore sees the same tokens, and the load's context gets the same files and
// diagnostics in the same order, as when the parser pulls every token through the stages itself.

#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <variant>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/lexer/lexer_token.hpp"

namespace quillet {

/// The tokens handed over at once. Large enough that the threads seldom meet, small enough that
/// the parser starts at once.
inline constexpr std::size_t PIPELINE_BATCH_TOKENS = 1024;

/// The batches that may wait for the parser; bounds the memory of a producer running ahead.
inline constexpr std::size_t PIPELINE_MAX_BATCHES = 8;

/// A context for a stage that runs on another thread than the load: the load's configuration and
/// source files at the start, and what was registered on it since, taken out in order.
class StagingContext {
 public:
  /// One thing registered: a source file's path, a diagnostic, or reading time.
  using Staged = std::variant<std::filesystem::path, error::DMError, std::chrono::steady_clock::duration>;

  explicit StagingContext(const error::Context& load);

  /// The context the stage registers on.
  error::Context& context() { return context_; }
  /// True when something was registered since the last `take`.
  bool changed() const {
    return context_.file_list().size() != files_ || context_.errors().size() != errors_ ||
           context_.io_time() != io_time_;
  }
  /// Appends what was registered since the last call: the files first, then the diagnostics,
  /// then the reading time (no diagnostic names a file registered after it).
  void take(std::vector<Staged>& out);
  /// Registers `staged` on the load's context.
  static void replay(error::Context& load, Staged&& staged);

 private:
  error::Context context_;
  std::size_t files_ = 0;
  std::size_t errors_ = 0;
  std::chrono::steady_clock::duration io_time_{0};
};

/// The token stream of `inner`, produced on a thread of its own and read here. `inner` registers
/// on `staging`'s context only; what it registers reaches `load` as the stream is read. When no
/// thread can be started, the stream is read through `inner` here, with the same result.
/// `stopped` is set once the stream is no longer read (it is dropped): the stages may watch it to
/// spare work whose result nobody takes, as the preprocessor's `expand_until` does. When the stream
/// is dropped, the stages are freed by a task of `releases`, off the reader's path: its owner
/// waits for it before anything the stages point into goes.
[[nodiscard]] std::unique_ptr<lexer::TokenSource> pipelined(error::Context& load,
                                                            std::unique_ptr<StagingContext> staging,
                                                            std::unique_ptr<lexer::TokenSource> inner,
                                                            std::shared_ptr<std::atomic<bool>> stopped,
                                                            tbb::task_group& releases);

}  // namespace quillet

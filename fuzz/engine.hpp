#pragma once

// A small coverage-guided fuzzer for the code that reads what a user hands the tool: the front
// end, maps, icon metadata and PNG files, the PNG writer's deflater, the command line and
// render-many requests (the targets of fuzz/registry.hpp). The libraries are compiled with
// -fsanitize-coverage=trace-pc plus the sanitizers; coverage.cpp counts the edges they run into a
// bitmap, and the engine mutates a corpus of inputs, keeping those that reach a new hit-count
// bucket of some edge. The inputs run in a child process, so that a sanitizer report, a fatal
// stop, a hang or an allocation beyond the limit ends only the child: the supervisor saves the
// input that did it and starts the next child.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// Size of the edge bitmap: a power of two, so that an edge hash is masked into it.
inline constexpr std::size_t MAP_SIZE = std::size_t{1} << 16;

/// The hit count of each edge since the last `reset_coverage`, saturating at 255.
extern std::uint8_t coverage_map[MAP_SIZE];

/// Clears the hit counts and the calling thread's previous location.
void reset_coverage();

/// Where some of a target's seeds come from. Paths are taken from the working directory, the
/// repository's root where fuzz/campaigns.sh and the seed tests run.
struct SeedSource {
  enum class Kind {
    /// Every file below the directory `path` whose name ends in one of `suffixes` (any name when
    /// there are none), or the file `path` itself: one seed a file.
    Files,
    /// The file `path`, one seed a line but empty lines and "#" comments.
    Lines,
    /// Every file below `path` in the directory that `--written-seeds` names, where a program
    /// wrote them (tessmap-fuzz-png-seeds writes the png target's).
    Written,
  };
  Kind kind;
  std::string_view path;
  std::span<const std::string_view> suffixes = {};
};

/// One fuzz target: a function of the input bytes that must end without a sanitizer report, a
/// fatal stop, a hang or unbounded memory, whatever the bytes.
struct Target {
  std::string_view name;
  std::string_view description;
  /// Runs once in the process that runs inputs, before the first (files on disk, worker threads).
  void (*setup)();
  /// Runs one input.
  void (*run)(std::string_view data);
  /// Tokens the mutator inserts whole.
  std::span<const std::string_view> dictionary;
  /// Default upper bound on an input's size.
  std::size_t max_len;
  /// The seeds a campaign starts from and the seed test replays (`--target-seeds`).
  std::span<const SeedSource> seeds;
};

/// Seeds named on the command line.
struct Seeds {
  /// Files, or directories searched recursively, whose contents are one seed each.
  std::vector<std::filesystem::path> files;
  /// Files each of whose lines (but empty ones and "#" comments) is one seed.
  std::vector<std::filesystem::path> lines;
};

/// Adds the target's own seeds to `seeds`, the written ones from below `written_dir`; what is
/// wrong when a source is missing or gives no seed.
[[nodiscard]] std::expected<void, std::string> add_target_seeds(const Target& target,
                                                                const std::filesystem::path& written_dir, Seeds& seeds);

/// A directory of this fuzzing process's own (on a memory file system when there is one), for
/// targets that need files; made before the first input runs and removed at the end.
const std::filesystem::path& scratch_dir();

/// The stack inputs run with, in bytes; threads that a target starts should have as much.
std::size_t input_stack_size();

/// Bounds beyond which an input is a finding even without a sanitizer report.
struct Limits {
  /// An input running this long is a hang; its process is stopped.
  unsigned timeout_ms = 2000;
  /// An input slower than this is kept as a slow finding.
  unsigned slow_ms = 250;
  /// Live heap beyond this stops the process as out of memory.
  std::size_t hard_memory = std::size_t{1} << 30;
  /// An input whose peak heap exceeds this base plus `memory_per_byte` times its size is kept as
  /// a memory finding.
  std::size_t memory_base = std::size_t{64} << 20;
  std::size_t memory_per_byte = std::size_t{4} << 10;
  /// The stack of the thread that runs inputs. With the sanitizers at -O2 a frame takes several
  /// times its release size, and the parser's and folder's depth limits are set for a release
  /// worker's 4 MiB; so the fuzz build gets room enough for them, and a recursion that overflows
  /// it is one that no limit bounds. The release replay (fuzz-replay preset) is run with 4096.
  std::size_t stack_kib = std::size_t{64} << 10;
};

/// What one campaign is told.
struct CampaignOptions {
  /// Receives corpus/, findings/ and summary.txt; a corpus already there is resumed.
  std::filesystem::path out_dir;
  /// What seeds the corpus.
  Seeds seeds;
  double seconds = 60;
  /// Upper bound on an input's size; 0 takes the target's.
  std::size_t max_len = 0;
  std::uint64_t rng_seed = 1;
  Limits limits;
};

/// Runs a campaign until `seconds` have passed; returns the process exit status.
int run_campaign(const Target& target, const CampaignOptions& options);

/// Shrinks a failing input while it fails the same way and writes the result to `out`.
int reduce(const Target& target, const std::filesystem::path& input, const std::filesystem::path& out,
           const Limits& limits);

/// Runs each file, then each seed, once in this process (a failure shows its report directly)
/// and prints its time and peak heap.
int run_inputs(const Target& target, std::span<const std::filesystem::path> files, const Seeds& seeds,
               const Limits& limits);

}  // namespace fuzz

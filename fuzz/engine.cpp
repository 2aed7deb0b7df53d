#include "fuzz/engine.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include "support/command_thread.hpp"
#include "support/input_file.hpp"
#include "testing/scratch_dir.hpp"

extern "C" {
// Leaks are not looked for (children end with _exit); every report stops the process.
const char* __asan_default_options() { return "detect_leaks=0:handle_abort=1:allocator_may_return_null=0"; }
// Stopping at the first undefined behaviour report gives the process a failing status, which the
// supervisor can then classify as a crash.
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (its header is not installed with g++ 12).
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();
#else
// The release replay has no sanitizer runtime: no heap accounting and no stack traces.
void __sanitizer_print_stack_trace() {}
#endif
}

namespace fuzz {

namespace {

using Clock = std::chrono::steady_clock;

// Exit statuses of a process that ran inputs, besides 0 (all well) and whatever a sanitizer
// report or a fatal stop chose.
constexpr int HANG_EXIT = 71;
// Chosen by the allocation hook when live bytes pass the hard limit. MEMORY_EXIT is the milder
// case: the run finished, but its peak was above the budget for its size.
constexpr int OOM_EXIT = 72;
// This status and MEMORY_EXIT come from single runs during reduction. A campaign child saves slow
// and memory findings itself and carries on.
constexpr int SLOW_EXIT = 73;
constexpr int MEMORY_EXIT = 74;

// The largest input the supervisor can be told about.
constexpr std::size_t INPUT_CAPACITY = std::size_t{1} << 20;

// Findings kept per signature (crashes) and per kind (hangs, slow and memory findings), so that
// one fault met again and again does not fill the disk.
constexpr unsigned KEEP_PER_SIGNATURE = 3;
constexpr unsigned KEEP_PER_KIND = 20;

// Set before any fork, so children inherit the path. They leave through _exit, which runs no
// destructors, so the directory stays until the supervisor's guard goes.
std::filesystem::path scratch;

// The scratch directory of one command, on a memory file system when there is one, removed with
// everything in it when the command ends. Only the supervisor's frame holds it: a child forked
// from there ends with _exit, a sanitizer's report or the fatal stop, none of which unwinds that
// frame, so no child removes the directory its supervisor and the next children still use.
class ScratchGuard {
 public:
  ScratchGuard() { scratch = dir_.path(); }
  ~ScratchGuard() { scratch.clear(); }
  ScratchGuard(const ScratchGuard&) = delete;
  ScratchGuard& operator=(const ScratchGuard&) = delete;

 private:
  test_support::ScratchDir dir_{test_support::ScratchDir::Where::Memory};
};

// --- Heap accounting: the live bytes, their peak, and the hard limit. ---

std::atomic<std::int64_t> live_bytes{0};
// Set back to the live level before each input, so it records one input's peak and not the
// process's.
std::atomic<std::int64_t> peak_bytes{0};
// In bytes, 1 GiB until install_heap_hooks replaces it.
std::int64_t hard_limit = std::int64_t{1} << 30;

// fetch_add returns the count before the addition, so the size is added once more to get the level
// this allocation reached.
void malloc_hook(const volatile void*, std::size_t size) {
  std::int64_t now = live_bytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
                     static_cast<std::int64_t>(size);
  std::int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this thread has published its level or
  // another has published one at least as high.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  if (now > hard_limit) {
    // The message is built on the stack, since a heap buffer here would enter this hook again
    // while it is over the limit.
    char line[128];
    int n = std::snprintf(line, sizeof line, "out of memory: %lld bytes live\n", static_cast<long long>(now));
    (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(n));
    __sanitizer_print_stack_trace();
    ::_exit(OOM_EXIT);
  }
}

// The hook is given the pointer alone, so the allocator is asked for the block's size. Blocks
// older than the hooks are subtracted without having been added, which is why the count is signed
// and execute works with differences from a starting level.
void free_hook(const volatile void* p) {
#if defined(__SANITIZE_ADDRESS__)
  live_bytes.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
#else
  (void)p;
#endif
}

void install_heap_hooks(std::int64_t limit) {
  hard_limit = limit;
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);
#else
  (void)malloc_hook;
  (void)free_hook;
#endif
}

// --- The per-input time limit. ---

void arm_timer(unsigned ms) {
  // The interval stays zero, so the alarm fires once and does not repeat.
  itimerval t{};
  // For example, 2500 ms becomes 2 s and 500000 us. A limit of 0 makes the whole value zero, which
  // switches the timer off.
  t.it_value.tv_sec = ms / 1000;
  t.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
  ::setitimer(ITIMER_REAL, &t, nullptr);
}

void on_alarm(int) {
  // Standard error receives nothing but failure reports: when something is there, a report is
  // being written (symbolising a deep stack takes seconds), so it is given time to finish.
  static volatile sig_atomic_t deferred = 0;
  struct stat st;
  // The size test works because prepare_runner points standard error at a freshly emptied regular
  // file. The flag allows a single extension: if the second alarm comes too, the process is ended
  // as a hang.
  if (deferred == 0 && ::fstat(STDERR_FILENO, &st) == 0 && st.st_size > 0) {
    deferred = 1;
    arm_timer(30000);
    return;
  }
  const char line[] = "hang: the input ran past its time limit\n";
  (void)!::write(STDERR_FILENO, line, sizeof line - 1);
  __sanitizer_print_stack_trace();
  ::_exit(HANG_EXIT);
}

void disarm_timer() {
  itimerval t{};
  ::setitimer(ITIMER_REAL, &t, nullptr);
}

// Prepares a process that runs inputs: its output to /dev/null, its standard error to `log`, the
// alarm and the heap hooks.
void prepare_runner(const std::filesystem::path& log, const Limits& limits) {
  // A child outlives no supervisor.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err >= 0) ::dup2(err, STDERR_FILENO);
  struct sigaction sa {};
  sa.sa_handler = on_alarm;
  ::sigaction(SIGALRM, &sa, nullptr);
  install_heap_hooks(static_cast<std::int64_t>(limits.hard_memory));
}

// In bytes. Written before the input thread starts, so code on that thread can read it through
// input_stack_size.
std::size_t stack_size = 0;

// Runs `fn` on a thread with a stack of `stack_kib` KiB and waits for it.
void run_on_stack(std::size_t stack_kib, std::function<void()> fn) {
  stack_size = stack_kib << 10;
  auto thread = support::BackgroundThread::start(stack_size, std::move(fn));
  if (!thread) {
    fmt::print(stderr, "the input thread: {}\n", thread.error());
    std::_Exit(1);
  }
  // The time limit's signal goes to the thread running the input, so that the hang's report
  // shows where it is.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  thread->reset();
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
}

// What running one input cost.
struct Cost {
  Clock::duration elapsed;
  std::size_t peak_heap;  // above the heap live before it started
};

// Must be called on the thread that runs the target, because reset_coverage clears that thread's
// previous location. The resets and the heap baseline come before the timer and the clock start,
// so their cost is not charged to the input. If the target fails fatally, this does not return.
Cost execute(const Target& target, std::string_view data, unsigned timeout_ms) {
  reset_coverage();
  std::int64_t before = live_bytes.load(std::memory_order_relaxed);
  peak_bytes.store(before, std::memory_order_relaxed);
  arm_timer(timeout_ms);
  Clock::time_point start = Clock::now();
  target.run(data);
  Clock::duration elapsed = Clock::now() - start;
  disarm_timer();
  std::int64_t peak = peak_bytes.load(std::memory_order_relaxed) - before;
  return {elapsed, static_cast<std::size_t>(std::max<std::int64_t>(peak, 0))};
}

bool too_slow(const Cost& cost, const Limits& limits) {
  return cost.elapsed > std::chrono::milliseconds(limits.slow_ms);
}

// The budget grows with the input. With a base of 1000000 bytes and 50 per input byte, a 2000-byte
// input may peak at 1100000 and is reported above that.
bool too_big(const Cost& cost, std::size_t size, const Limits& limits) {
  return cost.peak_heap > limits.memory_base + limits.memory_per_byte * size;
}

// --- Edge buckets: a new bucket of hit counts on some edge makes an input interesting. ---

constexpr std::array<std::uint8_t, 256> make_buckets() {
  std::array<std::uint8_t, 256> b{};
  for (unsigned n = 1; n < 256; ++n) {
    // Each bucket is a single bit, so one byte can hold the set of buckets met on an edge. Counts
    // 4 to 7 share bit 8, so going from 5 hits to 6 is nothing new, while going from 7 to 8 is.
    // Count 0 keeps the value 0 and can never look new.
    b[n] = n == 1 ? 1 : n == 2 ? 2 : n == 3 ? 4 : n < 8 ? 8 : n < 16 ? 16 : n < 32 ? 32 : n < 128 ? 64 : 128;
  }
  return b;
}
constexpr std::array<std::uint8_t, 256> BUCKETS = make_buckets();

// Folds this run's buckets into `seen`; true when one was new.
bool merge_new_buckets(std::uint8_t* seen) {
  bool found = false;
  for (std::size_t i = 0; i < MAP_SIZE; i += 8) {
    std::uint64_t word;
    // Eight cells are tested at once, and a zero word means that none of them was hit. The copy
    // avoids reading a byte array through a pointer of another type.
    std::memcpy(&word, coverage_map + i, sizeof word);
    if (word == 0) continue;
    for (std::size_t j = i; j < i + 8; ++j) {
      std::uint8_t b = BUCKETS[coverage_map[j]];
      // If seen holds 1 and this run hit the edge 5 times, b is 8 and 8 & ~1 is not zero, so seen
      // becomes 9. A later run with 6 hits adds nothing. The loop goes on after the first find so
      // that every new bucket is recorded.
      if ((b & ~seen[j]) != 0) {
        seen[j] |= b;
        found = true;
      }
    }
  }
  return found;
}

// --- Files. ---

std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

void write_file(const std::filesystem::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Naming files by content makes equal inputs share one file, so saving one again replaces it with
// the same bytes.
std::string hash_name(std::string_view data) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  // Without the cast, a byte above 0x7f would be sign-extended where char is signed and would flip
  // the upper bits of the hash too.
  for (char c : data) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return fmt::format("{:016x}", h);
}

// One seed, and what the replay calls it.
struct Seed {
  std::string name;
  std::string data;
};

std::expected<std::string, std::string> read_seed(const std::filesystem::path& path) {
  std::string data;
  auto file = support::io::InputFile::open(path);
  if (!file) return std::unexpected(fmt::format("{}: {}", path.string(), file.error().text()));
  if (auto read = file->read_all(data); !read)
    return std::unexpected(fmt::format("{}: {}", path.string(), read.error().text()));
  return data;
}

// The file `path`, or every regular file below the directory `path` whose name ends in one of
// `suffixes` (any when there are none).
std::expected<std::vector<std::filesystem::path>, std::string> files_below(
    const std::filesystem::path& path, std::span<const std::string_view> suffixes = {}) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    if (!std::filesystem::exists(path, ec)) return std::unexpected(fmt::format("{}: no such seed", path.string()));
    return std::vector<std::filesystem::path>{path};
  }
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec); !ec && it != decltype(it){};
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (suffixes.empty() ||
        std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view s) { return name.ends_with(s); }))
      files.push_back(it->path());
  }
  if (ec) return std::unexpected(fmt::format("{}: {}", path.string(), ec.message()));
  return files;
}

// Every seed: the files sorted by path (a campaign's first children run them in an order that
// does not depend on the file system's), then the lines of each line file.
std::expected<std::vector<Seed>, std::string> gather_seeds(const Seeds& given) {
  std::vector<std::filesystem::path> files;
  for (const auto& p : given.files) {
    auto found = files_below(p);
    if (!found) return std::unexpected(std::move(found.error()));
    files.insert(files.end(), found->begin(), found->end());
  }
  std::sort(files.begin(), files.end());
  std::vector<Seed> seeds;
  for (const auto& f : files) {
    auto data = read_seed(f);
    if (!data) return std::unexpected(std::move(data.error()));
    seeds.push_back({f.string(), std::move(*data)});
  }
  for (const auto& f : given.lines) {
    auto text = read_seed(f);
    if (!text) return std::unexpected(std::move(text.error()));
    std::istringstream lines(*text);
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (!line.empty() && line[0] != '#') seeds.push_back({fmt::format("{}:{}", f.string(), number), line});
    }
  }
  return seeds;
}

// --- Mutation. ---

constexpr std::array<std::uint8_t, 22> INTERESTING_BYTES{0,   0x7f, 0x80, 0xff, '\n', '\r', '\t', ' ',  '"', '\\', '[',
                                                         ']', '{',  '}',  '(',  ')',  '/',  '#',  '\'', '@', ':',  '.'};

constexpr std::array<std::string_view, 24> INTERESTING_NUMBERS{
    "0",      "-1",     "2147483647", "2147483648", "-2147483649", "16777216",   "16777217",   "4294967296",
    "1e38",   "3.5e38", "-1e39",      "1e-45",      "1e-46",       "0x7fffffff", "0x80000000", "0xffffffff",
    "1.#INF", "1.#IND", "65535",      "65536",      "4294967295",  "1e",         "0.",         "99999999999999999999"};

class Mutator {
 public:
  Mutator(std::uint64_t seed, std::span<const std::string_view> dictionary) : rng_(seed), dictionary_(dictionary) {}

  /// Applies a small stack of mutations; `other` is a second corpus entry for splicing.
  void mutate(std::string& data, std::string_view other, std::size_t max_len) {
    // Gives 1, 2, 4 or 8 mutations. The length is cut once, after the last of them, so the data
    // may pass max_len in between.
    std::size_t count = std::size_t{1} << below(4);
    for (std::size_t i = 0; i < count; ++i) mutate_once(data, other);
    if (data.size() > max_len) data.resize(max_len);
  }

  // Draws from 0 to n - 1. For n of 0 it returns 0 instead of dividing by zero, so positions can
  // be drawn for empty data, though the result is then no valid index.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

 private:
  // A run length: mostly short, sometimes up to the whole input.
  std::size_t run_length(std::size_t size) {
    if (size == 0) return 0;
    // For 1000 bytes, three draws in four give a run of 1 to 16 and the fourth gives 1 to 1000.
    // The result never exceeds size, which callers rely on to stay inside the data.
    std::size_t cap = below(4) == 0 ? size : std::min<std::size_t>(size, 16);
    return 1 + below(cap);
  }

  std::string_view token() {
    // Even with a dictionary, one token in four is a number.
    if (dictionary_.empty() || below(4) == 0) return INTERESTING_NUMBERS[below(INTERESTING_NUMBERS.size())];
    return dictionary_[below(dictionary_.size())];
  }

  void mutate_once(std::string& data, std::string_view other) {
    const std::size_t size = data.size();
    const std::size_t pos = below(size);
    const std::size_t gap = below(size + 1);
    switch (below(14)) {
      case 0:
        if (size > 0) data[pos] = static_cast<char>(data[pos] ^ (1 << below(8)));
        break;
      case 1:
        if (size > 0) data[pos] = static_cast<char>(below(256));
        break;
      case 2:
        if (size > 0) data[pos] = static_cast<char>(INTERESTING_BYTES[below(INTERESTING_BYTES.size())]);
        break;
      case 3:
        if (size > 0) data[pos] = static_cast<char>(static_cast<unsigned char>(data[pos]) + below(33) - 16);
        break;
      case 4: data.erase(pos, run_length(size - pos)); break;
      case 5: {
        std::string bytes(1 + below(8), '\0');
        for (char& c : bytes) c = static_cast<char>(below(256));
        data.insert(gap, bytes);
        break;
      }
      case 6:
        if (size > 0) data.insert(gap, data.substr(pos, run_length(size - pos)));
        break;
      case 7: {  // a short run repeated many times: deep nesting, long chains
        if (size == 0) break;
        std::string run = data.substr(pos, 1 + below(std::min<std::size_t>(8, size - pos)));
        std::size_t times = 2 + below(below(2) == 0 ? 16 : 1024);
        std::string repeated;
        for (std::size_t i = 0; i < times; ++i) repeated += run;
        data.insert(pos, repeated);
        break;
      }
      case 8:
      case 9: data.insert(gap, token()); break;
      case 10: {
        std::string_view t = token();
        data.replace(pos, std::min(t.size(), size - pos), t);
        break;
      }
      case 11:
        if (!other.empty()) {
          std::size_t from = below(other.size());
          data = data.substr(0, gap) + std::string(other.substr(from, run_length(other.size() - from)));
          if (below(2) == 0) data += data.substr(0, gap);
        }
        break;
      case 12: {  // duplicate the line holding `pos`
        if (size == 0) break;
        std::size_t begin = data.rfind('\n', pos);
        begin = begin == std::string::npos ? 0 : begin + 1;
        std::size_t end = data.find('\n', pos);
        end = end == std::string::npos ? size : end + 1;
        data.insert(end, data.substr(begin, end - begin));
        break;
      }
      default:  // swap two runs of equal length
        if (size > 1) {
          std::size_t len = run_length(size / 2);
          std::size_t a = below(size - len + 1), b = below(size - len + 1);
          for (std::size_t i = 0; i < len; ++i) std::swap(data[a + i], data[b + i]);
        }
        break;
    }
  }

  std::mt19937_64 rng_;
  std::span<const std::string_view> dictionary_;
};

// --- The state the supervisor shares with its child. ---

struct Shared {
  // Lives in a mapping shared across fork, so it outlasts each child and holds no pointers or
  // owning members. The counters are atomic because supervisor and child use them at the same
  // time; the plain arrays are written by the one child that is alive.
  std::atomic<std::uint64_t> execs;
  std::atomic<std::uint64_t> corpus;
  std::atomic<std::uint64_t> edges;
  // The index of the next seed to run, kept here so that a new child carries on where the last one
  // ended.
  std::atomic<std::uint64_t> seeds_started;
  // Counts every slow input of the campaign, including those past the saving limit. memory_kept
  // works alike for memory findings.
  std::atomic<std::uint32_t> slow_kept;
  std::atomic<std::uint32_t> memory_kept;
  std::atomic<bool> stop;
  std::atomic<std::uint64_t> input_size;
  // For each map cell, the union of the bucket bits met so far by all children.
  std::uint8_t seen[MAP_SIZE];
  char input[INPUT_CAPACITY];
};

// The kind of failure a process that ran an input ended with, and what tells such failures
// apart: a sanitizer's summary line, the fatal stop's message, or the innermost frame of the
// library for a hang.
struct Outcome {
  std::string kind;
  std::string signature;
  bool operator==(const Outcome&) const = default;
};

// Returns the whole line around the first match, without its newline, or an empty string when
// there is no match.
std::string first_line_with(std::string_view log, std::string_view needle) {
  std::size_t at = log.find(needle);
  if (at == std::string_view::npos) return {};
  std::size_t begin = log.rfind('\n', at);
  begin = begin == std::string_view::npos ? 0 : begin + 1;
  std::size_t end = log.find('\n', at);
  return std::string(log.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

Outcome classify(int status, std::string_view log) {
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case 0: return {"ok", ""};
      case SLOW_EXIT: return {"slow", ""};
      case MEMORY_EXIT: return {"memory", ""};
      case HANG_EXIT:
      case OOM_EXIT: {
        std::string frame = first_line_with(log, "/quillet/");
        if (std::size_t in = frame.find(" in "); in != std::string::npos) frame = frame.substr(in + 4);
        if (std::size_t paren = frame.find('('); paren != std::string::npos) frame.resize(paren);
        return {WEXITSTATUS(status) == HANG_EXIT ? "hang" : "oom", frame};
      }
      default: break;
    }
  }
  std::string signature = first_line_with(log, "SUMMARY: ");
  // A too deep recursion is one fault wherever the stack happened to end.
  if (signature.find("stack-overflow") != std::string::npos) signature = "SUMMARY: AddressSanitizer: stack-overflow";
  if (signature.empty()) {
    std::size_t end = log.find('\n');
    signature = std::string(log.substr(0, std::min<std::size_t>(end, 200)));
  }
  if (signature.empty()) {
    signature =
        WIFEXITED(status) ? fmt::format("exit {}", WEXITSTATUS(status)) : fmt::format("signal {}", WTERMSIG(status));
  }
  return {"crash", signature};
}

void save_soft_finding(const CampaignOptions& options, std::string_view kind, std::string_view data, const Cost& cost) {
  std::filesystem::path base = options.out_dir / "findings" / fmt::format("{}-{}", kind, hash_name(data));
  write_file(base, data);
  write_file(
      base.string() + ".txt",
      fmt::format("{} bytes, {} ms, peak heap {} KiB\n", data.size(),
                  std::chrono::duration_cast<std::chrono::milliseconds>(cost.elapsed).count(), cost.peak_heap >> 10));
}

// The child: loads the corpus (or runs the seeds the first time), then mutates and runs inputs
// until told to stop.
[[noreturn]] void child_main(const Target& target, const CampaignOptions& options, std::span<const Seed> seeds,
                             Shared& shared, std::uint64_t generation) {
  prepare_runner(options.out_dir / "child.log", options.limits);
  // A max_len of 0 in the options means the target's own limit. The cap at INPUT_CAPACITY is what
  // keeps the copy into shared.input within its array.
  const std::size_t max_len = std::min(options.max_len != 0 ? options.max_len : target.max_len, INPUT_CAPACITY);
  std::filesystem::path corpus_dir = options.out_dir / "corpus";

  run_on_stack(options.limits.stack_kib, [&] {
    target.setup();
    Mutator mutator(options.rng_seed * 0x9E3779B97F4A7C15ULL + generation, target.dictionary);
    std::vector<std::string> corpus;

    auto run_one = [&](std::string_view data) {
      std::memcpy(shared.input, data.data(), data.size());
      shared.input_size.store(data.size());
      Cost cost = execute(target, data, options.limits.timeout_ms);
      shared.execs.fetch_add(1, std::memory_order_relaxed);
      if (too_slow(cost, options.limits) && shared.slow_kept.fetch_add(1) < KEEP_PER_KIND)
        save_soft_finding(options, "slow", data, cost);
      if (too_big(cost, data.size(), options.limits) && shared.memory_kept.fetch_add(1) < KEEP_PER_KIND)
        save_soft_finding(options, "memory", data, cost);
      if (!merge_new_buckets(shared.seen)) return;
      corpus.emplace_back(data);
      write_file(corpus_dir / hash_name(data), data);
      shared.corpus.store(corpus.size());
      std::uint64_t edges = 0;
      for (std::uint8_t b : shared.seen) edges += b != 0;
      shared.edges.store(edges);
    };

    std::error_code ec;
    std::vector<std::filesystem::path> kept;
    for (const auto& e : std::filesystem::directory_iterator(corpus_dir, ec)) kept.push_back(e.path());
    std::sort(kept.begin(), kept.end());
    for (const auto& p : kept) corpus.push_back(read_file(p));
    shared.corpus.store(corpus.size());

    // Seeds run once per campaign; one that stops the child is not run again.
    for (std::uint64_t i = shared.seeds_started.load(); i < seeds.size(); i = shared.seeds_started.load()) {
      shared.seeds_started.store(i + 1);
      std::string seed = seeds[i].data.substr(0, max_len);
      run_one(seed);
    }
    if (corpus.empty()) run_one("");
    if (corpus.empty()) corpus.emplace_back();

    while (!shared.stop.load(std::memory_order_relaxed)) {
      std::string data = corpus[mutator.below(corpus.size())];
      const std::string& other = corpus[mutator.below(corpus.size())];
      mutator.mutate(data, other, max_len);
      run_one(data);
    }
  });
  ::_exit(0);
}

}  // namespace

std::expected<void, std::string> add_target_seeds(const Target& target, const std::filesystem::path& written_dir,
                                                  Seeds& seeds) {
  // A source that is gone or empty is an error, not no seeds: a fixture moved away must fail the
  // seed test instead of leaving it nothing to run.
  for (const SeedSource& source : target.seeds) {
    if (source.kind == SeedSource::Kind::Lines) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(source.path, ec))
        return std::unexpected(fmt::format("{}: no such seed file", source.path));
      seeds.lines.emplace_back(source.path);
      continue;
    }
    if (source.kind == SeedSource::Kind::Written && written_dir.empty()) {
      return std::unexpected(
          fmt::format("the {} target's seeds are written by a program into DIR/{}: name DIR with --written-seeds",
                      target.name, source.path));
    }
    const std::filesystem::path where =
        source.kind == SeedSource::Kind::Written ? written_dir / source.path : std::filesystem::path(source.path);
    auto found = files_below(where, source.suffixes);
    if (!found) return std::unexpected(std::move(found.error()));
    if (found->empty()) return std::unexpected(fmt::format("{}: no seed file", where.string()));
    seeds.files.insert(seeds.files.end(), found->begin(), found->end());
  }
  return {};
}

const std::filesystem::path& scratch_dir() { return scratch; }

std::size_t input_stack_size() { return stack_size; }

int run_campaign(const Target& target, const CampaignOptions& options) {
  // Read once, here: every child inherits them.
  const auto seeds = gather_seeds(options.seeds);
  if (!seeds) {
    fmt::print(stderr, "{}\n", seeds.error());
    return 1;
  }
  ScratchGuard scratch_guard;
  std::error_code ec;
  std::filesystem::create_directories(options.out_dir / "corpus", ec);
  std::filesystem::create_directories(options.out_dir / "findings", ec);
  if (ec) {
    fmt::print(stderr, "cannot create {}: {}\n", options.out_dir.string(), ec.message());
    return 1;
  }
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  Shared& shared = *std::construct_at(static_cast<Shared*>(memory));

  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  std::map<std::string, unsigned> signatures;
  std::map<std::string, unsigned> kinds;
  std::vector<std::string> findings;
  unsigned restarts = 0;
  Clock::time_point last_report = start;

  auto report = [&] {
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t execs = shared.execs.load();
    fmt::print("{}: {:.0f}s execs {} ({:.0f}/s) corpus {} edges {} findings {} restarts {}\n", target.name, secs, execs,
               static_cast<double>(execs) / std::max(secs, 1.0), shared.corpus.load(), shared.edges.load(),
               findings.size(), restarts);
    std::fflush(stdout);
  };

  for (std::uint64_t generation = 0;; ++generation) {
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid < 0) {
      std::perror("fork");
      return 1;
    }
    if (pid == 0) child_main(target, options, *seeds, shared, generation);
    int status = 0;
    bool told_to_stop = false;
    Clock::time_point stop_time{};
    for (;;) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      Clock::time_point now = Clock::now();
      if (!told_to_stop && now >= deadline) {
        shared.stop.store(true);
        told_to_stop = true;
        stop_time = now;
      }
      // A child told to stop ends after its current input, which the time limit bounds.
      if (told_to_stop &&
          now - stop_time > std::chrono::milliseconds(options.limits.timeout_ms) + std::chrono::seconds(5))
        ::kill(pid, SIGKILL);
      if (now - last_report >= std::chrono::seconds(30)) {
        report();
        last_report = now;
      }
      ::usleep(100000);
    }
    if (told_to_stop && WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    if (told_to_stop && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) break;

    ++restarts;
    std::string log = read_file(options.out_dir / "child.log");
    Outcome outcome = classify(status, log);
    std::string_view input(shared.input, shared.input_size.load());
    unsigned seen = signatures[outcome.kind + " " + outcome.signature]++;
    unsigned of_kind = kinds[outcome.kind]++;
    bool keep = outcome.kind == "crash" ? seen < KEEP_PER_SIGNATURE : of_kind < KEEP_PER_KIND;
    if (keep) {
      std::string name = fmt::format("{}-{}", outcome.kind, hash_name(input));
      write_file(options.out_dir / "findings" / name, input);
      write_file(options.out_dir / "findings" / (name + ".log"), log);
      findings.push_back(name + ": " + outcome.signature);
      fmt::print("{}: finding {}: {}\n", target.name, name, outcome.signature);
    }
    if (Clock::now() >= deadline) break;
  }
  report();

  std::string summary = fmt::format(
      "target: {}\nseconds: {:.0f}\nexecutions: {}\ncorpus: {}\nedges: {}\nrestarts: {}\nslow inputs: {}\n"
      "memory inputs: {}\nfindings kept: {}\n",
      target.name, std::chrono::duration<double>(Clock::now() - start).count(), shared.execs.load(),
      shared.corpus.load(), shared.edges.load(), restarts, shared.slow_kept.load(), shared.memory_kept.load(),
      findings.size());
  for (const auto& [signature, count] : signatures) summary += fmt::format("  {} x{}\n", signature, count);
  for (const std::string& f : findings) summary += "  " + f + "\n";
  write_file(options.out_dir / "summary.txt", summary);
  ::munmap(memory, sizeof(Shared));
  return 0;
}

namespace {

// Runs one input in a child process and says how it ended.
Outcome run_forked(const Target& target, std::string_view data, const Limits& limits,
                   const std::filesystem::path& log) {
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    prepare_runner(log, limits);
    int code = 0;
    run_on_stack(limits.stack_kib, [&] {
      target.setup();
      Cost cost = execute(target, data, limits.timeout_ms);
      // An input that is both too big and too slow is reported as slow, since the later assignment
      // wins.
      if (too_big(cost, data.size(), limits)) code = MEMORY_EXIT;
      if (too_slow(cost, limits)) code = SLOW_EXIT;
    });
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return classify(status, read_file(log));
}

}  // namespace

int reduce(const Target& target, const std::filesystem::path& input, const std::filesystem::path& out,
           const Limits& limits) {
  ScratchGuard scratch_guard;
  std::string data = read_file(input);
  std::filesystem::path log = out.string() + ".log";
  Outcome want = run_forked(target, data, limits, log);
  if (want.kind == "ok") {
    fmt::print(stderr, "{} does not fail\n", input.string());
    return 1;
  }
  fmt::print("{} bytes fail: {} {}\n", data.size(), want.kind, want.signature);
  for (std::size_t chunk = std::max<std::size_t>(data.size() / 2, 1);;) {
    bool shrank = false;
    for (std::size_t i = 0; i < data.size();) {
      std::string candidate = data.substr(0, i) + data.substr(std::min(data.size(), i + chunk));
      if (run_forked(target, candidate, limits, log) == want) {
        data = std::move(candidate);
        shrank = true;
      } else {
        i += chunk;
      }
    }
    if (!shrank) {
      if (chunk == 1) break;
      chunk /= 2;
    }
  }
  // The log left behind is the reduced input's.
  run_forked(target, data, limits, log);
  write_file(out, data);
  fmt::print("reduced to {} bytes: {}\n", data.size(), out.string());
  return 0;
}

int run_inputs(const Target& target, std::span<const std::filesystem::path> files, const Seeds& seeds,
               const Limits& limits) {
  std::vector<Seed> inputs;
  for (const auto& f : files) {
    auto data = read_seed(f);
    if (!data) {
      fmt::print(stderr, "{}\n", data.error());
      return 1;
    }
    inputs.push_back({f.string(), std::move(*data)});
  }
  auto gathered = gather_seeds(seeds);
  if (!gathered) {
    fmt::print(stderr, "{}\n", gathered.error());
    return 1;
  }
  std::move(gathered->begin(), gathered->end(), std::back_inserter(inputs));
  if (inputs.empty()) {
    fmt::print(stderr, "no input to run\n");
    return 1;
  }
  ScratchGuard scratch_guard;
  install_heap_hooks(INT64_MAX);
  run_on_stack(limits.stack_kib, [&] {
    target.setup();
    for (const Seed& input : inputs) {
      Cost cost = execute(target, input.data, 0);
      std::string heap;
#if defined(__SANITIZE_ADDRESS__)
      heap = fmt::format(", peak heap {} KiB", cost.peak_heap >> 10);
#endif
      fmt::print("{}: {} bytes, {} ms{}\n", input.name, input.data.size(),
                 std::chrono::duration_cast<std::chrono::milliseconds>(cost.elapsed).count(), heap);
      std::fflush(stdout);
    }
  });
  return 0;
}

}  // namespace fuzz

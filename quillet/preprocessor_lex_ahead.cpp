// Lexing code files ahead of the preprocessor on the thread pool.

#include "quillet/preprocessor_lex_ahead.hpp"

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>

#include "quillet/context.hpp"
#include "quillet/lexer.hpp"
#include "quillet/paths.hpp"
#include "quillet/utf8.hpp"

namespace quillet::preprocessor {

namespace {

using error::Location;
using lexer::LocatedToken;
using lexer::Punctuation;
using lexer::Token;

bool entry_exists(const std::filesystem::path& path) {
  // A NUL byte would make the C library look at a shorter path.
  if (path.native().find('\0') != std::string::npos) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// True for the files the preprocessor reads as code when an #include names them.
bool is_code_file(const std::filesystem::path& path) {
  std::optional<std::string_view> ext = paths::extension(path.native());
  return ext && (*ext == "dm" || *ext == "dme");
}

// The code files that the `#include` lines of a file's tokens name, in order. Every such line
// counts, whatever conditional block it stands in: a file predicted but never included is only
// lexed for nothing.
std::vector<std::filesystem::path> included_files(const std::vector<LocatedToken>& tokens,
                                                  const std::filesystem::path& path,
                                                  const std::optional<std::filesystem::path>& env_dir) {
  std::vector<std::filesystem::path> out;
  const std::optional<std::filesystem::path> dir = paths::parent(path);
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (!tokens[i].token.is(Punctuation::Hash)) continue;
    const auto* name = tokens[i + 1].token.get_if<Token::Ident>();
    const auto* text = tokens[i + 2].token.get_if<Token::String>();
    if (name == nullptr || text == nullptr || name->text != "include") continue;
    std::optional<std::filesystem::path> found = find_include(text->text, dir, env_dir);
    if (found && is_code_file(*found)) out.push_back(std::move(*found));
  }
  return out;
}

// All of a file's tokens, as its lexer hands them out, with what it registered on the way.
void lex_whole(lexer::Lexer& lexer, error::Context& diagnostics, LexedFile& out) {
  out.bytes = lexer.tracker().bytes().size();
  out.start = lexer.location();
  // Code has about one token for every four bytes: reserved so that the buffers seldom grow.
  out.tokens.reserve(out.bytes / 4 + 16);
  out.ends.reserve(out.bytes / 4 + 16);
  std::size_t seen = 0;
  LocatedToken token;
  for (;;) {
    const bool more = lexer.next_into(token);
    for (; seen < diagnostics.errors().size(); ++seen)
      out.diagnostics.emplace_back(out.tokens.size(), diagnostics.errors()[seen]);
    if (!more) break;
    out.tokens.push_back(std::move(token));
    out.ends.push_back(lexer.location());
  }
}

}  // namespace

std::optional<std::filesystem::path> find_include(std::string text,
                                                  const std::optional<std::filesystem::path>& including_dir,
                                                  const std::optional<std::filesystem::path>& env_dir) {
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::filesystem::path rel(std::move(text));
  for (const std::optional<std::filesystem::path>* dir : {&including_dir, &env_dir}) {
    if (!*dir) continue;
    std::filesystem::path candidate = paths::join(**dir, rel);
    if (entry_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

// ----- Reading a buffered file -------------------------------------------------------------

Location LexedReader::location() const {
  Location at = next_ == 0 ? lexed_.start : lexed_.ends[next_ - 1];
  at.file = file_;
  return at;
}

void LexedReader::register_diagnostics() {
  for (; next_diagnostic_ < lexed_.diagnostics.size() && lexed_.diagnostics[next_diagnostic_].first <= next_;
       ++next_diagnostic_) {
    error::DMError& e = lexed_.diagnostics[next_diagnostic_].second;
    e.move_to_file(file_);
    context_->register_error(std::move(e));
  }
}

// ----- The jobs and their order --------------------------------------------------------------

namespace {

// One file to lex: queued on the pool, then lexed by a worker or by the preprocessor itself when
// it needs the file before a worker took it up, or dropped.
struct Job {
  enum State : int { Queued, Running, Done, Dropped };

  std::filesystem::path path;
  std::atomic<int> state{Queued};
  // Written by whoever runs the job, read once it is Done.
  bool ok = false;
  LexedFile lexed;

  // Runs the job unless someone else has taken it up or it was dropped.
  void run(const std::optional<std::filesystem::path>& env_dir, bool join_blanks) {
    int expected = Queued;
    if (!state.compare_exchange_strong(expected, Running)) return;
    ok = lex(env_dir, join_blanks);
    state.store(Done);
    state.notify_all();
  }

  // Reads and lexes the file. False when it cannot be read: the preprocessor then reads it
  // itself and meets the failure where it always has.
  bool lex(const std::optional<std::filesystem::path>& env_dir, bool join_blanks) {
    auto input = io::InputFile::open(path);
    if (!input) return false;
    const auto start = std::chrono::steady_clock::now();
    std::expected<std::string, error::DMError> bytes = lexer::read_source(LexedFile::STAND_IN, *input);
    if (!bytes) return false;
    lexed.read_time = std::chrono::steady_clock::now() - start;
    // A context of its own keeps what the lexer registers, in order, for the preprocessor to
    // register when it reads that far; the load's context is the preprocessor's alone.
    error::Context diagnostics;
    lexer::Lexer lexer(diagnostics, LexedFile::STAND_IN, std::move(*bytes));
    if (join_blanks) lexer.join_line_head_blanks();
    lex_whole(lexer, diagnostics, lexed);
    lexed.includes = included_files(lexed.tokens, path, env_dir);
    return true;
  }
};

// The files that one worker lexes in a row.
constexpr std::size_t FILES_PER_BATCH = 8;

}  // namespace

struct LexAhead::State {
  // The files expected next, in the order the preprocessor is expected to include them. The
  // first `MAX_FILES_AHEAD` are handed to the pool; once a job is done, the files its file
  // includes are expected right after it.
  struct Expected {
    std::shared_ptr<Job> job;
    bool queued = false;
    bool expanded = false;
  };

  std::optional<std::filesystem::path> env_dir;
  bool join_blanks = false;
  std::deque<Expected> plan;
  // How many times each path stands in the plan, so that a file not expected at all is told at
  // once.
  std::unordered_map<std::string, std::size_t> expected_paths;
  // Lexing takes a tenth of what the preprocessor and the parser take for the same file, so one
  // worker keeps well ahead of them; more would only spin beside them.
  tbb::task_arena arena{2};
  tbb::task_group group;

  State(std::optional<std::filesystem::path> dir, bool join) : env_dir(std::move(dir)), join_blanks(join) {}

  ~State() {
    // Jobs not yet taken up are dropped; those being lexed are waited for.
    for (Expected& e : plan) drop(*e.job);
    group.cancel();
    arena.execute([this] { group.wait(); });
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  static void drop(Job& job) {
    int expected = Job::Queued;
    job.state.compare_exchange_strong(expected, Job::Dropped);
  }

  // Expects `files` at position `at` of the plan.
  void expect(std::size_t at, const std::vector<std::filesystem::path>& files) {
    std::vector<Expected> entries;
    entries.reserve(files.size());
    for (const auto& f : files) {
      ++expected_paths[f.native()];
      auto job = std::make_shared<Job>();
      job->path = f;
      entries.push_back(Expected{std::move(job)});
    }
    plan.insert(plan.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(entries.begin()),
                std::make_move_iterator(entries.end()));
  }

  // Hands the window's jobs to the pool, and expects the includes of those done. The jobs go in
  // batches, lexed one after the other by one worker: a file takes less time to lex than a
  // sleeping worker takes to wake, and waking one for each file would cost more than it saves.
  void refill() {
    std::vector<std::shared_ptr<Job>> batch;
    for (std::size_t i = 0; i < plan.size() && i < MAX_FILES_AHEAD; ++i) {
      Expected& e = plan[i];
      if (!e.queued) batch.push_back(e.job);
      if (!e.expanded && e.job->state.load() == Job::Done) {
        e.expanded = true;
        if (e.job->ok) expect(i + 1, e.job->lexed.includes);
      }
    }
    if (batch.empty() || (batch.size() < FILES_PER_BATCH && plan.size() > MAX_FILES_AHEAD)) return;
    for (std::size_t i = 0; i < plan.size() && i < MAX_FILES_AHEAD; ++i) plan[i].queued = true;
    arena.execute([&] {
      group.run([batch = std::move(batch), this] {
        for (const auto& job : batch) job->run(env_dir, join_blanks);
      });
    });
  }

  // Takes the first `n` entries out of the plan.
  void forget(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      auto it = expected_paths.find(plan[i].job->path.native());
      if (--it->second == 0) expected_paths.erase(it);
    }
    plan.erase(plan.begin(), plan.begin() + static_cast<std::ptrdiff_t>(n));
  }

  std::optional<LexedFile> take(const std::filesystem::path& path) {
    // A file not expected is the preprocessor's to lex, and changes nothing here. The files
    // expected before it were not included where they were expected (a conditional block skipped
    // them, or a duplicate was refused): they are dropped.
    if (!expected_paths.contains(path.native())) return std::nullopt;
    std::size_t at = 0;
    while (plan[at].job->path.native() != path.native()) ++at;
    for (std::size_t i = 0; i < at; ++i) drop(*plan[i].job);
    Expected e = plan[at];
    forget(at + 1);
    Job& job = *e.job;
    // Lexed here when no worker has taken it up yet; waited for when one has.
    job.run(env_dir, join_blanks);
    for (int s = job.state.load(); s == Job::Running; s = job.state.load()) job.state.wait(s);
    if (!job.ok) {
      refill();
      return std::nullopt;
    }
    if (!e.expanded) expect(0, job.lexed.includes);
    refill();
    return std::move(job.lexed);
  }
};

std::unique_ptr<LexAhead> LexAhead::start(const std::optional<std::filesystem::path>& env_dir, bool join_blanks) {
  if (tbb::this_task_arena::max_concurrency() <= 1) return nullptr;
  return std::make_unique<LexAhead>(std::make_unique<State>(env_dir, join_blanks));
}

LexAhead::LexAhead(std::unique_ptr<State> state) : state_(std::move(state)) {}

LexAhead::~LexAhead() = default;

void LexAhead::opened_environment(const std::filesystem::path& path, std::string_view bytes) {
  // The environment file's own lexer is the preprocessor's; a second one over its bytes finds
  // the files it includes, and what it registers is dropped.
  error::Context ignored;
  lexer::Lexer lexer(ignored, LexedFile::STAND_IN, std::string(bytes));
  LexedFile lexed;
  lex_whole(lexer, ignored, lexed);
  state_->expect(0, included_files(lexed.tokens, path, state_->env_dir));
  state_->refill();
}

std::optional<LexedFile> LexAhead::take(const std::filesystem::path& path) { return state_->take(path); }

}  // namespace quillet::preprocessor

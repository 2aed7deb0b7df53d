#include "tessmap-cli/entry.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <variant>
#include <vector>

#include "support/atomic_file.hpp"
#include "support/command_thread.hpp"
#include "support/io_error.hpp"
#include "support/output.hpp"
#include "tessmap-cli/commands.hpp"
#include "tessmap-cli/context.hpp"
#include "tessmap-cli/options.hpp"
#include "tessmap-cli/thread_pool.hpp"

namespace tessmap {

namespace {

// The largest status the operating system keeps whole.
constexpr std::uint64_t MAX_EXIT_STATUS = 255;

}  // namespace

int exit_status_of(std::uint64_t failures) { return static_cast<int>(std::min(failures, MAX_EXIT_STATUS)); }

int run_tool(std::span<const std::string> args) {
  std::variant<CommandLine, ParseExit> parsed = parse_command_line(args, SUBCOMMANDS);
  if (const ParseExit* exit = std::get_if<ParseExit>(&parsed)) {
    support::write_stdout(exit->out);
    if (!exit->err.empty()) support::write_stderr(exit->err);
    return exit->status;
  }
  CommandLine& command_line = std::get<CommandLine>(parsed);
  auto ctx = std::make_unique<Context>();
  auto pool = ThreadPool::create(command_line.global.jobs);
  if (!pool) {
    support::write_stderr("failed to initialize thread pool: " + pool.error() + "\n");
    return 1;
  }
  CommandResult result = (*pool)->execute([&] { return run(command_line, *ctx); });
  int status = result ? exit_status_of(ctx->failures.load()) : result.error().status;
  // Neither is torn down: the process ends right after, and the pool's workers may still be
  // parked in it; freeing a large object tree would only cost time.
  (void)pool->release();
  (void)ctx.release();
  return status;
}

void main(int argc, char** argv) {
  // A closed pipe is a failed write, which stops the run, rather than a silent death.
  support::ignore_sigpipe();
  // An interrupted run leaves no image half written under a temporary name.
  support::io::remove_temporary_files_on_signal();
  std::vector<std::string> args(argv, argv + argc);
  auto status = support::run_on_thread(support::COMMAND_STACK_SIZE, [&] { return run_tool(args); });
  if (!status) {
    support::write_stderr("tessmap: " + status.error() + "\n");
    status = 1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // Output that could not be written ends the run at once: it did not do what was asked, whatever
  // it counted before.
  if (auto code = support::stdout_error()) {
    support::write_stderr("error writing to standard output: " + support::IoError::from_errno(*code).text() + "\n");
    status = 1;
  }
  if (support::stderr_error()) status = 1;
  // Worker threads may still be parked in the pool: ending here, without running destructors,
  // avoids tearing the pool down under them.
  ::_exit(*status);
}

}  // namespace tessmap

#pragma once

// The program entry: the command line, the shared context, the process-wide thread pool, the
// subcommand, and the exit status.

#include <cstdint>
#include <span>
#include <string>

namespace tessmap {

/// The exit status of a run with `failures` counted failures: the count, but at most 255, since
/// the operating system keeps only the low 8 bits and 256 failures must not read as success.
int exit_status_of(std::uint64_t failures);

/// Everything after the process starts, on the calling thread: parse, create the context and the
/// pool, run the subcommand. Gives the exit status; output has been written.
int run_tool(std::span<const std::string> args);

/// The program: runs `run_tool` on a thread with the command stack, flushes the streams and ends
/// the process without tearing down the pool's threads.
[[noreturn]] void main(int argc, char** argv);

}  // namespace tessmap

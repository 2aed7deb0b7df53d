#pragma once

// Standard output of the tool: progress lines, messages and command answers. Each write goes out
// whole under one lock, so parallel jobs interleave only whole lines. A failed write is remembered
// (the first one's errno) and later writes are dropped, so that the process can end with an error
// instead of reporting success with its output lost.

#include <optional>
#include <string_view>

namespace tessmap {

/// Writes all bytes to standard output in one locked write.
void write_stdout(std::string_view text);

/// The errno value of the first write to standard output that failed, if any did.
std::optional<int> stdout_error();

}  // namespace tessmap

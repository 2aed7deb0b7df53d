/*
 * Sends each message to the stream its kind's table row names and, for kinds printed once,
 * remembers the printed keys in a set that concurrent renders share.
 */
#include "tessmap/messages.hpp"

#include <mutex>

#include "support/fatal.hpp"
#include "support/output.hpp"

namespace tessmap::messages {

namespace {

// The enum value doubles as the table index, so a row out of step with Kind ends in a fatal error.
const KindRow& row_of(Kind kind) {
  const auto at = static_cast<std::size_t>(kind);
  if (at >= MESSAGE_KINDS.size() || MESSAGE_KINDS[at].kind != kind) support::fatal("message kinds out of order");
  return MESSAGE_KINDS[at];
}

void write_line(Stream stream, std::string_view text) {
  std::string line(text);
  line += '\n';
  if (stream == Stream::Stdout) {
    support::write_stdout(line);
  } else {
    support::write_stderr(line);
  }
}

}  // namespace

void print(Kind kind, std::string_view text) {
  const KindRow& row = row_of(kind);
  if (row.once) support::fatal("a message printed once needs the run's messages");
  write_line(row.stream, text);
}

void RenderMessages::report(Kind kind, std::string_view key, std::string_view text) {
  const KindRow& row = row_of(kind);
  if (!row.once) {
    write_line(row.stream, text);
    return;
  }
  {
    std::shared_lock lock(mutex_);
    if (seen_.find(std::string(key)) != seen_.end()) return;
  }
  write_line(row.stream, text);
  // Another thread may have added the key since the shared lock was released; emplace then changes
  // nothing.
  std::unique_lock lock(mutex_);
  seen_.emplace(key);
}

}  // namespace tessmap::messages

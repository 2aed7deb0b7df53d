#include "support/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace support::io {

IoError file_too_large(std::size_t limit) {
  constexpr std::size_t MIB = std::size_t{1} << 20;
  if (limit % MIB == 0) return IoError::custom("file larger than the limit of " + std::to_string(limit / MIB) + " MiB");
  return IoError::custom("file larger than the limit of " + std::to_string(limit) + " bytes");
}

std::expected<InputFile, IoError> InputFile::open(const std::filesystem::path& path) {
  // The C library would silently open the shorter path before a NUL byte.
  if (path.native().find('\0') != std::string::npos) return std::unexpected(IoError::from_errno(ENOENT));
  int fd;
  // Without blocking: opening a FIFO that nobody writes to would wait for ever.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  InputFile file(fd);
  // A device, a FIFO or a directory has no end to read to, or none that is a file's: what the
  // tool reads whole is only ever a regular file (a link is followed to what it names).
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(IoError::from_errno(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(IoError::custom(std::string(NOT_A_REGULAR_FILE)));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(IoError::from_errno(errno));
  return file;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> InputFile::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::size_t>(st.st_size);
}

std::expected<void, IoError> InputFile::read_all(std::string& out, std::size_t limit) {
  constexpr std::size_t CHUNK = 1 << 16;
  for (;;) {
    std::size_t old = out.size();
    if (old > limit) return {};
    if (out.capacity() == old) out.reserve(std::max(out.capacity() * 2, old + CHUNK));
    // Room for one byte beyond the limit, which tells the caller that there was more.
    std::size_t allowed = limit - old;
    std::size_t room = std::min(out.capacity() - old, allowed == SIZE_MAX ? allowed : allowed + 1);
    out.resize(out.capacity());
    ssize_t n = ::read(fd_, out.data() + old, room);
    if (n < 0) {
      out.resize(old);
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    out.resize(old + static_cast<std::size_t>(n));
    if (n == 0) return {};
  }
}

}  // namespace support::io

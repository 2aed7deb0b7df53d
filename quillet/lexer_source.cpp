// Reading whole files, the byte location tracker, and the UTF-8-else-Latin-1 decoding.

#include "quillet/lexer_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillet/utf8.hpp"

namespace quillet::lexer {

namespace {

bool starts_with_bom(std::string_view bytes) {
  return bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF';
}

// True when no byte has its high bit set, looked at eight bytes at a time.
bool is_ascii(std::string_view bytes) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    seen |= word;
  }
  for (; i < bytes.size(); ++i) seen |= static_cast<unsigned char>(bytes[i]);
  return (seen & 0x8080808080808080ULL) == 0;
}

}  // namespace

LocationTracker::LocationTracker(error::FileId file, std::string bytes)
    : owned_(std::make_unique<const std::string>(std::move(bytes))),
      bytes_(*owned_),
      offset_(starts_with_bom(bytes_) ? 3 : 0),
      location_{file, 0, 0},
      at_line_end_(true) {}

LocationTracker LocationTracker::borrowed(std::string_view bytes, error::Location start, bool at_line_end) {
  LocationTracker t;
  t.bytes_ = bytes;
  t.location_ = start;
  t.at_line_end_ = at_line_end;
  return t;
}

error::Location LocationTracker::count_location(error::FileId file, std::string_view bytes) {
  LocationTracker t = borrowed(bytes, error::Location{file, 0, 0}, true);
  if (starts_with_bom(bytes)) t.offset_ = 3;
  while (t.step() >= 0) {
  }
  return t.location();
}

std::expected<InputFile, error::IoError> InputFile::open(const std::filesystem::path& path) {
  // The C library would silently open the shorter path before a NUL byte.
  if (path.native().find('\0') != std::string::npos) return std::unexpected(error::IoError::from_errno(ENOENT));
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(error::IoError::from_errno(errno));
  return InputFile(fd);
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

std::expected<void, error::IoError> InputFile::read_all(std::string& out, std::size_t limit) {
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
      return std::unexpected(error::IoError::from_errno(errno));
    }
    out.resize(old + static_cast<std::size_t>(n));
    if (n == 0) return {};
  }
}

std::expected<std::string, error::DMError> buffer_file(error::FileId file, const std::filesystem::path& path) {
  std::string bytes;
  // Sized from the metadata so that reading to the end needs no reallocation; a failure to ask is
  // not an error here (opening then says what is wrong).
  struct stat st;
  if (path.native().find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && st.st_size >= 0)
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  auto input = InputFile::open(path);
  if (!input) return std::unexpected(error::DMError(error::Location{file, 1, 1}, "i/o error opening file")
                                         .with_cause(std::move(input.error())));
  if (auto r = input->read_all(bytes); !r) {
    return std::unexpected(error::DMError(LocationTracker::count_location(file, bytes), "i/o error reading file")
                               .with_cause(std::move(r.error())));
  }
  return bytes;
}

std::string from_latin1(std::string_view bytes) {
  std::size_t high = 0;
  for (char c : bytes) high += static_cast<unsigned char>(c) >> 7;
  std::string out;
  out.reserve(bytes.size() + high);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string from_utf8_or_latin1(std::string bytes) {
  // Nearly every text is ASCII, which is UTF-8 as it is.
  if (is_ascii(bytes) || utf8::is_valid(bytes)) return bytes;
  return from_latin1(bytes);
}

}  // namespace quillet::lexer

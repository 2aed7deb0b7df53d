#include "support/atomic_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace support::io {

namespace {

// The temporary files a signal removes. A signal handler may only do what is async-signal-safe:
// it reads the slots' states (lock-free atomics) and the paths beside them, and unlinks.
struct Slot {
  // Free, being filled, or holding the path of a file being written.
  enum State : int { Free = 0, Filling = 1, Ready = 2 };
  std::atomic<int> state{Free};
  std::array<char, PATH_MAX> path{};
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

std::array<Slot, MAX_GUARDED_FILES>& slots() {
  static std::array<Slot, MAX_GUARDED_FILES> all;
  return all;
}

// The slot now holding `path`, or -1 when none is free or the path does not fit.
int guard(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  auto& all = slots();
  for (std::size_t i = 0; i < all.size(); ++i) {
    int expected = Slot::Free;
    if (!all[i].state.compare_exchange_strong(expected, Slot::Filling, std::memory_order_acquire)) continue;
    std::memcpy(all[i].path.data(), path.c_str(), path.size() + 1);
    all[i].state.store(Slot::Ready, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void unguard(int slot) {
  if (slot >= 0) slots()[static_cast<std::size_t>(slot)].state.store(Slot::Free, std::memory_order_release);
}

extern "C" void remove_and_reraise(int signal) {
  for (Slot& slot : slots()) {
    if (slot.state.load(std::memory_order_acquire) == Slot::Ready) (void)::unlink(slot.path.data());
  }
  // The handler was installed to run once: the signal now ends the process as it would have.
  (void)::raise(signal);
}

// Temporary names are unique within the process; the process id keeps two runs writing into one
// directory apart.
std::atomic<unsigned long> next_temporary{0};

std::filesystem::path temporary_beside(const std::filesystem::path& final_path) {
  const std::string name = ".tessmap-" + std::to_string(::getpid()) + "-" +
                           std::to_string(next_temporary.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
  std::filesystem::path dir = final_path.parent_path();
  return dir.empty() ? std::filesystem::path(name) : dir / name;
}

}  // namespace

std::expected<AtomicFile, IoError> AtomicFile::create(const std::filesystem::path& final_path) {
  // The C library would silently open the shorter path before a NUL byte.
  if (final_path.native().find('\0') != std::string::npos) return std::unexpected(IoError::from_errno(EINVAL));
  std::filesystem::path temporary = temporary_beside(final_path);
  // Guarded before it exists, so that no moment passes in which a signal would leave it behind.
  const int slot = guard(temporary.native());
  int fd;
  do {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int code = errno;
    unguard(slot);
    return std::unexpected(IoError::from_errno(code));
  }
  return AtomicFile(fd, std::move(temporary), final_path, slot);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::move(other.temporary_)),
      final_(std::move(other.final_)),
      slot_(std::exchange(other.slot_, -1)),
      done_(std::exchange(other.done_, true)) {}

AtomicFile::~AtomicFile() {
  if (!done_) discard();
}

void AtomicFile::discard() {
  if (fd_ >= 0) (void)::close(std::exchange(fd_, -1));
  (void)::unlink(temporary_.c_str());
  unguard(std::exchange(slot_, -1));
  done_ = true;
}

std::expected<void, IoError> AtomicFile::close() {
  if (fd_ < 0) return {};
  if (::close(std::exchange(fd_, -1)) != 0) {
    const int code = errno;
    discard();
    return std::unexpected(IoError::from_errno(code));
  }
  return {};
}

std::expected<void, IoError> AtomicFile::commit() {
  if (auto closed = close(); !closed) return closed;
  if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
    const int code = errno;
    discard();
    return std::unexpected(IoError::from_errno(code));
  }
  unguard(std::exchange(slot_, -1));
  done_ = true;
  return {};
}

void remove_temporary_files_on_signal() {
  struct sigaction action {};
  action.sa_handler = remove_and_reraise;
  sigemptyset(&action.sa_mask);
  // Back to the default as the handler runs, so that its raise ends the process.
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal the process was started ignoring (a background job of a shell ignores SIGINT)
    // stays ignored, as it would without the handler.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    (void)::sigaction(signal, &action, nullptr);
  }
}

}  // namespace support::io

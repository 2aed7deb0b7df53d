// What the modes of quillet-dump share.

#include "quillet/dump/modes.hpp"

#include <cstdio>

namespace quillet::dump {

bool write_stdout(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace quillet::dump

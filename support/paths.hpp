#pragma once

// Path rules of the front end. Paths are compared component by component: repeated separators, a
// trailing separator and "." components other than a leading one make no difference; "..", a
// leading "." and the root do. Nothing is resolved against the file system. std::filesystem is used
// for input and output only: its own operator== keeps interior "." elements and gives a trailing
// separator an empty element, which is not the rule here.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support::paths {

/// The components of a path, as views into its text. The root of an absolute path is "/".
std::vector<std::string_view> components(std::string_view path);

/// True when two paths are equal component by component.
bool equal(std::string_view a, std::string_view b);

/// A hash consistent with `equal`.
std::size_t hash(std::string_view path);

/// Hash and equality functors for hash maps keyed by paths.
struct Hash {
  std::size_t operator()(const std::filesystem::path& p) const { return hash(p.native()); }
};
struct Equal {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    return equal(a.native(), b.native());
  }
};

/// `base` joined with `rest`: an absolute `rest` replaces the base; otherwise a separator is put
/// between them unless the base is empty or already ends in one.
std::filesystem::path join(const std::filesystem::path& base, const std::filesystem::path& rest);

/// The path without its last component: "" for a bare name, nothing for the root or an empty path.
std::optional<std::filesystem::path> parent(const std::filesystem::path& path);

/// The last component when it is a name (not the root, "." or "..").
std::optional<std::string_view> file_name(std::string_view path);

/// The text after the last "." of the file name: nothing for "README" or ".dm", "" for "a.".
std::optional<std::string_view> extension(std::string_view path);

/// True when `path` lies below (or is) `dir`, component by component.
bool starts_with(std::string_view path, std::string_view dir);

/// The path as text for a user: bytes that are not UTF-8 become U+FFFD.
std::string display(const std::filesystem::path& path);

}  // namespace support::paths

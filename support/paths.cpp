/*
 * Splits path text into components and builds the comparisons, the hash and the name queries on
 * that one split, so they agree on what separates two paths. The split yields views into the
 * caller's text, which must outlive them. Joining and taking a parent work on the original text
 * instead and leave its inner separators as they were written.
 */
#include "support/paths.hpp"

#include <functional>

#include "support/utf8.hpp"

namespace support::paths {

namespace {

struct Part {
  std::string_view text;
  std::size_t begin;  // offset in the path text
};

std::vector<Part> parts(std::string_view path) {
  std::vector<Part> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.push_back({path.substr(0, 1), 0});
    while (i < path.size() && path[i] == '/') ++i;
  }
  // After a root nothing counts as first, so "/./a" splits into "/" and "a", while "./a" keeps its
  // ".".
  bool first = out.empty();
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    // "." counts only as the very first component of a relative path.
    if (part != "." || first) out.push_back({part, i});
    first = false;
    i = end;
    while (i < path.size() && path[i] == '/') ++i;
  }
  return out;
}

}  // namespace

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  for (const Part& p : parts(path)) out.push_back(p.text);
  return out;
}

bool equal(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return components(a) == components(b);
}

// Hashing components rather than raw text gives "a//b" and "a/b" the same value. The shifts of the
// running hash make the order of components matter.
std::size_t hash(std::string_view path) {
  std::size_t h = 0x9e3779b97f4a7c15ull;
  for (std::string_view c : components(path)) {
    h ^= std::hash<std::string_view>{}(c) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return h;
}

std::filesystem::path join(const std::filesystem::path& base, const std::filesystem::path& rest) {
  const std::string& r = rest.native();
  // Only the first byte decides; an empty `rest` falls through and gives "code/" for the base
  // "code".
  if (!r.empty() && r[0] == '/') return rest;
  std::string out = base.native();
  if (!out.empty() && out.back() != '/') out += '/';
  out += r;
  return std::filesystem::path(std::move(out));
}

std::optional<std::filesystem::path> parent(const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::vector<Part> ps = parts(text);
  if (ps.empty()) return std::nullopt;
  const Part& last = ps.back();
  // The root can only be the last part when it is the sole one, as in "/" or "//".
  if (last.text == "/") return std::nullopt;
  if (ps.size() == 1) return std::filesystem::path();
  // The parent is the text up to the end of the component before the last one.
  const Part& before = ps[ps.size() - 2];
  // For "code//a.dme" the part before starts at 0 and is 4 long, giving "code" without the
  // separators; for "/a" it is the root itself, giving "/".
  return std::filesystem::path(text.substr(0, before.begin + before.text.size()));
}

std::optional<std::string_view> file_name(std::string_view path) {
  std::vector<Part> ps = parts(path);
  if (ps.empty()) return std::nullopt;
  std::string_view last = ps.back().text;
  if (last == "/" || last == "." || last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> extension(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  // A dot at position 0 begins a hidden file's name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

// Whole components are compared, so "codex/a.dmm" is not below "code". An empty `dir` has no
// components and therefore contains every path.
bool starts_with(std::string_view path, std::string_view dir) {
  std::vector<std::string_view> p = components(path);
  std::vector<std::string_view> d = components(dir);
  if (d.size() > p.size()) return false;
  for (std::size_t i = 0; i < d.size(); ++i)
    if (p[i] != d[i]) return false;
  return true;
}

std::string display(const std::filesystem::path& path) { return utf8::lossy(path.native()); }

}  // namespace support::paths

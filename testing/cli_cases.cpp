#include "testing/cli_cases.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <system_error>

#include "support/utf8.hpp"
#include "tessmap/image.hpp"
#include "tessmap/png.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"
#include "testing/scratch_dir.hpp"

namespace test_support {

namespace {

constexpr std::string_view BLOCK = "--- ";
constexpr std::string_view NO_FINAL_NEWLINE = " (no newline at end)";
constexpr std::string_view SCRATCH = "{SCRATCH}";
constexpr std::string_view TEMPORARY = "{TEMPORARY}";
constexpr std::string_view CASE_SUFFIX = ".txt";

// The kinds of what a run is given, and of what it did.
const std::set<std::string, std::less<>> DIRECTIVES = {"ARGS", "DIR", "ENV", "LINK", "MKDIR", "VARYING"};
const std::set<std::string, std::less<>> GIVEN_BLOCKS = {"file", "executable", "stdin"};
const std::set<std::string, std::less<>> DID_BLOCKS = {"status", "stdout", "stderr", "written", "contents"};

// One block: its kind, the rest of its header, and its text.
struct Block {
  std::string kind;
  std::string argument;
  std::string text;
};

// A case file as read.
struct CaseFile {
  // The directives, as NAME and value, in file order.
  std::vector<std::pair<std::string, std::string>> directives;
  // The blocks before `--- status`, and from it on.
  std::vector<Block> given;
  std::vector<Block> did;
  // The file's text up to its `--- status` line (all of it when there is none): kept as it is
  // when the rest is rewritten.
  std::string given_text;
  // What is wrong with the file; empty when nothing.
  std::string error;
};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The lines of a text without their line feeds, each with the offset it starts at; a last line
// without a line feed counts too.
std::vector<std::pair<std::size_t, std::string_view>> lines_of(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string_view>> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(start, text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

CaseFile read_case(std::string_view text) {
  CaseFile c;
  c.given_text = std::string(text);
  if (!c.given_text.empty() && c.given_text.back() != '\n') c.given_text += '\n';
  Block* current = nullptr;
  bool current_drops_newline = false;
  auto finish_block = [&] {
    if (current != nullptr && current_drops_newline && !current->text.empty()) current->text.pop_back();
  };
  for (const auto& [offset, line] : lines_of(text)) {
    if (line.starts_with(BLOCK)) {
      finish_block();
      std::string_view header = line.substr(BLOCK.size());
      current_drops_newline = header.ends_with(NO_FINAL_NEWLINE);
      if (current_drops_newline) header.remove_suffix(NO_FINAL_NEWLINE.size());
      const std::size_t space = header.find(' ');
      Block block{.kind = std::string(header.substr(0, space)),
                  .argument = space == std::string_view::npos ? std::string() : std::string(header.substr(space + 1)),
                  .text = {}};
      if (block.kind == "status" && c.did.empty()) c.given_text = std::string(text.substr(0, offset));
      const bool did = !c.did.empty() || block.kind == "status";
      if (!(did ? DID_BLOCKS : GIVEN_BLOCKS).contains(block.kind)) {
        c.error = fmt::format("a block `{}` has no place {} `--- status`", line, did ? "after" : "before");
        return c;
      }
      std::vector<Block>& blocks = did ? c.did : c.given;
      blocks.push_back(std::move(block));
      current = &blocks.back();
    } else if (current != nullptr) {
      current->text += line;
      current->text += '\n';
    } else if (!line.empty() && !line.starts_with('#')) {
      const std::size_t colon = line.find(':');
      std::string name(line.substr(0, colon));
      if (colon == std::string_view::npos || !DIRECTIVES.contains(name)) {
        c.error = fmt::format("`{}` is no directive", line);
        return c;
      }
      std::string_view value = line.substr(colon + 1);
      if (value.starts_with(' ')) value.remove_prefix(1);
      c.directives.emplace_back(std::move(name), std::string(value));
    }
  }
  finish_block();
  return c;
}

// A name of a case file with its \xHH and \\ read; a backslash before anything else stays.
std::string unescape(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned byte = 0;
    if (name.substr(i).starts_with("\\\\")) {
      out += '\\';
      ++i;
    } else if (name.substr(i).starts_with("\\x") && i + 3 < name.size() &&
               std::from_chars(name.data() + i + 2, name.data() + i + 4, byte, 16).ptr == name.data() + i + 4) {
      out += static_cast<char>(byte);
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// A name as a case file writes it: backslashes doubled, and the bytes of a name that is not UTF-8
// text, or that are control characters, as \xHH.
std::string escape(std::string_view name) {
  const bool text = support::utf8::is_valid(name);
  std::string out;
  for (char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F || (!text && byte >= 0x80)) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += ch;
    }
  }
  return out;
}

// A block as a case file writes it; a line of its text that would read as a block's header is
// added to `problems`.
std::string block_text(std::string_view header, std::string_view text, std::string& problems) {
  const bool drops_newline = !text.empty() && text.back() != '\n';
  std::string out = fmt::format("{}{}{}\n{}", BLOCK, header, drops_newline ? NO_FINAL_NEWLINE : "", text);
  if (drops_newline) out += '\n';
  for (const auto& [offset, line] : lines_of(text)) {
    if (line.starts_with(BLOCK)) problems += fmt::format("the {} has a line that starts with \"{}\"\n", header, BLOCK);
  }
  return out;
}

// What a directory holds, below it: each path relative to it, and whether it is a directory. Links
// are entries of their own, not followed.
std::map<std::string, bool> entries_of(const std::filesystem::path& dir) {
  std::map<std::string, bool> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const bool is_dir = it->is_directory(ec) && !it->is_symlink(ec);
    entries.emplace(std::filesystem::relative(it->path(), dir).generic_string(), is_dir);
  }
  return entries;
}

// What a run left: the entries it made, and the text of each that is neither a directory nor an
// image.
struct Written {
  std::string entries;
  std::vector<std::pair<std::string, std::string>> contents;
  // The lines of the images, by path.
  std::map<std::string, std::string> image_lines;
};

Written written_by_run(const std::filesystem::path& scratch, const std::map<std::string, bool>& before,
                       const std::set<std::string>& varying) {
  Written w;
  for (const auto& [path, is_dir] : entries_of(scratch)) {
    if (before.contains(path)) continue;
    const std::filesystem::path file = scratch / path;
    std::string line = escape(path);
    if (is_dir) {
      line += '/';
    } else if (path.ends_with(".png") && !std::filesystem::is_symlink(file)) {
      const std::string hash = pixel_hash(file);
      // An image drawn from a random choice keeps only its size.
      line += ' ' + (varying.contains(path) ? hash.substr(0, hash.find(' ')) : hash);
      w.image_lines.emplace(path, line);
    } else {
      w.contents.emplace_back(path, read_file(file).value_or("(unreadable)"));
    }
    w.entries += line + '\n';
  }
  return w;
}

// The lines of a recorded `written` block.
std::set<std::string> recorded_entries(const CaseFile& c) {
  std::set<std::string> lines;
  for (const Block& b : c.did) {
    if (b.kind != "written") continue;
    for (const auto& [offset, line] : lines_of(b.text)) lines.emplace(line);
  }
  return lines;
}

// Copies every image whose line was not recorded to the mismatch directory, and says where.
void keep_mismatched_images(const std::filesystem::path& kept, const std::filesystem::path& file, const CaseFile& c,
                            const std::filesystem::path& scratch, const Written& w) {
  const std::set<std::string> recorded = recorded_entries(c);
  for (const auto& [path, line] : w.image_lines) {
    if (recorded.contains(line)) continue;
    const std::filesystem::path target = kept / path;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::copy_file(scratch / path, target, std::filesystem::copy_options::overwrite_existing, ec);
    ADD_FAILURE() << file << ": the image " << path << " differs from its record, as \"" << line << "\"; "
                  << (ec ? "it could not be kept: " + ec.message() : "it is kept as " + target.string());
  }
}

class CliCaseTest : public ::testing::Test {
 public:
  CliCaseTest(CliCases cases, std::filesystem::path file) : cases_(std::move(cases)), file_(std::move(file)) {}
  void TestBody() override { run_cli_case(cases_, file_); }

 private:
  CliCases cases_;
  std::filesystem::path file_;
};

}  // namespace

std::string pixel_hash(const std::filesystem::path& file) {
  std::optional<std::string> bytes = read_file(file);
  if (!bytes) return "missing";
  auto decoded = tessmap::png::decode(*bytes, tessmap::image::MAX_IMAGE_BYTES);
  if (!decoded) return "undecodable: " + decoded.error().text();
  const tessmap::image::Image& image = decoded->image;
  constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
  constexpr std::uint64_t FNV_PRIME = 0x100000001b3ULL;
  std::uint64_t hash = FNV_OFFSET;
  auto feed = [&](std::uint8_t byte) {
    hash ^= byte;
    hash *= FNV_PRIME;
  };
  for (std::uint32_t side : {image.width, image.height}) {
    for (int shift = 0; shift < 32; shift += 8) feed(static_cast<std::uint8_t>(side >> shift));
  }
  for (std::uint8_t byte : image.rgba) feed(byte);
  return fmt::format("{}x{} {:016x}", image.width, image.height, hash);
}

std::vector<std::filesystem::path> cli_case_files(const CliCases& cases) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& command : std::filesystem::directory_iterator(cases.root, ec)) {
    if (!command.is_directory()) continue;
    for (const auto& entry : std::filesystem::directory_iterator(command.path(), ec)) {
      if (entry.is_regular_file() && entry.path().extension() == CASE_SUFFIX) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void register_cli_cases(const std::string& suite, const CliCases& cases) {
  for (const std::filesystem::path& file : cli_case_files(cases)) {
    std::string name = (file.parent_path().filename() / file.stem()).generic_string();
    std::replace(name.begin(), name.end(), '-', '_');
    // The test takes the place of a case in failure reports: its file, at its first line.
    ::testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, file.c_str(), 1,
                            [cases, file]() -> ::testing::Test* {
                              // Google Test owns and deletes the tests it is given.
                              return std::make_unique<CliCaseTest>(cases, file).release();
                            });
  }
}

void run_cli_case(const CliCases& cases, const std::filesystem::path& file) {
  std::optional<std::string> text = read_file(file);
  ASSERT_TRUE(text.has_value()) << "cannot read the case " << file;
  const CaseFile c = read_case(*text);
  ASSERT_EQ(c.error, "") << file;
  // The images a failed run of this case kept go: what is there is of the last run.
  const std::filesystem::path kept = cases.mismatches / file.parent_path().filename() / file.stem();
  std::error_code ec;
  std::filesystem::remove_all(kept, ec);

  const ScratchDir scratch;
  const std::string scratch_path = scratch.path().string();
  auto expand = [&](std::string value) {
    replace_all(value, SCRATCH, scratch_path);
    return value;
  };
  std::optional<std::string> args;
  std::filesystem::path dir = source_dir();
  std::string environment;
  std::set<std::string> varying;
  for (const auto& [name, value] : c.directives) {
    if (name == "ARGS") {
      args = expand(value);
    } else if (name == "DIR") {
      dir = value.starts_with(SCRATCH) ? std::filesystem::path(expand(value)) : source_dir() / value;
    } else if (name == "ENV") {
      environment += expand(value) + ' ';
    } else if (name == "LINK") {
      const std::filesystem::path link = scratch.path() / unescape(value);
      std::filesystem::create_directories(link.parent_path());
      std::filesystem::create_symlink(source_dir() / unescape(value), link);
    } else if (name == "MKDIR") {
      std::filesystem::create_directories(scratch.path() / unescape(value));
    } else if (name == "VARYING") {
      varying.insert(unescape(value));
    }
  }
  ASSERT_TRUE(args.has_value()) << file << " has no ARGS line";
  std::string input;
  for (const Block& b : c.given) {
    if (b.kind == "stdin") {
      input = b.text;
      continue;
    }
    const std::filesystem::path written = scratch.write(unescape(b.argument), b.text);
    if (b.kind == "executable") std::filesystem::permissions(written, std::filesystem::perms::owner_all);
  }

  const std::map<std::string, bool> before = entries_of(scratch.path());
  const ProcessResult r = run_process(environment + "'" + cases.program.string() + "' " + *args, dir, input);
  const Written w = written_by_run(scratch.path(), before, varying);

  // What the run did, with the texts that change from run to run or build to build put back as
  // their placeholders.
  auto placeholders = [&](std::string value) {
    replace_all(value, scratch_path, SCRATCH);
    for (const auto& [placeholder, actual] : cases.substitutions) replace_all(value, actual, placeholder);
    // The name an output is written under before it takes its own holds the process's id.
    static const std::regex temporary(R"(\.tessmap-[0-9]+-[0-9]+\.tmp)");
    return std::regex_replace(value, temporary, std::string(TEMPORARY));
  };
  std::string problems;
  std::string did = block_text(fmt::format("status {}", r.status), "", problems);
  did += block_text("stdout", placeholders(r.out), problems);
  did += block_text("stderr", placeholders(r.err), problems);
  if (!w.entries.empty()) did += block_text("written", w.entries, problems);
  for (const auto& [path, contents] : w.contents) {
    did += block_text("contents " + escape(path), placeholders(contents), problems);
  }
  ASSERT_EQ(problems, "") << file;

  if (updating_goldens()) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << c.given_text << did;
    ASSERT_TRUE(out.good()) << "cannot write " << file;
    return;
  }
  ASSERT_FALSE(c.did.empty()) << file << " records no run (TESSMAP_UPDATE_GOLDENS=1 records it)";
  EXPECT_EQ(text->substr(c.given_text.size()), did)
      << "the case " << file << " (TESSMAP_UPDATE_GOLDENS=1 rewrites what it records)";
  keep_mismatched_images(kept, file, c, scratch.path(), w);
}

}  // namespace test_support

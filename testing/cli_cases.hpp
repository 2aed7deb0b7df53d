#pragma once

// End-to-end cases of a command-line tool, one file a case: what the run is given, then everything
// it did. The files of a tool lie in <root>/<command>/<case>.txt; each is one test, named
// "<command>/<case>" ('-' read as '_', which test filters would take for a negative pattern).
//
// A case file is lines. First what the run is given, one directive a line, then its blocks:
//
//   # Lines before the first block that start with '#' say what the case shows; blank ones are
//   # ignored.
//   ARGS: minimap -o out a.dmm   the arguments after the program, as a POSIX shell reads them
//                                (so `>&-` closes standard output); required, may be empty
//   DIR: tessmap-cli/testdata    where the program runs: a directory of the repository, or
//                                {SCRATCH} or below it; the repository's root when absent
//   ENV: NAME="value"            a variable of its environment, its value as a shell word
//   LINK: demo                   {SCRATCH}/demo is made a symbolic link to the repository's demo
//   MKDIR: out/a.png             a directory made in {SCRATCH}
//   VARYING: out/a.png           an image whose pixels change from run to run (a random choice of
//                                the tool's): its size is recorded, not its pixels
//   --- file NAME                a file written in {SCRATCH} before the run, its text the block's
//   --- executable NAME          the same, executable by its owner
//   --- stdin                    the standard input; empty when there is no such block
//
// Then, from its `--- status` line on, what the run did, which TESSMAP_UPDATE_GOLDENS=1 rewrites
// (the lines above it are kept as they are):
//
//   --- status N                 the exit status (no text of its own)
//   --- stdout                   the whole standard output
//   --- stderr                   the whole standard error
//   --- written                  what the run made in {SCRATCH}, an entry a line in path order:
//                                "DIR/", "IMAGE.png WIDTHxHEIGHT HASH" (the decoded pixels' hash,
//                                see `pixel_hash`), or "FILE" for any other file...
//   --- contents FILE            ...whose whole text follows as a block of its own
//
// In what the run printed and the contents it wrote, {SCRATCH} stands for the scratch directory and
// {TEMPORARY} for the temporary name an output is written under (".tessmap-PID-N.tmp") before it
// takes its own.
//
// `written` and `contents` are left out when the run made nothing. ENV, LINK, MKDIR and VARYING
// may be given more than once; blocks of one kind may follow each other in any number.
//
// A block's text is the lines from the one after its header up to the next line that starts with
// "--- " (or the end of the file), each with its line feed; " (no newline at end)" after a block's
// header drops the last one. No line of a block's text may start with "--- ".
//
// {SCRATCH} stands for the absolute path of the case's own scratch directory, which every case
// has; in ARGS, DIR and ENV it is replaced by that path, and in what the run did that path is
// replaced by it. The suite may name more such placeholders for texts that change from build to
// build ({COMMIT}, {DATE}). In a NAME, \xHH stands for the byte HH (for names that are not UTF-8),
// and \\ for a backslash.
//
// An image whose hash differs from the one recorded is written under the suite's mismatch
// directory, at <command>/<case>/<its path>, and the failure names where.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

/// The hash of an image file by what it shows: "WIDTHxHEIGHT HASH", HASH the 64-bit FNV-1a of the
/// width and the height (4 bytes each, least significant first) and the decoded RGBA pixels, in 16
/// hexadecimal digits. "missing" for a file that cannot be read, "undecodable: WHY" for one that
/// does not decode.
std::string pixel_hash(const std::filesystem::path& file);

/// The cases of one tool, and what they run against.
struct CliCases {
  /// The tool's executable.
  std::filesystem::path program;
  /// The folder of the cases: <command>/<case>.txt.
  std::filesystem::path root;
  /// Where the image of a hash that differs is written, <command>/<case>/<path> below it.
  std::filesystem::path mismatches;
  /// Texts that change from build to build: a placeholder ("{COMMIT}") and its value.
  std::vector<std::pair<std::string, std::string>> substitutions;
};

/// Every case file below `cases.root`, in path order.
std::vector<std::filesystem::path> cli_case_files(const CliCases& cases);

/// Registers one test a case file in the test suite `suite`. To be called before the tests run
/// (from a static initialiser).
void register_cli_cases(const std::string& suite, const CliCases& cases);

/// Runs the case of `file` and expects what it records; rewrites the file's record of what the run
/// did when goldens are being updated.
void run_cli_case(const CliCases& cases, const std::filesystem::path& file);

}  // namespace test_support

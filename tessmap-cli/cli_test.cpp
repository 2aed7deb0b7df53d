// End-to-end checks of the `tessmap` executable: every case file of testdata/, one test each, and
// the runs that are not one case.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "tessmap-cli/build_info.hpp"
#include "tessmap-cli/test_helpers.hpp"
#include "testing/cli_cases.hpp"
#include "testing/process.hpp"
#include "testing/scratch_dir.hpp"

namespace tessmap::cli_test {
namespace {

// The case files, with the commit and the day of this build in place of their placeholders.
test_support::CliCases tessmap_cases() {
  return test_support::CliCases{
      .program = TESSMAP_PATH,
      .root = testdata(),
      .mismatches = TESSMAP_CLI_MISMATCHES,
      .substitutions = {{"{COMMIT}", std::string(build_info::COMMIT)}, {"{DATE}", std::string(build_info::DATE)}},
  };
}

const bool CASES_REGISTERED = [] {
  test_support::register_cli_cases("CliCase", tessmap_cases());
  return true;
}();

// What the version's placeholders stand for: a commit of 40 hexadecimal digits and a day.
TEST(Cli, TheBuildIsNamedByItsCommitAndDay) {
  EXPECT_TRUE(CASES_REGISTERED);
  EXPECT_TRUE(std::regex_match(std::string(build_info::COMMIT), std::regex("[0-9a-f]{40}"))) << build_info::COMMIT;
  EXPECT_TRUE(std::regex_match(std::string(build_info::DATE), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")))
      << build_info::DATE;
}

// With no marrowick.dme, the environment is the last one the directory lists, which depends on the
// file system: no one case can record it.
TEST(Environment, OtherwiseAnyEnvironmentOfTheDirectory) {
  test_support::ScratchDir dir;
  dir.write("a.dme", "/obj/thing\n\tvar/value = 1\n");
  dir.write("b.dme", "/obj/thing\n\tvar/value = 1\n");
  test_support::ProcessResult r = run_tessmap("minimap", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err == "parsing a.dme\n" || r.err == "parsing b.dme\n") << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tessmap::cli_test

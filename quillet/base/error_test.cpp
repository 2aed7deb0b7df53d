// The base of the front end, namespace quillet::error: locations and the file list, the
// diagnostic record, and the context through which diagnostics are re-levelled, printed and kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "support/debug_form.hpp"
#include "support/fatal.hpp"
#include "testing/golden.hpp"

namespace quillet::error {
namespace {

using config::WarningLevel;

TEST(Location, PredBorrowsFromLineThenFile) {
  struct Case {
    Location from, to;
  } cases[] = {
      {{3, 7, 1}, {3, 7, 0}},         {{3, 7, 0}, {3, 6, 65535}},     {{3, 0, 0}, {2, 4294967295u, 65535}},
      {{65535, 0, 0}, {65535, 0, 0}}, {{1, 1, 65535}, {1, 1, 65534}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.from.pred(), c.to) << support::debug::to_debug(c.from);
}

TEST(Location, PredOfTheLowestLocationIsFatal) {
  // The statement runs in a child process, so the fatal stop ends that child and the test can
  // match both its exit status and its message. The pattern is a regular expression, hence the
  // escaped parentheses.
  EXPECT_EXIT((void)Location(0, 0, 0).pred(), testing::ExitedWithCode(support::FATAL_EXIT_STATUS),
              "cannot take pred\\(\\) of lowest possible Location");
}

TEST(Location, OrdersByFileThenLineThenColumn) {
  EXPECT_LT((Location{1, 900, 1}), (Location{2, 1, 1}));
  EXPECT_LT((Location{2, 5, 9}), (Location{2, 6, 1}));
  EXPECT_LT((Location{2, 5, 1}), (Location{2, 5, 2}));
  EXPECT_TRUE(Location{}.is_default());
  EXPECT_EQ(Location{}, (Location{65535, 0, 0}));
  EXPECT_EQ(support::debug::to_debug(Location{1, 12, 5}), "Location { file: FileId(1), line: 12, column: 5 }");
}

TEST(FileList, PathsEqualComponentWiseShareAnId) {
  Context ctx;
  FileList& files = ctx.file_list();
  FileId id = files.register_file("a/b.dm");
  EXPECT_EQ(id, 1);
  // A doubled slash, an inner "." and a trailing slash add no component, so these spellings all
  // find the first entry and the count stays at one.
  for (const char* same : {"a/b.dm", "a//b.dm", "a/./b.dm", "a/b.dm/"})
    EXPECT_EQ(files.register_file(same), id) << same;
  EXPECT_EQ(files.size(), 1u);
  // A leading "." does count as a component, and ".." is not resolved, so this spelling and the
  // next each take a new id.
  EXPECT_EQ(files.register_file("./a/b.dm"), 2);
  EXPECT_EQ(files.register_file("a/../a/b.dm"), 3);
  // The first spelling is the one kept.
  EXPECT_EQ(ctx.file_path(1), "a/b.dm");
  EXPECT_EQ(ctx.file_path(0), "(builtins)");
  // Three paths are registered by now, so 4 is the lowest id not yet given.
  EXPECT_EQ(ctx.file_path(4), "(unknown)");
  EXPECT_EQ(ctx.file_path(65535), "(unknown)");
}

TEST(FileList, TheFileLimitIsAFatalStop) {
  // This runs in the child process, where a failed expectation would not reach the parent. A wrong
  // result therefore leaves early with a status of its own, before the expected message is
  // printed, and the exit check fails.
  auto fill = [] {
    FileList files;
    for (std::size_t i = 0; i < FileList::MAX_FILES; ++i) files.register_file("f" + std::to_string(i));
    // Known paths are still found at the limit.
    if (files.register_file("f7") != 8) std::_Exit(3);
    // Ids start at 1 while the names start at f0, so f7 has id 8 and the last name, f65534, has id
    // 65535.
    if (files.get(65535) != std::filesystem::path("f65534")) std::_Exit(4);
    files.register_file("one-too-many");
  };
  EXPECT_EXIT(fill(), testing::ExitedWithCode(support::FATAL_EXIT_STATUS), "file limit of 65534 exceeded");
}

TEST(DMError, TextFormShowsNoPaths) {
  DMError plain(Location{1, 12, 3}, "bad thing");
  EXPECT_EQ(plain.to_string(), "12:3: error: bad thing");

  DMError noted = DMError(Location{1, 4, 2}, "x")
                      .with_severity(Severity::Warning)
                      .with_note(Location{1, 4, 2}, "same place")
                      .with_note(Location{1, 1, 1}, "previous")
                      .with_note(Location{2, 9, 8}, "other file");
  // A note at the error's own location is printed without a position. The last note lies in
  // another file, yet only its line and column appear, because this form has no file list to turn
  // an id into a path.
  EXPECT_EQ(noted.to_string(), "4:2: warning: x\n- same place\n- 1:1: previous\n- 9:8: other file");
  EXPECT_EQ(fmt::format("{}", noted), noted.to_string());
}

TEST(DMError, EachCauseLeavesItsNote) {
  DMError e = DMError(Location{1, 2, 3}, "Error reading file")
                  .with_cause(support::IoError::from_errno(2))
                  .with_cause(support::IoError::custom("stream did not contain valid UTF-8"));
  ASSERT_EQ(e.notes().size(), 2u);
  EXPECT_EQ(e.notes()[0].description, "No such file or directory (os error 2)");
  // A cause carries no position, so its note takes the location of the error.
  EXPECT_EQ(e.notes()[0].location, e.location());
  EXPECT_EQ(e.notes()[1].description, "stream did not contain valid UTF-8");
  ASSERT_NE(e.cause(), nullptr);
  // The second cause replaces the first as the stored one; the first lives on only as a note.
  EXPECT_EQ(e.cause()->text(), "stream did not contain valid UTF-8");
}

TEST(DMError, DebugForm) {
  // The quotes inside the description make the debug form show its escaping.
  DMError e = DMError(Location{1, 2, 3}, "bad \"x\"")
                  .with_note(Location{1, 1, 1}, "n")
                  .with_errortype(DiagnosticId::MacroRedefined);
  EXPECT_EQ(support::debug::to_debug(e),
            "DMError { location: Location { file: FileId(1), line: 2, column: 3 }, severity: Error, "
            "component: Unspecified, description: \"bad \\\"x\\\"\", notes: [DiagnosticNote { location: "
            "Location { file: FileId(1), line: 1, column: 1 }, description: \"n\" }], cause: None, "
            "errortype: Some(\"macro_redefined\") }");
}

// Every id is raised in some golden file, where the parse mode shows it after the severity
// ("warning [macro_redefined]: ..."): an id that no fixture raises is one that no test watches.
TEST(DiagnosticId, EachIsRaisedInAGolden) {
  std::string goldens;
  for (const auto& e : std::filesystem::recursive_directory_iterator(test_support::source_dir() / "quillet")) {
    const std::filesystem::path& p = e.path();
    if (e.is_regular_file() && p.filename() == test_support::EXPECTED) {
      goldens += test_support::read_file(p).value_or("");
    }
  }
  for (std::string_view id : DIAGNOSTIC_ID_TEXTS) {
    // The brackets are part of the search, so an id that is only a piece of a longer one does not
    // count as found.
    EXPECT_NE(goldens.find("[" + std::string(id) + "]"), std::string::npos) << id;
  }
}

TEST(HasLocation, ErrorIsAtTheCurrentLocation) {
  // Only the location is overridden, so the error built below shows what the base class does with
  // it.
  struct Source : HasLocation {
    Location location() const override { return {}; }
  } source;
  DMError e = source.error("nothing here");
  EXPECT_EQ(e.location(), Location{});
  EXPECT_EQ(e.severity(), Severity::Error);
  Context ctx;
  // The default location's file number was never registered in this empty context, so the path
  // falls back to "(unknown)".
  EXPECT_EQ(format_diagnostic(e, ctx, false), "(unknown), line 0, column 0:\nerror: nothing here\n\n");
}

TEST(Context, IoTimeOverflowIsAFatalStop) {
  Context ctx;
  // The total has to be above zero first: the largest duration added to zero would still fit, and
  // the stop below would not happen.
  ctx.add_io_time(std::chrono::seconds(2));
  EXPECT_EQ(ctx.io_time(), std::chrono::seconds(2));
  EXPECT_EXIT(ctx.add_io_time(std::chrono::steady_clock::duration::max()),
              testing::ExitedWithCode(support::FATAL_EXIT_STATUS), "overflow when adding durations");
}

// Sets or clears an environment variable for one scope.
class EnvVar {
 public:
  // The name is kept as a bare pointer and read again on destruction, so it must outlive the
  // object; string literals do.
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the variable changes, since a later change to the environment
    // may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  // A variable that was unset before is removed again, not left behind empty.
  ~EnvVar() { set(old_); }

 private:
  void set(const std::optional<std::string>& v) {
    // A present but empty value is still set; only an absent one removes the variable.
    if (v) {
      ::setenv(name_, v->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// The cases pin the order of the steps: the level for the id replaces the severity first, then the
// display level may drop the message, and the print severity is compared with the new severity. An
// Error lowered to Info by its id is thus dropped under a display level of Warning.
TEST(Context, RegisterErrorRelevelsFiltersPrintsAndKeeps) {
  struct Case {
    const char* name;
    Severity severity;
    // The least severe level that is still printed; with none, nothing is printed but messages are
    // still kept.
    std::optional<Severity> print;
    WarningLevel display;
    std::optional<WarningLevel> id_level;  // the table entry for the message's id; none: empty table
    bool printed, kept;
    // The severity after re-levelling, compared only when the message is kept.
    Severity kept_as;
  } cases[] = {
      {"warning stored, not printed",
       Severity::Warning,
       Severity::Error,
       WarningLevel::Unset,
       {},
       false,
       true,
       Severity::Warning},
      {"error printed and stored",
       Severity::Error,
       Severity::Error,
       WarningLevel::Unset,
       {},
       true,
       true,
       Severity::Error},
      {"no print severity", Severity::Error, std::nullopt, WarningLevel::Unset, {}, false, true, Severity::Error},
      {"hint prints everything", Severity::Hint, Severity::Hint, WarningLevel::Unset, {}, true, true, Severity::Hint},
      {"disabled by id", Severity::Warning, Severity::Hint, WarningLevel::Unset, WarningLevel::Disabled, false, false,
       Severity::Warning},
      {"raised to error by id", Severity::Warning, Severity::Error, WarningLevel::Unset, WarningLevel::Error, true,
       true, Severity::Error},
      {"lowered to hint by id", Severity::Error, Severity::Error, WarningLevel::Unset, WarningLevel::Hint, false, true,
       Severity::Hint},
      {"unset id keeps severity", Severity::Info, Severity::Hint, WarningLevel::Unset, WarningLevel::Unset, true, true,
       Severity::Info},
      {"display warning drops info",
       Severity::Info,
       Severity::Hint,
       WarningLevel::Warning,
       {},
       false,
       false,
       Severity::Info},
      {"display warning drops hint",
       Severity::Hint,
       Severity::Hint,
       WarningLevel::Warning,
       {},
       false,
       false,
       Severity::Hint},
      {"display warning keeps warning",
       Severity::Warning,
       Severity::Hint,
       WarningLevel::Warning,
       {},
       true,
       true,
       Severity::Warning},
      {"display disabled keeps nothing",
       Severity::Error,
       Severity::Error,
       WarningLevel::Disabled,
       {},
       false,
       false,
       Severity::Error},
      {"display hint keeps all", Severity::Hint, std::nullopt, WarningLevel::Hint, {}, false, true, Severity::Hint},
      {"relevel before display filter", Severity::Warning, Severity::Error, WarningLevel::Error, WarningLevel::Error,
       true, true, Severity::Error},
      {"lowered below display level", Severity::Error, Severity::Error, WarningLevel::Warning, WarningLevel::Info,
       false, false, Severity::Info},
  };
  // Without TERM no colour codes are written, so the printed text can be compared exactly.
  EnvVar term("TERM", std::nullopt);
  for (const Case& c : cases) {
    Context ctx;
    config::Config cfg;
    cfg.display.error_level = c.display;
    if (c.id_level) cfg.diagnostics[std::string(id_text(DiagnosticId::MacroRedefined))] = *c.id_level;
    // An entry for a different id must leave the message alone.
    cfg.diagnostics["other_id"] = WarningLevel::Disabled;
    ctx.set_config(cfg);
    ctx.set_print_severity(c.print);
    testing::internal::CaptureStderr();
    ctx.register_error(
        DMError(Location{0, 1, 1}, "message").with_severity(c.severity).with_errortype(DiagnosticId::MacroRedefined));
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(!printed.empty(), c.printed) << c.name;
    // This stops the test on a wrong count, so the element access below never reads an empty list.
    ASSERT_EQ(ctx.errors().size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept) {
      EXPECT_EQ(ctx.errors()[0].severity(), c.kept_as) << c.name;
    }
    if (c.printed) {
      // The printed word follows the new severity: a Warning raised by its id prints as an error.
      EXPECT_EQ(printed, std::string("(builtins), line 1, column 1:\n") + std::string(severity_text(c.kept_as)) +
                             ": message\n\n")
          << c.name;
    }
  }
}

// Registers a set of diagnostics that covers every severity and every kind of note.
std::string print_sample() {
  Context ctx;
  // Hint is the lowest threshold, so every sample below reaches the output.
  ctx.set_print_severity(Severity::Hint);
  FileId a = ctx.file_list().register_file("code/a.dm");
  // The byte 0xff is not valid UTF-8, so the golden also fixes how such a path is shown.
  FileId b = ctx.file_list().register_file("code/b\xff.dm");
  testing::internal::CaptureStderr();
  ctx.register_error(DMError(Location{a, 3, 7}, "undefined var").with_note(Location{a, 1, 2}, "declared here"));
  ctx.register_error(DMError(Location{a, 4, 1}, "macro redefined")
                         .with_severity(Severity::Warning)
                         .with_note(Location{a, 4, 1}, "at the same place")
                         .with_note(Location{b, 10, 2}, "previous definition"));
  ctx.register_error(DMError(Location{b, 1, 1}, "an info").with_severity(Severity::Info));
  ctx.register_error(DMError(Location{0, 1, 1}, "a hint").with_severity(Severity::Hint));
  // The default location has no registered file, which covers the output for an unknown path.
  ctx.register_error(DMError(Location{}, "nowhere"));
  return testing::internal::GetCapturedStderr();
}

TEST(Context, PrintsWithoutColour) {
  const auto golden = test_support::source_dir() / "quillet/base/testdata/diagnostics/plain/expected.txt";
  struct Case {
    const char* name;
    std::optional<std::string> term, no_color;
  } cases[] = {
      {"TERM unset", std::nullopt, std::nullopt},
      {"TERM dumb", "dumb", std::nullopt},
      {"NO_COLOR empty", "xterm-256color", ""},
      {"NO_COLOR set", "xterm", "1"},
  };
  // All four environments must produce the same bytes, so they share one golden.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvVar term("TERM", c.term);
    EnvVar no_color("NO_COLOR", c.no_color);
    EXPECT_FALSE(colour_enabled());
    std::string out = print_sample();
    // This holds whatever the golden contains.
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    test_support::expect_golden(golden, out);
  }
}

TEST(Context, PrintsTheSeverityWordInColour) {
  EnvVar term("TERM", "xterm-256color");
  // A NO_COLOR inherited from the caller would turn colour off and fail this test, even when
  // empty.
  EnvVar no_color("NO_COLOR", std::nullopt);
  EXPECT_TRUE(colour_enabled());
  test_support::expect_golden(test_support::source_dir() / "quillet/base/testdata/diagnostics/coloured/expected.txt",
                              print_sample());
}

}  // namespace
}  // namespace quillet::error

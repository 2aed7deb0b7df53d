// The indentation processor: golden outputs of quillet-dump's preprocess mode over the
// indentation fixtures, and the blanks that start a line joined or not.

#include "quillet/indents/indents.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/base/context.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "support/debug_form.hpp"
#include "testing/diagnostics.hpp"
#include "testing/golden.hpp"

namespace quillet::indents {
namespace {

namespace fs = std::filesystem;
using lexer::LocatedToken;
using preprocessor::Preprocessor;

TEST(Goldens, IndentationFixtures) {
  const fs::path root = test_support::source_dir() / "quillet/indents/testdata/indent";
  test_support::expect_fixture_goldens(root, 10, [&](const std::string& name) {
    test_support::InFixtureDir in(root / name);
    error::Context context;
    std::optional<std::string> out = dump::preprocess_text(context, name + ".dme");
    return test_support::with_diagnostics(out, context);
  });
}

// The indentation processor asks its source to join the blanks that start a line; a source that
// ignores the request, handing out one token a blank, must give the same stream and diagnostics.
TEST(IndentProcessor, JoinedBlanksGiveTheSameStream) {
  class OneTokenABlank final : public lexer::TokenSource {
   public:
    explicit OneTokenABlank(std::unique_ptr<lexer::TokenSource> inner) : inner_(std::move(inner)) {}
    std::optional<LocatedToken> next() override { return inner_->next(); }
    bool next_into(LocatedToken& out) override { return inner_->next_into(out); }

   private:
    std::unique_ptr<lexer::TokenSource> inner_;
  };
  auto stream = [](std::string_view text, bool join) {
    error::Context context;
    std::unique_ptr<lexer::TokenSource> source = std::make_unique<Preprocessor>(
        context, "env.dme", context.file_list().register_file("env.dme"), std::string(text), evaluate_condition);
    if (!join) source = std::make_unique<OneTokenABlank>(std::move(source));
    indents::IndentProcessor indented(context, std::move(source));
    std::string out;
    while (auto t = indented.next()) {
      out += fmt::format("{}@{}:{} ", support::debug::to_debug(t->token), t->location.line, t->location.column);
    }
    for (const error::DMError& e : context.errors()) out += "\n" + e.to_string();
    return out;
  };
  const std::string_view texts[] = {
      "/a\n\tvar/x = 1\n\t/b\n\t\tvar/y = 2\n/c\n",
      "/a\n  \tx = 1\n   y = 2\n\t \t z = 3\n",
      "/a\n\t\t\tx = 1\n\ty = 2\n",
      "/a\n\tf(1,\n\t\t\t2)\n\t{\n\t\tg()\n\t}\n",
      "#define X 1\n/a\n\t#ifdef X\n\t\tx = X\n\t#endif\n\t\t\n\ty = 2\n",
      "/a\n    x = 1\n      y = 2\n",
  };
  for (std::string_view text : texts) {
    EXPECT_EQ(stream(text, true), stream(text, false)) << support::debug::to_debug(std::string(text));
  }
}

}  // namespace
}  // namespace quillet::indents

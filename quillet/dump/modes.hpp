#pragma once

// The modes of quillet-dump. Each mode lives in a file of its own and is listed in MODES (main.cpp).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillet/annotation/annotation.hpp"
#include "quillet/base/context.hpp"
#include "quillet/objtree/objtree.hpp"
#include "quillet/parser/parser.hpp"

namespace quillet::dump {

/// One mode: its name, its argument synopsis, a one-line description, the least and the most
/// arguments it takes, and the function that runs it with the arguments after the mode name. The
/// function returns the exit status.
struct Mode {
  std::string_view name;
  std::string_view synopsis;
  std::string_view description;
  std::size_t min_args;
  std::size_t max_args;
  int (*run)(std::span<char*> args);
};

/// Writes the text to standard output and flushes; false when that fails.
bool write_stdout(std::string_view text);

int run_config(std::span<char*> args);
int run_tokens(std::span<char*> args);
int run_preprocess(std::span<char*> args);
int run_parse(std::span<char*> args);
int run_expr(std::span<char*> args);
int run_eval(std::span<char*> args);
int run_load(std::span<char*> args);
int run_annotate(std::span<char*> args);

/// A location as the modes print it: file:line:column, or "-" for the default location.
std::string loc(error::Location l);

/// One diagnostic as the modes print it: location, severity, id, description, then its notes.
void write_diagnostic(std::string& out, const error::DMError& e);

/// The environment preprocessed and parsed as a load does it (configuration, predefined macros,
/// indentation, built-ins first), with the parse's options (the preprocessor records into
/// `options.annotations` too); nothing when the environment cannot be read (the error is
/// registered).
std::optional<parser::EnvironmentParse> parse_environment(error::Context& context, const std::filesystem::path& env,
                                                          parser::ParseOptions options = {});

/// What `tokens FILE` prints; nothing when the file cannot be read (the error is registered).
std::optional<std::string> tokens_text(error::Context& context, const std::filesystem::path& file);

/// What `preprocess ENV.dme` prints; nothing when the environment cannot be read (the error is
/// registered).
std::optional<std::string> preprocess_text(error::Context& context, const std::filesystem::path& env);

/// What `parse [--proc-bodies] ENV.dme` prints; nothing when the environment cannot be read (the
/// error is registered). With `options.parse_proc_bodies` the parser reads every proc body into
/// statements; with `options.annotations` the parse records into that tree, and prints the same.
std::optional<std::string> parse_text(error::Context& context, const std::filesystem::path& env,
                                      parser::ParseOptions options = {});

/// What `annotate ENV.dme` prints: the number of annotations, then one line per annotation in
/// range order ("<start>..<end> <debug form>", the range inclusive), then the kept diagnostics;
/// nothing when the environment cannot be read (the error is registered). Proc bodies are read
/// into statements, so that what they hold is annotated too.
std::optional<std::string> annotate_text(error::Context& context, const std::filesystem::path& env);

/// The proc-body mode over one body: the statements the parser reads from `/proc/f() BODY` (the
/// text laid out by the indentation processor, so a braced body is one line), or "no code" when
/// reading it failed; then the diagnostics registered on the way.
std::string proc_body_text(std::string_view body);

/// What `expr TEXT` prints: the expression's debug form (and the token after it, when one is
/// left), or the parse error; then the diagnostics registered on the way.
std::string expr_text(std::string_view text);

/// What `eval TEXT` prints: the folded value's DM text and debug text, one line each, or the
/// error's text form; appended to `out`. True when the text folded.
bool eval_text(std::string_view text, std::string& out);

/// What `load [--tree] ENV.dme` prints on standard output after a load: with `tree`, one line per
/// type in index order ("<path> parent=<parent path>") with one line per var under it ("  name =
/// <DM text>" or "  name (unfolded)"); then the counts of types and of kept diagnostics by severity.
/// With `source_only`, types and vars that only the built-ins give are left out of the tree lines.
std::string load_text(const error::Context& context, const objtree::ObjectTree& tree, bool with_tree,
                      bool source_only = false);

}  // namespace quillet::dump

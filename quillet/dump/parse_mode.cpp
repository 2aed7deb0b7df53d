// quillet-dump parse ENV.dme: the whole environment parse (preprocessor with the predefined
// macros, indentation processor, parser with the object-tree builder), then the builder's tree as
// parsed from source, the kept diagnostics and the fatal flag.
//
// quillet-dump parse --proc-bodies ENV.dme: the same with the parser's proc-body mode on: under
// each proc value its statements (statement_text.hpp) or "no code" when its body failed, and the
// counts of bodies parsed and failed.
//
// quillet-dump expr TEXT: one expression parsed from TEXT, in its debug form, or the parse error.
//
// Locations print as file:line:column. The built-ins are summed up in one line; a type they made
// is shown only when the source gave it something, and only with what the source gave it.

#include <filesystem>
#include <memory>
#include <string>

#include "quillet/ast/ast.hpp"
#include "quillet/base/context.hpp"
#include "quillet/builtins/builtins.hpp"
#include "quillet/config_load/config_load.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/dump/statement_text.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/lexer/lexer.hpp"
#include "quillet/objtree/objtree.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "support/debug_form.hpp"
#include "support/output.hpp"

namespace quillet::dump {

std::string loc(error::Location l) { return location_text(l); }

// Appends whole lines, each ended by a newline, so a caller may first write a label such as
// "diagnostic: " and have the location follow it on the same line.
void write_diagnostic(std::string& out, const error::DMError& e) {
  out += fmt::format("{} {}", loc(e.location()), e.severity());
  if (auto id = e.errortype()) out += fmt::format(" [{}]", *id);
  out += fmt::format(": {}\n", e.description());
  for (const error::DiagnosticNote& n : e.notes()) out += fmt::format("  - {}: {}\n", loc(n.location), n.description);
}

std::optional<parser::EnvironmentParse> parse_environment(error::Context& context, const std::filesystem::path& env,
                                                          parser::ParseOptions options) {
  // Comes first so that the preprocessor and the parser run with the configuration already in the
  // context.
  config::load_config(context, env);
  auto pp = preprocessor::Preprocessor::from_environment(context, env, evaluate_condition);
  if (!pp) {
    // The caller gets only an empty result; the reason is found in the context.
    context.register_error(std::move(pp.error()));
    return std::nullopt;
  }
  // Has to happen before the preprocessor is moved into the token chain below, after which pp is
  // only a moved-from object.
  pp->set_annotations(options.annotations);
  // Each stage owns the one it reads from: the parser takes the indentation processor, which holds
  // the preprocessor.
  auto tokens =
      std::make_unique<indents::IndentProcessor>(context, std::make_unique<preprocessor::Preprocessor>(std::move(*pp)));
  parser::EnvironmentParse parsed =
      parser::Parser::parse_environment(context, std::move(tokens), builtins::environment_builder(), options);
  // How much of the proc-body mode's work was lost, when any was.
  if (const std::uint64_t failed = parsed.proc_bodies_failed; failed != 0) {
    // The total is at least 1 here, so the division is sound. It rounds down, so a loss does not
    // show as 100%: 999 parsed and 1 failed gives 99900 / 1000 = 99. The line goes to standard
    // error and leaves the printed tree unchanged.
    const std::uint64_t total = parsed.proc_bodies_parsed + failed;
    support::write_stderr(fmt::format("parsed {}/{} proc bodies ({}%)\n", parsed.proc_bodies_parsed, total,
                                      parsed.proc_bodies_parsed * 100 / total));
  }
  return parsed;
}

namespace {

// A default location counts as no source at all, just like one in the built-ins.
bool from_source(error::Location l) { return !l.is_default() && l.file != error::FILEID_BUILTINS; }

std::string type_path(const ast::TreePath& path) {
  return path.empty() ? "(none)" : fmt::format("{}", ast::FormatTreePath{path});
}

std::string var_type_text(const ast::VarType& t) {
  return fmt::format("flags 0x{:02x}, type {}, input {}", t.flags.bits, type_path(t.type_path),
                     support::debug::to_debug(t.input_type));
}

// The value is either an input type or a path; std::get would throw if it held anything else.
std::string return_type_text(const ast::ProcReturnType& r) {
  if (const auto* in = std::get_if<ast::ProcReturnType::Input>(&r.value))
    return "as " + support::debug::to_debug(in->input_type);
  return "as " + type_path(std::get<ast::ProcReturnType::Path>(r.value).path);
}

void write_docs(std::string& out, std::string_view indent, const docs::DocCollection& docs) {
  // Tests the number of comments, not whether they say anything, so a comment of mere white space
  // is still printed.
  if (docs.size() == 0) return;
  out += fmt::format("{}docs {}\n", indent, support::debug::to_debug(docs.comments()));
}

void write_var(std::string& out, std::string_view name, const objtree::TypeVar& var) {
  out += fmt::format("  var {} at {}", name, loc(var.value.location));
  if (var.declaration) {
    out +=
        fmt::format(", declared at {}: {}", loc(var.declaration->location), var_type_text(var.declaration->var_type));
  } else {
    // Without a declaration the type only gives a value to the var.
    out += ", override";
  }
  out += '\n';
  out += fmt::format("    = {}\n", support::debug::to_debug(var.value.expression));
  write_docs(out, "    ", var.value.docs);
}

void write_parameter(std::string& out, const ast::Parameter& p) {
  out += fmt::format("      param {} at {}: {}", support::debug::to_debug(p.name), loc(p.location),
                     var_type_text(p.var_type));
  if (p.input_type) out += ", as " + support::debug::to_debug(*p.input_type);
  out += '\n';
  if (p.default_) out += fmt::format("        default {}\n", support::debug::to_debug(*p.default_));
  if (p.in_list) out += fmt::format("        in {}\n", support::debug::to_debug(*p.in_list));
}

// Filters the declaration and each value separately. A built-in proc that the source overrides
// thus shows its source values without a "declared" line.
void write_proc(std::string& out, std::string_view name, const objtree::TypeProc& proc, bool with_code) {
  out += fmt::format("  proc {}\n", name);
  if (proc.declaration && from_source(proc.declaration->location)) {
    ast::ProcDeclBuilder kind{proc.declaration->kind, proc.declaration->flags};
    out += fmt::format("    declared {} at {}, {}\n", kind, loc(proc.declaration->location),
                       return_type_text(proc.declaration->return_type));
  }
  for (const objtree::ProcValue& v : proc.values) {
    if (!from_source(v.location)) continue;
    out += fmt::format("    value at {}", loc(v.location));
    if (v.body_range) out += fmt::format(", body {}..{}", loc(v.body_range->first), loc(v.body_range->second));
    out += '\n';
    for (const ast::Parameter& p : v.parameters) write_parameter(out, p);
    write_docs(out, "      ", v.docs);
    // Without the proc-body mode neither "code" nor "no code" is written, so "no code" is not
    // mistaken for a body that was never asked for.
    if (!with_code) continue;
    if (v.code) {
      out += "      code\n";
      write_block(out, *v.code, 8);
    } else {
      out += "      no code\n";
    }
  }
}

// Docs have no location of their own, so any doc comment on the type counts as coming from the
// source.
bool touched_by_source(const objtree::Type& t) {
  if (from_source(t.location) || t.docs.size() > 0) return true;
  for (const auto& [name, var] : t.vars) {
    if (from_source(var.value.location)) return true;
  }
  for (const auto& [name, proc] : t.procs) {
    for (const objtree::ProcValue& v : proc.values) {
      if (from_source(v.location)) return true;
    }
  }
  return false;
}

// How many types the built-ins make: a load registers them before the first entry, so the
// types from source follow them in index order.
std::size_t builtin_type_count() {
  // A separate builder, used for the count and then dropped, because the parsed tree holds
  // built-in and source types together.
  objtree::ObjectTreeBuilder b = objtree::ObjectTreeBuilder::without_reservation();
  builtins::register_builtins(b);
  return b.tree().node_count();
}

}  // namespace

// Types at first_source_type and above are printed in any case, those below it only when the
// source touched them. With 28, type 28 always shows and type 5 may be left out. The printed
// number is the index in the tree, so skipped types leave gaps.
std::string tree_text(const objtree::ObjectTreeBuilder& builder, std::size_t first_source_type, bool with_code) {
  const objtree::ObjectTree& tree = builder.tree();
  std::string out;
  for (std::size_t i = 0; i < tree.node_count(); ++i) {
    const objtree::Type& t = tree.nodes[i];
    if (i < first_source_type && !touched_by_source(t)) continue;
    out += fmt::format("type {} {} at {} depth {}\n", i, t.is_root() ? "(global)" : t.path, loc(t.location),
                       t.location_depth);
    write_docs(out, "  ", t.docs);
    for (const auto& [name, var] : t.vars) {
      // Either location is enough.
      if (from_source(var.value.location) || (var.declaration && from_source(var.declaration->location))) {
        write_var(out, name, var);
      }
    }
    for (const auto& [name, proc] : t.procs) {
      bool any = proc.declaration && from_source(proc.declaration->location);
      for (const objtree::ProcValue& v : proc.values) any = any || from_source(v.location);
      // Checked before the call because write_proc writes the proc's heading before it filters; a
      // purely built-in proc would otherwise leave a bare heading.
      if (any) write_proc(out, name, proc, with_code);
    }
  }
  return out;
}

std::optional<std::string> parse_text(error::Context& context, const std::filesystem::path& env,
                                      parser::ParseOptions options) {
  std::optional<parser::EnvironmentParse> parsed = parse_environment(context, env, options);
  if (!parsed) return std::nullopt;
  const bool proc_bodies = options.parse_proc_bodies;
  const std::size_t builtin_types = builtin_type_count();
  std::string out = fmt::format("builtins: {} types\n", builtin_types);
  out += tree_text(parsed->builder, builtin_types, proc_bodies);
  out += "diagnostics:\n";
  // The context also holds what loading the configuration registered, so those diagnostics are
  // listed here too.
  for (const error::DMError& e : context.errors()) write_diagnostic(out, e);
  out += fmt::format("fatal: {}\n", parsed->had_fatal_error);
  if (proc_bodies) {
    out += fmt::format("proc bodies: {} parsed, {} failed\n", parsed->proc_bodies_parsed, parsed->proc_bodies_failed);
  }
  return out;
}

// Wraps the body in a proc on the root type, parses that, and prints what the builder then holds.
// The lexer feeds the indentation processor directly, with no preprocessor between them, so macros
// are not expanded. The prefix "/proc/f() " is ten characters long, so columns on the first line
// are ten higher than in the body.
std::string proc_body_text(std::string_view body) {
  error::Context context;
  // A named string, so that the text outlives the lexer and the parser reading from it.
  const std::string source = "/proc/f() " + std::string(body) + "\n";
  auto lexer = std::make_unique<lexer::Lexer>(lexer::Lexer::with_location(context, error::Location{1, 1, 1}, source));
  parser::Parser p(context, std::make_unique<indents::IndentProcessor>(context, std::move(lexer)));
  // Must be set before the entries are read, or the bodies would not be parsed into statements.
  p.set_parse_proc_bodies(true);
  parser::ParseOutcome<parser::Unit> r = p.tree_entries(objtree::NodeIndex::Root, std::nullopt, std::nullopt, true);
  std::string out;
  // A fatal error does not end the output: the procs gathered so far and the diagnostics still
  // follow.
  if (auto ok = p.require(r); !ok) {
    out += "  fatal: ";
    write_diagnostic(out, ok.error());
  }
  for (const auto& [name, proc] : p.builder().tree()[objtree::NodeIndex::Root].procs) {
    for (const objtree::ProcValue& v : proc.values) {
      if (v.code) {
        write_block(out, *v.code, 2);
      } else {
        out += "  no code\n";
      }
    }
  }
  for (const error::DMError& e : context.errors()) {
    out += "  diagnostic: ";
    write_diagnostic(out, e);
  }
  return out;
}

// Reads one expression from the lexer with layout tokens taken out and no preprocessor or
// indentation processor.
std::string expr_text(std::string_view text) {
  error::Context context;
  auto lexer = std::make_unique<lexer::Lexer>(lexer::Lexer::with_location(context, error::Location{1, 1, 1}, text));
  parser::Parser p(context, std::make_unique<lexer::WithoutLayout>(std::move(lexer)));
  parser::ParseOutcome<ast::Expression> r = p.expression_ex();
  std::string out;
  if (r.has_value()) {
    out = support::debug::to_debug(r.value()) + "\n";
    // Text may remain after a complete expression; only the first token of it is shown.
    if (p.peek().kind() != lexer::TokenKind::Eof) out += "leftover: " + lexer::to_text(p.peek()) + "\n";
  } else {
    // There are two ways to have no value: the parser met an error, which is taken as it is, or it
    // found no expression, and then the parser is asked to describe what went wrong.
    error::DMError e = r.is_error() ? std::move(r.error()) : p.describe_parse_error();
    out = "error: ";
    write_diagnostic(out, e);
  }
  for (const error::DMError& e : context.errors()) {
    out += "diagnostic: ";
    write_diagnostic(out, e);
  }
  return out;
}

int run_parse(std::span<char*> args) {
  // The mode table admits one or two arguments, so two means that an option stands before the
  // path, and args.back() is the environment either way.
  const bool proc_bodies = args.size() == 2;
  if (proc_bodies && std::string_view(args[0]) != "--proc-bodies") {
    support::write_stderr("usage: quillet-dump parse [--proc-bodies] ENV.dme\n");
    return 2;
  }
  error::Context context;
  // Errors also go to standard error as they are registered; lesser diagnostics appear only in the
  // printed list.
  context.set_print_severity(error::Severity::Error);
  std::optional<std::string> out = parse_text(context, args.back(), {.parse_proc_bodies = proc_bodies});
  // Errors in the parsed source do not change the status; it is 1 only when the environment cannot
  // be read or the output cannot be written.
  if (!out) return 1;
  return write_stdout(*out) ? 0 : 1;
}

// A text that does not parse still gives status 0, unlike in the eval mode, since the parse error
// is part of the output.
int run_expr(std::span<char*> args) { return write_stdout(expr_text(args[0])) ? 0 : 1; }

}  // namespace quillet::dump

#pragma once

// The parser: a recursive-descent reader over a stream of located tokens. It reads object-tree
// entries (types, var declarations and overrides, procs with their parameters) into an
// object-tree builder, and every DM expression with its operator precedence. Proc bodies are
// captured as token runs and dropped, unless the proc-body mode is on: then each body is read
// into statements by a parser of its own and kept as the proc's code.
//
// Map values are parsed on many threads at once, each with its own parser: nothing here keeps
// mutable static state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillet/annotation/annotation.hpp"
#include "quillet/ast/ast.hpp"
#include "quillet/ast/ast_statement.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/docs/docs.hpp"
#include "quillet/lexer/lexer_token.hpp"
#include "quillet/objtree/objtree.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::parser {

/// The most segments one path may have, and one type's path, whether written at once or built up
/// by nested blocks. Every type stores its full path, so a single line of tens of thousands of
/// "/a" segments, or forty nested blocks of 256, would create that many types with ever longer
/// paths (gigabytes of text); real paths have a dozen segments.
inline constexpr std::size_t MAX_PATH_SEGMENTS = 256;

/// The longest chain of names (`a.b.c`) whose members and argument lists are annotated. Each such
/// annotation holds the names before it, so a chain of n names would hold n * n / 2 names in all;
/// real chains have a few.
inline constexpr std::size_t MAX_ANNOTATED_CHAIN = 32;

/// The deepest nesting the parser follows: expressions (each operand of a flat operator chain
/// counts one level, so the trees it builds stay within the depth that their recursive copy,
/// destruction and printing hold; argument lists, indices and var blocks count one more, as
/// their recursion takes more stack), object-tree blocks and bracket groups in proc bodies.
/// Deeper input is the parse error "expression nested too deeply", never a stack overflow.
inline constexpr std::size_t MAX_NESTING_DEPTH = ast::MAX_EXPRESSION_DEPTH;

/// One pending operator of the expression parser: a binary operator, an assignment operator or
/// the conditional operator.
struct Op {
  /// Which of the three.
  enum class Kind : std::uint8_t { Binary, Assign, Conditional };
  Kind kind = Kind::Binary;
  /// The operator when `kind` is Binary.
  ast::BinaryOp binary = ast::BinaryOp::Add;
  /// The operator when `kind` is Assign.
  ast::AssignOp assign = ast::AssignOp::Assign;
};

/// One row of BINARY_OPERATOR_TABLE: an operator, its binding level (0 binds tightest) and the
/// punctuation that selects it.
struct OperatorRow {
  Op op;
  std::uint8_t level;
  lexer::Punctuation punct;
};

namespace detail {
constexpr OperatorRow bin(ast::BinaryOp op, std::uint8_t level, lexer::Punctuation p) {
  return OperatorRow{Op{Op::Kind::Binary, op, ast::AssignOp::Assign}, level, p};
}

// The binary operators a punctuation selects, at their levels, as operators.def gives them.
inline constexpr OperatorRow BINARY_ROWS[] = {
#define QUILLET_BINARY_OP(op, text, level, token) bin(ast::BinaryOp::op, level, lexer::Punctuation::token),
#include "quillet/ast/operators.def"
};

constexpr std::uint8_t level_of(ast::BinaryOp op) {
  for (const OperatorRow& row : BINARY_ROWS) {
    if (row.op.binary == op) return row.level;
  }
  return 0xFF;
}
}  // namespace detail

/// The binding level of `in`, the loosest: `x in a || b` tests membership in `a || b`.
inline constexpr std::uint8_t IN_LEVEL = detail::level_of(ast::BinaryOp::In);
/// The binding level of the conditional operator, looser than every binary operator but `in`.
inline constexpr std::uint8_t CONDITIONAL_LEVEL = 11;
/// The binding level of the assignment operators, between the conditional operator and `in`; the
/// only level that associates to the right.
inline constexpr std::uint8_t ASSIGN_LEVEL = 12;
/// The binding-level limit that means "no limit" for `expression_ex`.
inline constexpr std::uint8_t NO_LIMIT = IN_LEVEL + 1;

namespace detail {
constexpr bool levels_in_order() {
  for (const OperatorRow& row : BINARY_ROWS) {
    if (row.op.binary != ast::BinaryOp::In && row.level >= CONDITIONAL_LEVEL) return false;
  }
  return CONDITIONAL_LEVEL < ASSIGN_LEVEL && ASSIGN_LEVEL < IN_LEVEL;
}
static_assert(levels_in_order(), "the conditional and assignment levels lie between the binary ones and `in`");
}  // namespace detail

/// The binary, conditional, assignment and `in` operators with their binding levels, from
/// operators.def: one row per punctuation that selects an operator. `To` has no row (only the
/// `to` of an `in` range makes it).
inline constexpr auto BINARY_OPERATOR_TABLE = std::to_array<OperatorRow>({
#define QUILLET_BINARY_OP(op, text, level, token) detail::bin(ast::BinaryOp::op, level, lexer::Punctuation::token),
#define QUILLET_BINARY_ALIAS(op, token) \
  detail::bin(ast::BinaryOp::op, detail::level_of(ast::BinaryOp::op), lexer::Punctuation::token),
#define QUILLET_ASSIGN_OP(op, token) \
  OperatorRow{Op{Op::Kind::Assign, ast::BinaryOp::Add, ast::AssignOp::op}, ASSIGN_LEVEL, lexer::Punctuation::token},
#include "quillet/ast/operators.def"
    OperatorRow{Op{Op::Kind::Conditional, ast::BinaryOp::Add, ast::AssignOp::Assign}, CONDITIONAL_LEVEL,
                lexer::Punctuation::QuestionMark},
});

/// The row of a punctuation kind, or null when it is no operator here.
const OperatorRow* operator_row_of(lexer::Punctuation p);

/// The "no match" outcome: the construct does not start at the look-ahead.
struct NoMatch {};

/// The value of operations that only match tokens.
using Unit = std::monostate;

/// The three outcomes of a parsing operation: a value, no match, or a parse error.
template <class T>
class [[nodiscard]] ParseOutcome {
 public:
  /// A value, moved in: taken by reference, so that handing a value on through the layers of
  /// the parser moves it once per layer, not twice.
  ParseOutcome(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  /// A value, copied in.
  ParseOutcome(const T& value) : v_(std::in_place_index<0>, value) {}  // NOLINT: implicit on purpose
  /// No match.
  ParseOutcome(NoMatch) : v_(std::in_place_index<1>) {}  // NOLINT
  /// A parse error.
  ParseOutcome(error::DMError e) : v_(std::in_place_index<2>, std::move(e)) {}  // NOLINT

  /// True when a value is held.
  bool has_value() const { return v_.index() == 0; }
  /// True for no match.
  bool is_no_match() const { return v_.index() == 1; }
  /// True for an error.
  bool is_error() const { return v_.index() == 2; }

  /// The value; only when one is held.
  T& value() { return std::get<0>(v_); }
  /// The error; only when one is held.
  error::DMError& error() { return std::get<2>(v_); }

  /// The same no match or error as an outcome of another type; only when no value is held.
  template <class U>
  ParseOutcome<U> pass_on() && {
    if (is_error()) return ParseOutcome<U>(std::move(std::get<2>(v_)));
    return ParseOutcome<U>(NoMatch{});
  }

 private:
  std::variant<T, NoMatch, error::DMError> v_;
};

/// A path as `tree_path` reads it.
struct TreePathRead {
  /// The path began with "/".
  bool absolute = false;
  /// The segment texts; possibly empty.
  std::vector<std::string> segments;
};

/// A declaration's full path as segments, for annotations: the type's path split at "/", then
/// with a proc builder its kind and "final" when set, then with a var type its flag keywords
/// (static, const, tmp, final, Vantrel_private, Vantrel_protected) and its type path, and last the
/// name when it is not empty.
annotation::Segments reconstruct_path(std::string_view type_path, const std::optional<ast::ProcDeclBuilder>& proc,
                                      const ast::VarType* var_type, std::string_view name);

/// What the environment parse hands on to tree completion.
struct EnvironmentParse {
  /// Every declaration read, after what the builder held before (the built-ins, in a load).
  objtree::ObjectTreeBuilder builder;
  /// The parse stopped on a parse error; constant evaluation is then skipped.
  bool had_fatal_error = false;
  /// Proc bodies read into statements, and those whose reading failed (proc-body mode only).
  std::uint64_t proc_bodies_parsed = 0;
  std::uint64_t proc_bodies_failed = 0;
};

/// The library's choices for an environment parse. The environment load takes the defaults.
struct ParseOptions {
  /// Read every proc body into statements, kept as the proc value's code. Off, bodies are
  /// captured as token runs and dropped.
  bool parse_proc_bodies = false;
  /// Where the preprocessor's and the parser's annotations go; null (what a load gives) records
  /// nothing. It must outlive the parse.
  annotation::AnnotationTree* annotations = nullptr;
};

/// A local variable declared directly in a block (or in the header of one of its `for`
/// statements): where its scope starts (the token after its name and dimensions), its type and
/// its name.
/// Gathered for an annotation sink to scope; nothing fills the list while the parser has none.
struct LocalVarDecl {
  error::Location location;
  ast::VarType var_type;
  std::string name;
};
/// The local variables of one block.
using VarDecls = std::vector<LocalVarDecl>;

/// The parser record: one look-ahead token over an owned token source, the descriptions of what
/// would have been accepted at the current point, the doc comments met and not yet claimed, and
/// the object-tree builder that declarations go into.
class Parser {
 public:
  /// A parser over a token source with its own unreserved builder, `location` as the current
  /// location (the default location when there is none). Used for `#if` conditions and map values.
  Parser(error::Context& context, std::unique_ptr<lexer::TokenSource> tokens, error::Location location = {});

  /// A parser over already lexed tokens, in list order, with `location` as the current location.
  static Parser from_tokens(error::Context& context, std::vector<lexer::LocatedToken> tokens,
                            error::Location location = {});

  /// Parses a whole environment into `builder`, whose types come first (a load gives it the
  /// built-ins): tree entries are read under the root to the end of input. The first parse error
  /// ends the parse: it is registered with the notes that say so and the fatal flag is set; what
  /// was declared before it stays. With `options.parse_proc_bodies` every proc body is read into
  /// statements; when any body failed, "parsed p/t proc bodies (x%)" goes to standard error after
  /// the parse. With `options.annotations`, what the parser finds is recorded there.
  static EnvironmentParse parse_environment(error::Context& context, std::unique_ptr<lexer::TokenSource> tokens,
                                            objtree::ObjectTreeBuilder builder, ParseOptions options = {});

  /// Records annotations into `tree` (which must outlive the parser) from now on; null records
  /// nothing, as every parser of a load has it.
  void set_annotations(annotation::AnnotationTree* tree) { annotations_ = tree; }
  /// The tree annotations go into, or null.
  annotation::AnnotationTree* annotations() const { return annotations_; }

  // ---- primitives ----

  /// The look-ahead token, read from the source when none is held. Inlined, as `advance` is:
  /// both run for every token, and most calls find the look-ahead already held.
  [[gnu::always_inline]] const lexer::Token& peek() {
    if (has_lookahead_) return slot_.token;
    return fill_lookahead();
  }
  /// Consumes and returns the look-ahead token; unclaimed doc comments and the expected list go.
  lexer::Token take();
  /// Records what would have been accepted here (a text that outlives the parser). Inlined at
  /// every use: it runs about once per token read, mostly for matches that then fail.
  [[gnu::always_inline]] void expected(std::string_view description) {
    if (!description.empty())
      add_expected(Expectation{description.data(), 0, static_cast<std::uint32_t>(description.size())});
  }
  /// The standard parse error for the current point: "got '...', expected one of: ..." or "got
  /// EOF, expected one of: ...".
  error::DMError describe_parse_error();
  /// Matches one exact token.
  ParseOutcome<Unit> exact(const lexer::Token& token);
  /// Matches one punctuation token.
  ParseOutcome<Unit> exact(lexer::Punctuation p);
  /// Matches an identifier with exactly this text, whatever follows it.
  ParseOutcome<Unit> exact_ident(std::string_view name);
  /// Matches any identifier and gives its text.
  ParseOutcome<std::string> ident();
  /// Claims the next pending doc comment when it has the wanted target.
  ParseOutcome<docs::DocComment> next_comment_of_target(docs::DocCommentTarget target);
  /// Consumes one token or one bracket-balanced group, appending the tokens to `out`.
  ParseOutcome<Unit> read_any_tt(std::vector<lexer::LocatedToken>& out);
  /// Matches the end of a statement: a ";" (consumed) or a "}" (left for its block).
  ParseOutcome<Unit> statement_terminator();

  /// For a construct that is required: nothing when it was read, else its error, or the standard
  /// parse error when it is absent.
  template <class T>
  [[nodiscard]] std::expected<void, error::DMError> require(ParseOutcome<T>& outcome) {
    if (outcome.is_error()) return std::unexpected(std::move(outcome.error()));
    if (outcome.is_no_match()) return std::unexpected(describe_parse_error());
    return {};
  }

  // ---- expressions ----

  /// One whole expression; operators looser than `limit` (0..13, or NO_LIMIT) are left unread.
  ParseOutcome<ast::Expression> expression_ex(std::uint8_t limit = NO_LIMIT, bool in_ternary = false);
  /// One operand: prefix operators, a term and its follow-ups.
  ParseOutcome<ast::Expression> group(bool in_ternary);
  /// One term with the location of its first token.
  ParseOutcome<ast::Spanned<ast::Term>> term(std::vector<std::string>& chain_names);
  /// A parenthesised argument list; no match when the look-ahead is not "(".
  ParseOutcome<ast::Args> arguments(std::vector<std::string>& chain_names, std::string_view name);
  /// The entries of `pick(...)`: optional weight and value.
  ParseOutcome<std::vector<std::pair<std::optional<ast::Expression>, ast::Expression>>> pick_arguments();
  /// A type path written in code, continued from `path`, with its optional var block. The path's
  /// annotation starts at `path_start` (where the segments given were written), else at the
  /// look-ahead.
  ParseOutcome<support::Box<ast::Prefab>> prefab_ex(std::vector<std::pair<ast::PathOp, std::string>> path,
                                                    std::optional<error::Location> path_start = std::nullopt);

  // ---- tree entries ----

  /// Object-tree entries under `parent` up to "}" (`top` false) or the end of input (`top` true).
  ParseOutcome<Unit> tree_entries(objtree::NodeIndex parent, std::optional<ast::ProcDeclBuilder> proc_builder,
                                  std::optional<ast::VarTypeBuilder> var_type, bool top);
  /// A "/"-separated object path.
  ParseOutcome<TreePathRead> tree_path(bool annotation_flag);
  /// A path separator: "/", "." or a ":" written right before what follows.
  std::optional<ast::PathOp> path_separator();
  /// An identifier of a path, consumed.
  std::optional<std::string> ident_in_seq(std::size_t index);
  /// The "[n]" dimensions after a var name.
  ParseOutcome<ast::VarSuffix> var_suffix();

  // ---- procs ----

  /// Parameters, return type and body of a proc, registered on `type`.
  ParseOutcome<Unit> proc_params_and_body(objtree::NodeIndex type, std::optional<ast::ProcDeclBuilder> proc_builder,
                                          std::string name, error::Location entry_start, bool absolute,
                                          docs::DocCollection docs);
  /// The "as" and "in" clauses of a parameter or var declaration; both absent when neither is there.
  ParseOutcome<std::pair<std::optional<ast::InputType>, std::optional<ast::Expression>>> input_specifier();
  /// A "|"-joined list of input-type keywords, or "()" for the empty set.
  ParseOutcome<ast::InputType> input_type();
  /// Appends the operator after a proc named "operator" ("+", "[]=", ...), when one follows.
  ParseOutcome<Unit> try_read_operator_name(std::string& name);

  // ---- statements (proc-body mode) ----

  /// A braced block, an empty one (";" consumed, or "}" left in place), or one statement.
  ParseOutcome<ast::Block> block();
  /// One statement of a block, located at its first token; no match when none starts here.
  ParseOutcome<ast::Spanned<ast::Statement>> statement(VarDecls& var_decls);
  /// A statement that needs no block (var, return, CRASH, throw, goto, an expression), without
  /// its terminator. `in_for`: the first statement of a `for` header, which declares one var
  /// and leaves "as" and "in" to the loop.
  ParseOutcome<ast::Statement> simple_statement(bool in_for, VarDecls& var_decls);
  /// The rest of a counted `for` header after its end ("step" and ")"), and the loop's block.
  ParseOutcome<ast::Statement> for_range(std::optional<ast::VarType> var_type, std::string name, ast::Expression start,
                                         ast::Expression end);
  /// Consumes every ";" that follows.
  ParseOutcome<Unit> skip_phantom_semicolons();
  /// Matches one ";".
  ParseOutcome<Unit> semicolon();
  /// Matches one ",".
  ParseOutcome<Unit> comma();

  // ---- state ----

  /// Turns the proc-body mode on or off for the bodies read from now on.
  void set_parse_proc_bodies(bool on) { parse_proc_bodies_ = on; }
  /// Proc bodies read into statements so far, and those whose reading failed.
  std::uint64_t proc_bodies_parsed() const { return proc_bodies_parsed_; }
  std::uint64_t proc_bodies_failed() const { return proc_bodies_failed_; }

  /// The builder declarations go into.
  objtree::ObjectTreeBuilder& builder() { return builder_; }
  /// The location of the last token read from the source.
  error::Location location() const { return location_; }
  /// True once the token source has reported its end.
  bool eof_seen() const { return eof_seen_; }
  /// File-level doc comments ("//!" at the top level) with their lines, by file. No reader in the
  /// tool yet: kept for a documentation generator and a language service.
  const std::map<error::FileId, std::vector<std::pair<std::uint32_t, docs::DocComment>>>& module_docs() const {
    return module_docs_;
  }

 private:
  Parser(error::Context& context, std::unique_ptr<lexer::TokenSource> tokens, objtree::ObjectTreeBuilder builder,
         error::Location location);

  // `take` without handing the token over.
  [[gnu::always_inline]] void advance() {
    peek();
    if (!doc_queue_.empty()) doc_queue_.clear();
    expected_.clear();
    owned_expected_.clear();
    has_lookahead_ = false;
  }
  // Reads the next look-ahead from the source (no look-ahead is held).
  const lexer::Token& fill_lookahead();
  // Token trees into `out`, or only consumed when it is null.
  ParseOutcome<Unit> read_any_tt_into(std::vector<lexer::LocatedToken>* out);
  // Moves the look-ahead into `out` (when there is one) and consumes it. Inlined: it runs for
  // every token of a proc body.
  [[gnu::always_inline]] void keep(std::vector<lexer::LocatedToken>* out) {
    if (out != nullptr) [[unlikely]]
      keep_token(*out);
    advance();
  }
  void keep_token(std::vector<lexer::LocatedToken>& out);

  // Nesting accounting: every level entered is added to `depth_` and given back when the level
  // is left.
  class Nesting;
  error::DMError too_deep() const;

  // Binary-operator reading.
  const OperatorRow* operator_row();
  ParseOutcome<ast::Expression> continue_expression(ast::Expression lhs, std::uint8_t limit, bool in_ternary,
                                                    Nesting& nesting);
  ParseOutcome<ast::Expression> finish_group(ast::Spanned<ast::Term> term,
                                             std::vector<std::pair<error::Location, ast::UnaryOp>>& prefix,
                                             std::vector<std::string>& chain_names, bool in_ternary);
  ParseOutcome<ast::Expression> expression_part(ast::Expression lhs, const OperatorRow& row, bool in_ternary);
  [[nodiscard]] std::expected<void, error::DMError> follow_ups(std::vector<ast::Spanned<ast::Follow>>& follow,
                                                               std::vector<std::string>& chain_names, bool in_ternary);
  ParseOutcome<ast::Expression> close_conditionals(std::size_t first_operand, ast::Expression last);
  class ChainFrame;

  // Terms.
  ParseOutcome<ast::Term> term_body(std::vector<std::string>& chain_names, error::Location start);
  ParseOutcome<ast::Term> literal_term(ast::Term term);
  ParseOutcome<ast::Term> parent_call_term(std::vector<std::string>& chain_names, error::Location start);
  ParseOutcome<ast::Term> global_term(std::vector<std::string>& chain_names);
  ParseOutcome<ast::Term> prefab_term();
  ParseOutcome<ast::Term> interpolated_string();
  ParseOutcome<ast::Term> paren_term();
  ParseOutcome<ast::Term> dot_term(std::vector<std::string>& chain_names, error::Location start);
  ParseOutcome<ast::Term> keyword_or_name(std::vector<std::string>& chain_names, error::Location start);
  ParseOutcome<ast::Term> as_term();
  ParseOutcome<ast::Term> list_or_input_term(std::vector<std::string>& chain_names);
  ParseOutcome<ast::Term> input_term(ast::Args args);
  ParseOutcome<ast::Term> call_term(std::vector<std::string>& chain_names);
  ParseOutcome<ast::Term> pick_term();
  ParseOutcome<ast::Term> name_term(std::vector<std::string>& chain_names, error::Location start);
  ParseOutcome<ast::Term> new_term(std::vector<std::string>& chain_names);
  ParseOutcome<ast::Term> locate_term(std::vector<std::string>& chain_names, error::Location start);
  ParseOutcome<ast::Term> call_ext_term(std::vector<std::string>& chain_names);
  ParseOutcome<std::string> member_name();

  // Tree entries.
  struct Entry;
  ParseOutcome<Unit> tree_entry(objtree::NodeIndex parent, const std::optional<ast::ProcDeclBuilder>& proc_builder,
                                const std::optional<ast::VarTypeBuilder>& var_type);
  [[nodiscard]] std::expected<void, error::DMError> apply_segment(Entry& entry, const std::string& segment,
                                                                  bool absolute, std::size_t path_len);
  [[nodiscard]] std::expected<objtree::NodeIndex, error::DMError> subtype(objtree::NodeIndex parent,
                                                                          const std::string& name,
                                                                          std::size_t path_len);
  // The number of "/" in the path of `type`, cached in `path_depths_`.
  std::uint32_t path_depth(objtree::NodeIndex type);
  void gather_enclosing_docs(docs::DocCollection& docs);
  void warn_if_relative(const Entry& entry);
  ParseOutcome<Unit> block_entry(Entry& entry, const std::string& name, bool absolute, std::size_t path_len);
  ParseOutcome<Unit> value_entry(Entry& entry, const std::string& name, ast::VarSuffix suffix);
  ParseOutcome<Unit> bare_entry(Entry& entry, const std::string& name, std::size_t path_len, ast::VarSuffix suffix);

  // Procs.
  ParseOutcome<ast::Parameter> parameter();
  ParseOutcome<ast::ProcReturnType> return_type(bool has_proc_builder);
  ParseOutcome<Unit> capture_body(docs::DocCollection& docs, std::vector<lexer::LocatedToken>* out);
  std::optional<ast::Block> parse_body(std::vector<lexer::LocatedToken> body);

  // Statements.
  ParseOutcome<ast::Block> closing_block();
  [[nodiscard]] std::expected<void, error::DMError> keyword_after_block(std::string_view keyword);
  ParseOutcome<ast::Spanned<ast::Statement>> simple_or_label(error::Location start, VarDecls& var_decls);
  ParseOutcome<ast::Spanned<ast::Statement>> keyword_statement(std::size_t keyword, error::Location start,
                                                               VarDecls& var_decls);
  ParseOutcome<std::pair<ast::Spanned<ast::Expression>, ast::Block>> if_arm();
  ParseOutcome<ast::Statement> if_statement();
  ParseOutcome<ast::Statement> while_statement();
  ParseOutcome<ast::Statement> do_while_statement();
  ParseOutcome<ast::Statement> do_while_tail(ast::Block body);
  ParseOutcome<ast::Statement> spawn_statement();
  ParseOutcome<ast::Statement> jump_statement(bool is_break);
  ParseOutcome<ast::Statement> del_statement();
  ParseOutcome<ast::Statement> for_statement(VarDecls& var_decls);
  ParseOutcome<ast::Statement> for_loop(std::optional<ast::Statement> init, lexer::Punctuation separator,
                                        VarDecls& var_decls);
  ParseOutcome<ast::Statement> for_key_value(std::optional<ast::Statement> init, ast::Expression in_test);
  ParseOutcome<ast::Statement> for_without_separator(std::optional<ast::Statement> init);
  ParseOutcome<ast::Statement> for_range_to(std::optional<ast::VarType> var_type, std::string name,
                                            ast::Expression start);
  ParseOutcome<ast::Statement> for_list_clause(std::optional<ast::VarType> var_type, std::string name);
  ParseOutcome<ast::Statement> for_list(std::optional<ast::VarType> var_type, std::string name,
                                        std::optional<ast::InputType> input_type, std::optional<ast::Expression> list);
  ParseOutcome<ast::Statement> switch_statement();
  [[nodiscard]] std::expected<void, error::DMError> switch_arm(ast::Statement::Switch& s);
  ParseOutcome<ast::Statement> try_statement();
  ParseOutcome<ast::Statement> catch_clause(ast::Block try_block);
  ParseOutcome<ast::Statement> setting_statement();
  ParseOutcome<ast::Statement> var_statements(bool in_for, VarDecls& var_decls);
  ParseOutcome<ast::Expression> required_expression();
  [[nodiscard]] std::expected<void, error::DMError> require_punct(lexer::Punctuation p);
  [[nodiscard]] std::expected<void, error::DMError> require_terminator();

  // The separated list: items up to `terminator`, separated by `separator`.
  template <class Item>
  ParseOutcome<Unit> separated(lexer::Punctuation separator, lexer::Punctuation terminator, bool allow_empty,
                               Item&& item);

  void report(error::DMError e);
  void warn(error::Location at, std::string text, std::optional<error::DiagnosticId> id = std::nullopt);

  // The annotation hooks. `annotate` looks at the next token first, tree or no tree, so that the
  // look-ahead is the same either way; then, with a tree, records what `make()` builds over the
  // range from `start` to the start of that token. `annotate_precise` records over [start, end)
  // and reads nothing. Nothing is built without a tree, nor for an annotation that holds a chain
  // of more than MAX_ANNOTATED_CHAIN names (`chain`, the length of the chain it holds).
  template <class Make>
  [[gnu::always_inline]] void annotate(error::Location start, Make&& make, std::size_t chain = 0) {
    peek();
    if (annotations_ != nullptr && chain <= MAX_ANNOTATED_CHAIN) [[unlikely]]
      record(start, location_, make);
  }
  template <class Make>
  [[gnu::always_inline]] void annotate_precise(error::Location start, error::Location end, Make&& make,
                                               std::size_t chain = 0) {
    if (annotations_ != nullptr && chain <= MAX_ANNOTATED_CHAIN) [[unlikely]]
      record(start, end, make);
  }
  // Out of line, so that the annotation built takes no room in the frames of the recursion.
  // Nothing is built that the tree would not keep.
  template <class Make>
  [[gnu::noinline, gnu::cold]] void record(error::Location start, error::Location end, Make& make) {
    if (annotations_->has_room_at(start)) annotations_->insert(start, end, make());
  }
  // The empty range just after a separator or operator of `length` characters at `at`, where a
  // name was expected and none came.
  template <class Make>
  void annotate_incomplete(error::Location at, std::size_t length, Make&& make, std::size_t chain = 0) {
    const error::Location after = annotation::columns_after(at, length);
    annotate_precise(after, after, make, chain);
  }

  // One description of what would have been accepted: a text that outlives the parser, or (with
  // `data` null) one built at run time and kept in `owned_expected_` at `offset`.
  struct Expectation {
    const char* data;
    std::uint32_t offset;
    std::uint32_t size;
  };
  // Failed matches are far more common than parse errors, so descriptions are only appended here
  // and their repeats dropped when the list is shown (or when it grows long).
  [[gnu::always_inline]] void add_expected(Expectation e) {
    // Repeats are dropped when the list is shown; a list that grows long without a token taken
    // is compacted so that it stays small.
    if (expected_.size() >= COMPACT_EXPECTED_AT) compact_expected();
    expected_.push_back(e);
  }
  // The length at which the expected list drops its repeats: a parse step that records the
  // same descriptions over and over without taking a token keeps the list this small.
  static constexpr std::size_t COMPACT_EXPECTED_AT = 64;
  void add_expected_owned(std::string_view quoted_inner);
  std::string_view expectation_text(const Expectation& e) const;
  void compact_expected();

  // One bracket group that `read_any_tt_into` has open: its closer and where it opened.
  struct OpenGroup {
    lexer::Punctuation closer;
    error::Location open;
  };
  std::vector<OpenGroup> open_groups_;

  // The operands and operators of the operator chains being read, innermost chain last.
  std::vector<ast::Expression> chain_operands_;
  std::vector<Op> chain_ops_;

  // The segment list of the last path read, emptied, kept for the next: every tree entry and
  // parameter reads a path, and its list is done with before the next path is read.
  std::vector<std::string> spare_segments_;
  // Gives `segments` back for the next path; its texts go.
  void recycle_segments(std::vector<std::string>& segments) {
    segments.clear();
    if (segments.capacity() > spare_segments_.capacity()) spare_segments_ = std::move(segments);
  }

  // The parameters of the proc being read, before they go to it.
  std::vector<ast::Parameter> parameters_read_;

  // The "/" count of each type's path by node index, UNKNOWN_DEPTH where not yet counted.
  static constexpr std::uint32_t UNKNOWN_DEPTH = 0xFFFFFFFF;
  std::vector<std::uint32_t> path_depths_;

  // The token source's next token (doc comments included) into `slot_`; false at its end.
  bool pull();

  objtree::ObjectTreeBuilder builder_;
  std::vector<Expectation> expected_;
  std::string owned_expected_;
  std::deque<std::pair<error::Location, docs::DocComment>> doc_queue_;
  // The slot the token source writes into; its token is the look-ahead when `has_lookahead_`.
  lexer::LocatedToken slot_;
  bool has_lookahead_ = false;
  error::Context* context_;
  annotation::AnnotationTree* annotations_ = nullptr;
  std::unique_ptr<lexer::TokenSource> tokens_;
  error::Location location_;
  std::map<error::FileId, std::vector<std::pair<std::uint32_t, docs::DocComment>>> module_docs_;
  std::optional<error::Location> unmatched_bracket_;
  std::size_t depth_ = 0;
  std::uint64_t proc_bodies_parsed_ = 0;
  std::uint64_t proc_bodies_failed_ = 0;
  bool eof_seen_ = false;
  bool indentation_hint_ = false;
  bool parse_proc_bodies_ = false;
};

}  // namespace quillet::parser

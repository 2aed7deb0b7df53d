// Object-tree entries: the environment parse, the entry loop and its four kinds of entry (proc,
// block, value, bare), and the path readers shared with expressions and parameters.

#include <algorithm>
#include <utility>

#include "quillet/base/context.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/parser/parser_detail.hpp"
#include "support/try.hpp"

namespace quillet::parser {

using ast::VarTypeBuilder;
using lexer::Punctuation;
using lexer::Token;
using objtree::NodeIndex;

/// The state of one entry: the type reached so far and the builders copied from the block, so
/// that nothing one entry changes reaches the next.
struct Parser::Entry {
  NodeIndex current;
  std::optional<ast::ProcDeclBuilder> proc_builder;
  std::optional<VarTypeBuilder> var_type;
  docs::DocCollection docs;
  error::Location start;
  std::optional<error::Location> relative_mark;
};

EnvironmentParse Parser::parse_environment(error::Context& context, std::unique_ptr<lexer::TokenSource> tokens,
                                           objtree::ObjectTreeBuilder builder, ParseOptions options) {
  Parser parser(context, std::move(tokens), std::move(builder), error::Location{});
  parser.parse_proc_bodies_ = options.parse_proc_bodies;
  parser.annotations_ = options.annotations;
  ParseOutcome<Unit> r = parser.tree_entries(NodeIndex::Root, std::nullopt, std::nullopt, true);
  bool fatal_error = false;
  if (auto ok = parser.require(r); !ok) {
    error::DMError e = std::move(ok.error());
    e.set_severity(error::Severity::Error);
    const error::Location at = e.location();
    e.with_note(at, "fatal error: the parser cannot continue");
    e.with_note(at, "constant evaluation will be skipped");
    fatal_error = true;
    context.register_error(std::move(e));
  }
  return EnvironmentParse{std::move(parser.builder_), fatal_error, parser.proc_bodies_parsed_,
                          parser.proc_bodies_failed_};
}

ParseOutcome<Unit> Parser::tree_entries(NodeIndex parent, std::optional<ast::ProcDeclBuilder> proc_builder,
                                        std::optional<VarTypeBuilder> var_type, bool top) {
  Nesting nesting(*this);
  if (!nesting.deeper()) return too_deep();
  for (;;) {
    expected("';'");
    if (!top) expected("'}'");
    if (parent == NodeIndex::Root) {
      expected("'//!'");
      expected("'/*!'");
      ParseOutcome<docs::DocComment> doc = next_comment_of_target(docs::DocCommentTarget::EnclosingItem);
      if (doc.has_value()) {
        module_docs_[location_.file].emplace_back(location_.line, std::move(doc.value()));
        continue;
      }
    }
    const Token& t = peek();
    if (t.kind() == lexer::TokenKind::Eof) {
      // Only the top level takes the end of input; a block that reaches it ends quietly, so
      // that no level reads past it.
      if (top) advance();
      return Unit{};
    }
    if (!top && t.is(Punctuation::RBrace)) {
      advance();
      return Unit{};
    }
    if (t.is(Punctuation::Semicolon)) {
      advance();
      continue;
    }
    ParseOutcome<Unit> entry = tree_entry(parent, proc_builder, var_type);
    if (auto ok = require(entry); !ok) return std::move(ok.error());
  }
}

void Parser::gather_enclosing_docs(docs::DocCollection& docs) {
  for (;;) {
    ParseOutcome<docs::DocComment> doc = next_comment_of_target(docs::DocCommentTarget::EnclosingItem);
    if (!doc.has_value()) return;
    docs.push(std::move(doc.value()));
  }
}

namespace {

// The path of an entry's declaration for its annotation: the receiving type's path, the entry's
// proc or var mode and the name.
annotation::Segments entry_path(const objtree::ObjectTreeBuilder& builder, NodeIndex type,
                                const std::optional<ast::ProcDeclBuilder>& proc_builder,
                                const std::optional<VarTypeBuilder>& var_type, std::string_view name) {
  if (!var_type) return reconstruct_path(builder.tree()[type].path, proc_builder, nullptr, name);
  const ast::VarType declared{var_type->flags, var_type->type_path, {}};
  return reconstruct_path(builder.tree()[type].path, proc_builder, &declared, name);
}

}  // namespace

// The subtype `name` of `parent`, added when it is new; none may be deeper than a written path.
std::expected<NodeIndex, error::DMError> Parser::subtype(NodeIndex parent, const std::string& name,
                                                         std::size_t path_len) {
  const std::uint32_t depth = path_depth(parent);
  if (depth >= MAX_PATH_SEGMENTS) {
    return std::unexpected(error::DMError(location_, fmt::format("path has more than {} segments", MAX_PATH_SEGMENTS)));
  }
  // The depth of the mention: the "/" of the receiving type's path plus the entry's segments.
  return builder_.subtype_or_add(location_, parent, name, std::uint64_t{depth} + path_len);
}

std::uint32_t Parser::path_depth(NodeIndex type) {
  // Every segment of every entry asks for the depth of the type it lands on, and a type's path
  // never changes once it exists: each path is counted once, on its first use.
  const std::size_t at = objtree::to_index(type);
  if (at >= path_depths_.size()) path_depths_.resize(at + 1, UNKNOWN_DEPTH);
  std::uint32_t& depth = path_depths_[at];
  if (depth == UNKNOWN_DEPTH) {
    const std::string& path = builder_.tree()[type].path;
    depth = static_cast<std::uint32_t>(std::count(path.begin(), path.end(), '/'));
  }
  return depth;
}

std::expected<void, error::DMError> Parser::apply_segment(Entry& entry, const std::string& segment, bool absolute,
                                                          std::size_t path_len) {
  if (segment == "var") {
    entry.var_type = VarTypeBuilder{};
  } else if (!entry.var_type && ast::is_proc_keyword(segment)) {
    entry.proc_builder = ast::ProcDeclBuilder{*ast::proc_decl_kind_from_name(segment), {}};
  } else if (entry.var_type) {
    if (std::optional<ast::VarTypeFlags> flag = ast::VarTypeFlags::from_name(segment)) {
      entry.var_type->flags |= *flag;
    } else {
      entry.var_type->type_path.push_back(segment);
    }
  } else if (entry.proc_builder) {
    if (segment == "final") {
      entry.proc_builder->flags.bits |= ast::ProcFlags::FINAL;
    } else {
      report(error::DMError(location_, "cannot have sub-blocks of `proc/` block"));
    }
  } else {
    TESSMAP_ASSIGN_OR_RETURN(auto type, subtype(entry.current, segment, path_len));
    entry.current = type;
    if (!absolute && context_->config().code_standards.disallow_relative_type_definitions) {
      entry.relative_mark = location_;
    }
  }
  return {};
}

// A type defined under a relative path, where the code standards ask for absolute ones.
void Parser::warn_if_relative(const Entry& entry) {
  if (entry.relative_mark) warn(*entry.relative_mark, "relatively pathed type defined here");
}

ParseOutcome<Unit> Parser::tree_entry(NodeIndex parent, const std::optional<ast::ProcDeclBuilder>& proc_builder,
                                      const std::optional<VarTypeBuilder>& var_type) {
  Entry entry{parent, proc_builder, var_type, {}, {}, std::nullopt};
  peek();
  entry.start = location_;
  for (;;) {
    ParseOutcome<docs::DocComment> doc = next_comment_of_target(docs::DocCommentTarget::FollowingItem);
    if (!doc.has_value()) break;
    entry.docs.push(std::move(doc.value()));
  }

  ParseOutcome<TreePathRead> read = tree_path(false);
  if (!read.has_value()) return std::move(read).pass_on<Unit>();
  TreePathRead& path = read.value();

  if (path.absolute && parent != NodeIndex::Root) {
    warn(entry.start, "nested absolute path inside " + builder_.tree()[parent].path);
    entry.current = NodeIndex::Root;
  }
  if (path.segments.empty()) {
    report(error::DMError(location_, "tree entry appears to have no name"));
    return Unit{};
  }

  const std::size_t path_len = path.segments.size();
  for (std::size_t i = 0; i + 1 < path_len; ++i) {
    if (auto ok = apply_segment(entry, path.segments[i], path.absolute, path_len); !ok) return std::move(ok.error());
  }

  std::string name = std::move(path.segments.back());
  // The segments are all applied: the nested entries of a block may read their paths into the
  // same list.
  recycle_segments(path.segments);
  if (name == "operator") {
    ParseOutcome<Unit> op = try_read_operator_name(name);
    if (op.is_error()) return std::move(op.error());
  }
  ast::VarSuffix suffix;
  if (entry.var_type) {
    ParseOutcome<ast::VarSuffix> s = var_suffix();
    if (s.is_error()) return std::move(s.error());
    suffix = std::move(s.value());
  }
  gather_enclosing_docs(entry.docs);

  expected("'='");
  expected("'('");
  expected("'{'");
  const Token& t = peek();
  if (t.is(Punctuation::LParen)) {
    ParseOutcome<Unit> r = proc_params_and_body(entry.current, entry.proc_builder, std::move(name), entry.start,
                                                path.absolute, std::move(entry.docs));
    if (auto ok = require(r); !ok) return std::move(ok.error());
    return Unit{};
  }
  if (t.is(Punctuation::LBrace)) {
    advance();
    return block_entry(entry, name, path.absolute, path_len);
  }
  if (t.is(Punctuation::Assign)) {
    advance();
    return value_entry(entry, name, std::move(suffix));
  }
  return bare_entry(entry, name, path_len, std::move(suffix));
}

ParseOutcome<Unit> Parser::block_entry(Entry& entry, const std::string& name, bool absolute, std::size_t path_len) {
  if (auto ok = apply_segment(entry, name, absolute, path_len); !ok) return std::move(ok.error());
  warn_if_relative(entry);
  peek();
  const error::Location block_location = location_;
  gather_enclosing_docs(entry.docs);
  if (!entry.docs.is_empty() && (entry.proc_builder || entry.var_type)) {
    warn(block_location, "docs on `var/` or `proc/` block will be applied to their type");
  }
  builder_.extend_docs(entry.current, entry.docs);
  ParseOutcome<Unit> block = tree_entries(entry.current, entry.proc_builder, entry.var_type, false);
  if (block.is_error()) return std::move(block.error());
  // The name is already part of the block's type or var type.
  annotate(block_location, [&] {
    return annotation::Annotation::TreeBlock{
        entry_path(builder_, entry.current, entry.proc_builder, entry.var_type, "")};
  });
  return Unit{};
}

ParseOutcome<Unit> Parser::value_entry(Entry& entry, const std::string& name, ast::VarSuffix suffix) {
  warn_if_relative(entry);
  const error::Location at = location_;
  ParseOutcome<ast::Expression> value = expression_ex();
  if (auto ok = require(value); !ok) return std::move(ok.error());
  auto spec = input_specifier();
  if (spec.is_error()) return std::move(spec.error());
  gather_enclosing_docs(entry.docs);
  ParseOutcome<Unit> end = statement_terminator();
  if (auto ok = require(end); !ok) return std::move(ok.error());

  // The declared path, taken before the var type goes to the builder.
  std::optional<annotation::Segments> declared;
  if (annotations_ != nullptr) [[unlikely]]
    declared = entry_path(builder_, entry.current, entry.proc_builder, entry.var_type, name);
  if (!entry.var_type) {
    builder_.insert_var(entry.current, name,
                        objtree::VarValue{.location = at,
                                          .expression = std::move(value.value()),
                                          .constant = std::nullopt,
                                          .evaluating = false,
                                          .docs = std::move(entry.docs)},
                        std::nullopt);
  } else {
    entry.var_type->suffix(suffix);
    entry.var_type->input_type = spec.value().first;
    builder_.declare_var(entry.current, name, at, std::move(entry.docs), std::move(*entry.var_type).build(),
                         std::move(value.value()));
  }
  annotate(entry.start, [&] { return annotation::Annotation::Variable{std::move(*declared)}; });
  return Unit{};
}

ParseOutcome<Unit> Parser::bare_entry(Entry& entry, const std::string& name, std::size_t path_len,
                                      ast::VarSuffix suffix) {
  std::optional<ast::InputType> input;
  if (entry.var_type) {
    auto spec = input_specifier();
    if (spec.is_error()) return std::move(spec.error());
    input = spec.value().first;
  }
  gather_enclosing_docs(entry.docs);

  if (name == "var") {
    warn(location_, "`var;` item has no effect");
  } else if (entry.var_type && ast::VarTypeFlags::from_name(name)) {
    warn(location_, "`var/" + name + ";` item has no effect");
  } else if (entry.var_type) {
    entry.var_type->suffix(suffix);
    entry.var_type->input_type = input;
    std::optional<annotation::Segments> declared;
    if (annotations_ != nullptr) [[unlikely]]
      declared = entry_path(builder_, entry.current, entry.proc_builder, entry.var_type, name);
    builder_.declare_var(entry.current, name, location_, std::move(entry.docs), std::move(*entry.var_type).build(),
                         std::move(suffix).into_initializer());
    annotate(entry.start, [&] { return annotation::Annotation::Variable{std::move(*declared)}; });
  } else if (ast::is_proc_keyword(name)) {
    warn(location_, "`proc;` item has no effect");
  } else if (entry.proc_builder) {
    report(error::DMError(location_, "child of `proc/` without body"));
  } else {
    warn_if_relative(entry);
    std::expected<NodeIndex, error::DMError> type = subtype(entry.current, name, path_len);
    if (!type) return std::move(type.error());
    builder_.extend_docs(*type, entry.docs);
  }
  return Unit{};
}

std::optional<ast::PathOp> Parser::path_separator() {
  const Token& t = peek();
  std::optional<ast::PathOp> op;
  if (t.is(Punctuation::Slash)) {
    op = ast::PathOp::Slash;
  } else if (t.is(Punctuation::Dot)) {
    op = ast::PathOp::Dot;
  } else if (t.is(Punctuation::CloseColon)) {
    op = ast::PathOp::Colon;
  }
  if (op) advance();
  return op;
}

std::optional<std::string> Parser::ident_in_seq(std::size_t index) {
  peek();
  const error::Location start = location_;
  auto* id = slot_.token.get_if<Token::Ident>();
  if (id == nullptr) return std::nullopt;
  std::string text = std::move(id->text);
  advance();
  annotate(start, [&] { return annotation::Annotation::SequenceIndex{index}; });
  return text;
}

namespace {
// "." or ":" for a separator that should have been "/"; nothing for "/" and other tokens.
std::optional<std::string_view> odd_separator(const Token& t) {
  if (t.is(Punctuation::Dot)) return ".";
  if (t.is(Punctuation::Colon) || t.is(Punctuation::CloseColon)) return ":";
  return std::nullopt;
}
}  // namespace

ParseOutcome<TreePathRead> Parser::tree_path(bool annotation_flag) {
  peek();
  const error::Location start = location_;
  expected("'/'");
  TreePathRead path;
  bool prefixed = false;
  if (peek().is(Punctuation::Slash)) {
    advance();
    path.absolute = true;
    prefixed = true;
  } else if (std::optional<std::string_view> odd = odd_separator(peek())) {
    advance();
    warn(location_, fmt::format("path started by '{}', should be unprefixed", *odd));
    prefixed = true;
  }
  std::optional<std::string> first = ident_in_seq(0);
  if (!first) {
    if (!prefixed) return NoMatch{};
    // Every separator is one character: "/", "." or ":".
    annotate_incomplete(start, 1, [] { return annotation::Annotation::IncompleteTreePath{}; });
    report(error::DMError(location_, "path has no effect"));
    return path;
  }
  // Room for a path of usual length at once, in the list the last path left.
  constexpr std::size_t PATH_ROOM = 8;
  path.segments = std::exchange(spare_segments_, {});
  path.segments.reserve(PATH_ROOM);
  path.segments.push_back(std::move(*first));
  // A run of separators with no name between them is annotated at its first: each annotation
  // holds the path so far, and a long run would copy it over and over for one unfinished place.
  bool run_annotated = false;
  for (;;) {
    expected("'/'");
    if (peek().is(Punctuation::Slash)) {
      advance();
    } else if (std::optional<std::string_view> odd = odd_separator(peek())) {
      advance();
      warn(location_, fmt::format("path separated by '{}', should be '/'", *odd));
    } else {
      break;
    }
    const error::Location separator = location_;
    if (std::optional<std::string> name = ident_in_seq(path.segments.size())) {
      if (path.segments.size() >= MAX_PATH_SEGMENTS) {
        return error::DMError(location_, fmt::format("path has more than {} segments", MAX_PATH_SEGMENTS));
      }
      path.segments.push_back(std::move(*name));
      run_annotated = false;
    } else {
      if (!run_annotated) {
        annotate_incomplete(separator, 1, [&] { return annotation::Annotation::IncompleteTreePath{path.segments}; });
      }
      run_annotated = true;
      // "proc/operator/()" names the division operator.
      if (path.segments.back() == "operator") path.segments.back() += "/";
    }
  }
  annotate(start, [&] {
    return annotation::Annotation::WholeTreePath{path.segments, annotation_flag || path.absolute};
  });
  return path;
}

ParseOutcome<ast::VarSuffix> Parser::var_suffix() {
  ast::VarSuffix suffix;
  while (peek().is(Punctuation::LBracket)) {
    advance();
    ParseOutcome<ast::Expression> size = expression_ex();
    if (size.is_error()) return std::move(size.error());
    if (size.has_value()) {
      suffix.dimensions.emplace_back(std::move(size.value()));
    } else {
      suffix.dimensions.emplace_back(std::nullopt);
    }
    ParseOutcome<Unit> close = exact(Punctuation::RBracket);
    if (auto ok = require(close); !ok) return std::move(ok.error());
  }
  return suffix;
}

}  // namespace quillet::parser

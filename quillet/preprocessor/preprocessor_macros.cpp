// Macro definitions and their expansion: the macro table, #define and #undef, object-like and
// function-like expansion with stringification and pasting, and the predefined macros.

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>

#include "quillet/preprocessor/preprocessor.hpp"
#include "support/fatal.hpp"
#include "support/paths.hpp"
#include "support/try.hpp"

namespace quillet::preprocessor {

namespace {

using error::DMError;
using error::Location;
using error::Severity;
using lexer::LocatedToken;
using lexer::Punctuation;
using lexer::Token;

const std::string* ident_text(const Token& t) {
  const auto* i = t.get_if<Token::Ident>();
  return i == nullptr ? nullptr : &i->text;
}

// One more argument list in use, the first `count` of `args`, with the storage of one used before.
void start_argument(std::vector<std::vector<Token>>& args, std::size_t& count) {
  if (args.size() <= count) args.emplace_back();
  args[count++].clear();
}

// The count of arguments a variadic macro takes from the `count` of its call: those past its last
// parameter join the last one, commas and all, and a call that leaves the last one out gives it
// empty. Other macros take the arguments as they are.
std::size_t fit_variadic(std::vector<std::vector<Token>>& args, std::size_t count, const Define::Function& def) {
  const std::size_t n = def.params.size();
  if (!def.variadic) return count;
  if (count > n) {
    std::vector<Token>& last = args[n - 1];
    for (std::size_t i = n; i < count; ++i) {
      last.emplace_back(Punctuation::Comma);
      std::move(args[i].begin(), args[i].end(), std::back_inserter(last));
    }
    return n;
  }
  if (count + 1 == n) start_argument(args, count);
  return count;
}

// What one use of a function-like macro expands to: its tokens, and their cost against the use's
// budget.
struct Substituted {
  std::vector<Token> tokens;
  std::size_t cost = 0;
};

// The substitution of one use of a function-like macro as it is written: its tokens and what they
// cost against the use's budget. A substitution can be far larger than the call (a parameter used
// a thousand times, given a thousand tokens), so it stops growing once it alone is past the
// budget, and the use then reports the overrun. A stringified argument costs as many tokens as it
// was written with.
class Substitution {
 public:
  // Writes into `out` (empty, with storage of its own to reuse), with the macro's parameter slots
  // and the call's arguments.
  Substitution(std::vector<Token> out, const std::vector<std::uint32_t>& slots,
               std::span<const std::vector<Token>> args)
      : out_(std::move(out)), slots_(slots), args_(args) {}

  std::size_t cost() const { return out_.size() + stringified_; }
  bool within_budget() const { return cost() <= MAX_EXPANSION_TOKENS; }
  // Room for the macro's own tokens and every argument once, within the budget.
  void reserve(std::size_t subst_size) {
    std::size_t arg_tokens = 0;
    for (const std::vector<Token>& arg : args_) arg_tokens += arg.size();
    out_.reserve(std::min(subst_size + arg_tokens, MAX_EXPANSION_TOKENS + 1));
  }

  // The argument that the substitution's i-th token names, or null.
  const std::vector<Token>* param_of(std::size_t i) const {
    const std::uint32_t slot = slots_[i];
    return slot == 0 ? nullptr : &args_[slot - 1];
  }
  // Appends `tokens` from `from` on, no more than the budget leaves room for.
  void append(const std::vector<Token>& tokens, std::size_t from = 0) {
    std::size_t taken =
        std::min(tokens.size() - from, MAX_EXPANSION_TOKENS + 1 - std::min(cost(), MAX_EXPANSION_TOKENS + 1));
    auto first = tokens.begin() + static_cast<std::ptrdiff_t>(from);
    out_.insert(out_.end(), first, first + static_cast<std::ptrdiff_t>(taken));
  }
  void push(const Token& token) { out_.push_back(token); }
  void push(Token&& token) { out_.push_back(std::move(token)); }
  // An argument's tokens in their text form, separated by spaces, as one string.
  void push_stringified(const std::vector<Token>& arg) {
    std::string joined;
    for (const Token& a : arg) {
      if (!joined.empty()) joined += ' ';
      lexer::write_text(joined, a);
    }
    out_.emplace_back(Token::String{std::move(joined)});
    stringified_ += arg.size();
  }
  // The last token written, taken out: the left side of a paste.
  std::optional<Token> take_last() {
    if (out_.empty()) return std::nullopt;
    std::optional<Token> last = std::move(out_.back());
    out_.pop_back();
    return last;
  }
  // The tokens written, with their cost.
  Substituted finish() && {
    // The cost first: it counts the tokens that are then moved out.
    const std::size_t spent = cost();
    return Substituted{std::move(out_), spent};
  }

 private:
  std::vector<Token> out_;
  std::size_t stringified_ = 0;
  const std::vector<std::uint32_t>& slots_;
  std::span<const std::vector<Token>> args_;
};

// `a ## b`, `##` being the i-th token of `subst`: two names join into one (a name and an argument
// that starts with a name or a number join with its first token); otherwise both sides stay as
// they are. Moves `i` past the right side.
void paste(Substitution& out, const std::vector<Token>& subst, std::size_t& i) {
  std::optional<Token> left = out.take_last();
  const Token* right = i + 1 < subst.size() ? &subst[++i] : nullptr;
  // Only read with `right`, which is then the i-th token.
  const std::vector<Token>* right_arg = right != nullptr ? out.param_of(i) : nullptr;
  const Token::Ident* l = left ? left->get_if<Token::Ident>() : nullptr;
  const Token::Ident* r = right != nullptr ? right->get_if<Token::Ident>() : nullptr;
  if (l != nullptr && r != nullptr) {
    if (const std::vector<Token>* arg = right_arg) {
      if (arg->empty()) {
        out.push(std::move(*left));
      } else if (const auto* first = (*arg)[0].get_if<Token::Ident>()) {
        out.push(Token::ident(l->text + first->text, first->whitespace));
        out.append(*arg, 1);
      } else if (const auto* number = (*arg)[0].get_if<Token::Int>()) {
        out.push(Token::ident(l->text + std::to_string(number->value), r->whitespace));
        out.append(*arg, 1);
      } else {
        out.push(std::move(*left));
        out.append(*arg);
      }
    } else {
      out.push(Token::ident(l->text + r->text, r->whitespace));
    }
    return;
  }
  if (left) out.push(std::move(*left));
  if (right != nullptr) {
    if (const std::vector<Token>* arg = right_arg) {
      out.append(*arg);
    } else {
      out.push(*right);
    }
  }
}

// The substitution of a function-like macro for one call, written into `out`: each parameter
// replaced by its argument, `#` and `##` applied; or the error of a `#` that cannot stringify,
// located at the macro use `at`.
std::expected<Substituted, DMError> substitute(const Define::Function& def, std::span<const std::vector<Token>> args,
                                               std::vector<Token> out, Location at, const std::atomic<bool>* stopped) {
  // The parameter each substitution token names was found when the macro was defined.
  std::vector<std::uint32_t> fresh_slots;
  const std::vector<std::uint32_t>* slots = &def.param_slots;
  if (slots->size() != def.subst.size()) {
    fresh_slots = def.parameter_slots();
    slots = &fresh_slots;
  }
  Substitution s(std::move(out), *slots, args);
  s.reserve(def.subst.size());
  const std::vector<Token>& subst = def.subst;
  // A reader that stopped wants no more of the output: a substitution costing a million tokens
  // ends where it is.
  for (std::size_t i = 0;
       i < subst.size() && s.within_budget() && (stopped == nullptr || !stopped->load(std::memory_order_relaxed));
       ++i) {
    const Token& tok = subst[i];
    if (ident_text(tok) != nullptr) {
      if (const std::vector<Token>* arg = s.param_of(i)) {
        s.append(*arg);
      } else {
        s.push(tok);
      }
    } else if (tok.is(Punctuation::Hash)) {
      if (i + 1 >= subst.size()) return std::unexpected(DMError(at, "can't stringify EOF"));
      const Token& operand = subst[++i];
      const std::string* text = ident_text(operand);
      if (text == nullptr) return std::unexpected(DMError(at, fmt::format("can't stringify non-ident '{}'", operand)));
      const std::vector<Token>* arg = s.param_of(i);
      if (arg == nullptr) {
        return std::unexpected(
            DMError(at, fmt::format("can't stringify non-argument ident {}", support::debug::to_debug(*text))));
      }
      s.push_stringified(*arg);
    } else if (tok.is(Punctuation::TokenPaste)) {
      paste(s, subst, i);
    } else {
      s.push(tok);
    }
  }
  return std::move(s).finish();
}

// An object-like macro without parameters, else a function-like one with its parameters found in
// the substitution.
Define make_define(std::vector<std::string> params, bool variadic, std::vector<Token> subst,
                   std::shared_ptr<docs::DocCollection> docs) {
  if (params.empty()) return Define{Define::Constant{std::move(subst), std::move(docs)}};
  Define::Function function{std::move(params), std::move(subst), std::move(docs), variadic, {}};
  function.index_parameters();
  return Define{std::move(function)};
}

}  // namespace

std::vector<std::uint32_t> Define::Function::parameter_slots() const {
  // Every name in the substitution is looked up among the parameters: a definition with tens of
  // thousands of them (a few hundred KiB) would take seconds, so a long list is indexed first.
  // The first of two equal names wins either way.
  std::unordered_map<std::string_view, std::uint32_t> index;
  if (params.size() > INDEXED_PARAMETERS) {
    for (std::size_t i = 0; i < params.size(); ++i) index.emplace(params[i], static_cast<std::uint32_t>(i + 1));
  }
  std::vector<std::uint32_t> slots(subst.size(), 0);
  for (std::size_t i = 0; i < subst.size(); ++i) {
    const std::string* text = ident_text(subst[i]);
    if (text == nullptr) continue;
    if (!index.empty()) {
      if (auto found = index.find(*text); found != index.end()) slots[i] = found->second;
      continue;
    }
    auto it = std::find(params.begin(), params.end(), *text);
    if (it != params.end()) slots[i] = static_cast<std::uint32_t>(it - params.begin() + 1);
  }
  return slots;
}

void Define::Function::index_parameters() { param_slots = parameter_slots(); }

// ----- Definitions and the table ------------------------------------------------------------

const docs::DocCollection& Define::docs() const {
  return *std::visit([](const auto& d) -> const std::shared_ptr<docs::DocCollection>& { return d.docs; }, value);
}

const std::vector<Token>& SharedTokens::get() const {
  static const std::vector<Token> EMPTY;
  return tokens_ ? *tokens_ : EMPTY;
}

const std::vector<Token>& Define::subst() const {
  if (const auto* constant = std::get_if<Constant>(&value)) return constant->subst.get();
  return std::get<Function>(value).subst;
}

std::optional<Location> DefineMap::insert(std::string name, LocatedDefine define) {
  std::size_t bit = filter_bit(name);
  filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  auto it = map_.find(std::string_view(name));
  if (it == map_.end()) {
    map_.emplace(std::move(name), Entry{std::move(define), {}});
    return std::nullopt;
  }
  Entry& entry = it.value();
  std::optional<Location> previous = entry.top.first;
  entry.hidden.push_back(std::move(entry.top));
  entry.top = std::move(define);
  return previous;
}

std::optional<LocatedDefine> DefineMap::remove(std::string_view name) {
  auto it = map_.find(name);
  if (it == map_.end()) return std::nullopt;
  Entry& entry = it.value();
  LocatedDefine top = std::move(entry.top);
  if (entry.hidden.empty()) {
    map_.erase(it);
  } else {
    entry.top = std::move(entry.hidden.back());
    entry.hidden.pop_back();
  }
  return top;
}

const LocatedDefine* DefineMap::find(std::string_view name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : &it->second.top;
}

// ----- #define and #undef -------------------------------------------------------------------

// #define NAME [(PARAMETERS)] [SUBSTITUTION]: the line is read whole, then the macro is put in
// force.
Preprocessor::Result Preprocessor::define_directive(std::string_view /*name*/) {
  // The doc comments held before the line document the macro.
  auto docs = std::make_shared<docs::DocCollection>();
  while (!docs_in_.empty()) {
    docs->push(std::move(docs_in_.front().second));
    docs_in_.pop_front();
  }
  std::optional<LocatedToken> t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  auto* name_token = t->token.get_if<Token::Ident>();
  if (name_token == nullptr) {
    return std::unexpected(error_here(fmt::format("unexpected token {}, expecting Token::Ident(define_name, ws)",
                                                  support::debug::to_debug(t->token))));
  }
  std::string name = std::move(name_token->text);
  const bool whitespace = name_token->whitespace;
  const Location location = t->location;
  if (annotations_ != nullptr) [[unlikely]]
    record_macro_definition(name, location);

  std::vector<std::string> params;
  bool variadic = false;
  std::vector<Token> subst;
  t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  if (!t->token.is(Punctuation::Newline)) {
    // A parenthesis written against the name opens the parameters; anything else starts the
    // substitution.
    if (t->token.is(Punctuation::LParen) && !whitespace) {
      if (Result r = read_macro_parameters(params, variadic); !r) return r;
    } else {
      add_to_substitution(std::move(t->token), subst, *docs);
    }
    if (Result r = read_substitution(subst, *docs); !r) return r;
  }
  put_in_force(std::move(name), location, make_define(std::move(params), variadic, std::move(subst), std::move(docs)));
  return {};
}

// The parameter names after "(" up to ")": names separated by commas, the last one possibly "..."
// (named __VA_ARGS__) or followed by "...".
Preprocessor::Result Preprocessor::read_macro_parameters(std::vector<std::string>& params, bool& variadic) {
  for (;;) {
    std::optional<LocatedToken> p = include_stack_.next();
    if (!p) return std::unexpected(error_here("unexpected EOF"));
    if (const std::string* param = ident_text(p->token)) {
      params.push_back(*param);
    } else if (p->token.is(Punctuation::Ellipsis)) {
      params.emplace_back("__VA_ARGS__");
      variadic = true;
    } else {
      return std::unexpected(error_here("malformed macro parameters, expected name"));
    }
    std::optional<LocatedToken> sep = include_stack_.next();
    if (!sep) return std::unexpected(error_here("unexpected EOF"));
    if (sep->token.is(Punctuation::Comma)) {
      if (variadic) return std::unexpected(error_here("only the last parameter of a macro may be variadic"));
      continue;
    }
    if (sep->token.is(Punctuation::RParen)) return {};
    if (sep->token.is(Punctuation::Ellipsis)) {
      variadic = true;
      std::optional<LocatedToken> close = include_stack_.next();
      if (!close || !close->token.is(Punctuation::RParen)) {
        return std::unexpected(error_here("only the last parameter of a macro may be variadic"));
      }
      return {};
    }
    return std::unexpected(error_here("malformed macro parameters, expected comma"));
  }
}

// The rest of the line, to the line end (not kept).
Preprocessor::Result Preprocessor::read_substitution(std::vector<Token>& subst, docs::DocCollection& docs) {
  for (;;) {
    std::optional<LocatedToken> b = include_stack_.next();
    if (!b) return std::unexpected(error_here("unexpected EOF"));
    if (b->token.is(Punctuation::Newline)) return {};
    add_to_substitution(std::move(b->token), subst, docs);
  }
}

// A token of a #define line after the name: a doc comment documents the macro (one meant for a
// following item is misplaced there), anything else is part of the substitution.
void Preprocessor::add_to_substitution(Token&& token, std::vector<Token>& subst, docs::DocCollection& docs) {
  if (token.kind() == lexer::TokenKind::DocComment) {
    docs::DocComment doc = token.take_doc_comment();
    if (doc.target == docs::DocCommentTarget::FollowingItem) {
      report(DMError(include_stack_.location(), doc.kind == docs::DocCommentKind::Line
                                                    ? "after a #define, should be `//!` instead of `///`"
                                                    : "after a #define, should be `/*!` instead of `/**`")
                 .with_severity(Severity::Hint));
    }
    docs.push(std::move(doc));
    return;
  }
  // Room for a usual substitution at once.
  constexpr std::size_t SUBST_ROOM = 8;
  if (subst.empty()) subst.reserve(SUBST_ROOM);
  subst.push_back(std::move(token));
}

// Puts a definition in force, over the one before it (which a redefinition warning names).
void Preprocessor::put_in_force(std::string name, Location location, Define define) {
  // DEBUG can only be defined by the environment file itself.
  if (name == "DEBUG" && !in_environment()) return;
  const bool warn = name != "FILE_DIR";
  std::string shown = warn ? name : std::string();
  if (std::optional<Location> previous = defines_.insert(std::move(name), LocatedDefine{location, std::move(define)});
      previous && warn) {
    report(DMError(location, fmt::format("macro redefined: {}", shown))
               .with_severity(Severity::Warning)
               .with_errortype(error::DiagnosticId::MacroRedefined)
               .with_note(*previous, fmt::format("previous definition of {}", shown)));
  }
}

Preprocessor::Result Preprocessor::undef_directive(std::string_view /*name*/) {
  TESSMAP_ASSIGN_OR_RETURN(auto read, read_name_and_line_end());
  auto& [name, location] = read;
  if (std::optional<LocatedDefine> popped = defines_.remove(name)) {
    Location a = std::min(popped->first, last_input_loc_);
    Location b = std::max(popped->first, last_input_loc_);
    define_history_.insert(interval_tree::RangeInclusive<Location>{a, b},
                           std::pair<std::string, Define>{name, std::move(popped->second)});
  } else {
    report(DMError(location, fmt::format("macro undefined while not defined: {}", name))
               .with_severity(Severity::Warning)
               .with_errortype(error::DiagnosticId::MacroUndefinedNoDefinition));
  }
  return {};
}

// ----- Expansion ----------------------------------------------------------------------------

void Preprocessor::push_expansion(std::string_view name, IncludeExpansion expansion, std::size_t cost) {
  if (stopped_ != nullptr && stopped_->load(std::memory_order_relaxed)) {
    expansion_exhausted_ = true;
    include_stack_.drop_expansions();
    return;
  }
  bool top_level = include_stack_.top_is_file();
  if (top_level) {
    expansion_tokens_ = 0;
    depth_reported_ = false;
    expansion_reports_ = 0;
  }
  expansion_tokens_ += cost;
  environment_expansion_tokens_ += cost;
  if (expansion_tokens_ <= MAX_EXPANSION_TOKENS &&
      environment_expansion_tokens_ > MAX_EXPANSION_TOKENS + MAX_EXPANSION_TOKENS_PER_SOURCE_BYTE * source_bytes_) {
    report_budget(DMError(include_stack_.location(),
                          fmt::format("expanding {} exceeds the budget of {} tokens per byte of source for all "
                                      "macro uses together; no macro is expanded from here on",
                                      support::debug::to_debug(name), MAX_EXPANSION_TOKENS_PER_SOURCE_BYTE)));
    expansion_exhausted_ = true;
    include_stack_.drop_expansions();
    push_output(Token::ident(std::string(name), false));
    return;
  }
  if (expansion_tokens_ > MAX_EXPANSION_TOKENS) {
    report_budget(DMError(include_stack_.location(),
                          fmt::format("expanding {} exceeds the budget of {} tokens for one macro use; the rest "
                                      "of the expansion is dropped",
                                      support::debug::to_debug(name), MAX_EXPANSION_TOKENS)));
    include_stack_.drop_expansions();
    push_output(Token::ident(std::string(name), false));
    // The next use starts afresh; whatever is left of this one is gone.
    expansion_tokens_ = 0;
    return;
  }
  include_stack_.push(std::move(expansion));
}

void Preprocessor::record_macro_use(std::string_view name, Location definition,
                                    const std::shared_ptr<docs::DocCollection>& docs) {
  // What an expansion names was already recorded as the use of the macro that expanded.
  if (!include_stack_.top_is_file()) return;
  annotations_->insert(last_input_loc_, annotation::columns_after(last_input_loc_, name.size()),
                       annotation::Annotation::MacroUse{std::string(name), definition, docs});
}

void Preprocessor::record_macro_definition(std::string_view name, Location location) {
  annotations_->insert(location, annotation::columns_after(location, name.size()),
                       annotation::Annotation::MacroDefinition{std::string(name)});
}

Preprocessor::Result Preprocessor::expand_ident(Token::Ident ident) {
  if (ident.text == "__FILE__") {
    annotate_macro(ident.text, Location::builtins(), nullptr);
    const IncludeFile* f = include_stack_.innermost_file();
    push_output(Token::String{f == nullptr ? std::string() : support::paths::display(f->path)});
    return {};
  }
  if (ident.text == "__LINE__") {
    annotate_macro(ident.text, Location::builtins(), nullptr);
    auto line = std::min<std::uint32_t>(last_input_loc_.line, std::numeric_limits<std::int32_t>::max());
    push_output(Token::Int{static_cast<std::int32_t>(line)});
    return {};
  }
  // The operand of defined(...) is never expanded. The output holds earlier tokens of the line
  // only while an #if condition is being collected.
  if (std::size_t n = output_.size(); n >= 2 && output_[n - 1].token.is(Punctuation::LParen)) {
    const std::string* before = ident_text(output_[n - 2].token);
    if (before != nullptr && *before == "defined") {
      push_output(std::move(ident));
      return {};
    }
  }
  const LocatedDefine* found = defines_.get(ident.text);
  if (found == nullptr) {
    push_output(std::move(ident));
    return {};
  }
  return expand_found(std::move(ident), *found);
}

Preprocessor::Result Preprocessor::expand_found(Token::Ident&& ident, const LocatedDefine& found) {
  if (include_stack_.size() > MAX_EXPANSION_DEPTH) {
    if (!depth_reported_) {
      depth_reported_ = true;
      report_budget(error_here(fmt::format("expanding {} would exceed max recursion depth of {} levels",
                                           support::debug::to_debug(ident.text), MAX_EXPANSION_DEPTH)));
    }
    push_output(std::move(ident));
    return {};
  }
  if (expansion_exhausted_ || (stopped_ != nullptr && stopped_->load(std::memory_order_relaxed))) {
    push_output(std::move(ident));
    return {};
  }
  if (const auto* constant = std::get_if<Define::Constant>(&found.second.value)) {
    const std::span<const Token> subst = constant->subst.view();
    // The tokens are read as soon as the expansion is in place; their load, most often a miss in
    // a large table, overlaps the bookkeeping before it.
    __builtin_prefetch(subst.data());
    annotate_macro(ident.text, found.first, constant->docs);
    push_expansion(ident.text, IncludeExpansion{last_input_loc_, {}, 0, constant->subst.share(), subst}, subst.size());
    return {};
  }
  // Raw reads handle no directives, so the table and this definition stay as they are while the
  // arguments are collected.
  return expand_function(ident.text, found);
}

Preprocessor::Result Preprocessor::expand_function(const std::string& name, const LocatedDefine& found) {
  const Define::Function& def = std::get<Define::Function>(found.second.value);
  std::optional<LocatedToken> t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  if (!t->token.is(Punctuation::LParen)) {
    // Not a call: the name stands for itself, and the token after it is passed on as it is.
    push_output(Token::ident(name, false));
    push_output(std::move(t->token));
    return {};
  }
  annotate_macro(name, found.first, def.docs);
  TESSMAP_ASSIGN_OR_RETURN(auto read, read_macro_arguments());
  const std::size_t count = fit_variadic(macro_args_, read, def);
  if (count != def.params.size()) return std::unexpected(error_here("wrong number of arguments to macro call"));

  std::expected<Substituted, DMError> substituted =
      substitute(def, std::span(macro_args_).first(count), include_stack_.take_spare(), last_input_loc_, stopped_);
  if (!substituted) return std::unexpected(std::move(substituted.error()));
  push_expansion(name, IncludeExpansion{last_input_loc_, std::move(substituted->tokens), 0, nullptr, {}},
                 substituted->cost);
  return {};
}

// The arguments of a call, after its "(" up to the matching ")", split at the commas outside
// parentheses into the first lists of `macro_args_` (which keep their storage from one call to
// the next): how many there are.
std::expected<std::size_t, DMError> Preprocessor::read_macro_arguments() {
  std::vector<std::vector<Token>>& args = macro_args_;
  std::size_t count = 0;
  start_argument(args, count);
  std::size_t depth = 0;
  for (;;) {
    if (!include_stack_.next_into(arg_slot_)) return std::unexpected(error_here("unexpected EOF"));
    Token& tok = arg_slot_.token;
    if (depth == 0 && tok.is(Punctuation::Comma)) {
      start_argument(args, count);
      continue;
    }
    if (tok.is(Punctuation::LParen)) {
      ++depth;
    } else if (tok.is(Punctuation::RParen)) {
      if (depth == 0) return count;
      --depth;
    }
    args[count - 1].push_back(std::move(tok));
  }
}

// ----- Predefined macros --------------------------------------------------------------------

namespace {

// clang-format off
constexpr BuiltinDefine BUILTIN_DEFINE_ROWS[] = {
    {"DM_VERSION", 516}, {"DM_BUILD", 1666}, {"VANTREL", 1}, {"FALSE", 0}, {"TRUE", 1},
    {"SEEINVIS", 2}, {"SEEMOBS", 4}, {"SEEOBJS", 8}, {"SEETURFS", 16},
    {"NO_STEPS", 0}, {"FORWARD_STEPS", 1}, {"SLIDE_STEPS", 2}, {"SYNC_STEPS", 3},
    {"LONG_GLIDE", 1}, {"RESET_COLOR", 2}, {"RESET_ALPHA", 4}, {"RESET_TRANSFORM", 8},
    {"NO_CLIENT_COLOR", 16}, {"KEEP_TOGETHER", 32}, {"KEEP_APART", 64}, {"PLANE_MASTER", 128},
    {"TILE_BOUND", 256}, {"PIXEL_SCALE", 512}, {"PASS_MOUSE", 1024}, {"TILE_MOVER", 2048},
    {"CONTROL_FREAK_ALL", 1}, {"CONTROL_FREAK_SKIN", 2}, {"CONTROL_FREAK_MACROS", 4},
    {"ICON_ADD", 0}, {"ICON_SUBTRACT", 1}, {"ICON_MULTIPLY", 2}, {"ICON_OVERLAY", 3},
    {"ICON_AND", 4}, {"ICON_OR", 5}, {"ICON_UNDERLAY", 6},
    {"MATRIX_COPY", 0}, {"MATRIX_MULTIPLY", 1}, {"MATRIX_ADD", 2}, {"MATRIX_SUBTRACT", 3},
    {"MATRIX_INVERT", 4}, {"MATRIX_ROTATE", 5}, {"MATRIX_SCALE", 6}, {"MATRIX_TRANSLATE", 7},
    {"MATRIX_INTERPOLATE", 8}, {"MATRIX_MODIFY", 128},
    {"LINEAR_EASING", 0}, {"SINE_EASING", 1}, {"CIRCULAR_EASING", 2}, {"CUBIC_EASING", 3},
    {"BOUNCE_EASING", 4}, {"ELASTIC_EASING", 5}, {"BACK_EASING", 6}, {"QUAD_EASING", 7},
    {"JUMP_EASING", 8}, {"EASE_IN", 64}, {"EASE_OUT", 128},
    {"ANIMATION_END_NOW", 1}, {"ANIMATION_LINEAR_TRANSFORM", 2}, {"ANIMATION_PARALLEL", 4},
    {"ANIMATION_SLICE", 8}, {"ANIMATION_END_LOOP", 16}, {"ANIMATION_RELATIVE", 256},
    {"ANIMATION_CONTINUE", 512},
    {"DATABASE_OPEN", 0}, {"DATABASE_CLOSE", 1}, {"DATABASE_ERROR_CODE", 2}, {"DATABASE_ERROR", 3},
    {"DATABASE_QUERY_CLEAR", 4}, {"DATABASE_QUERY_ADD", 5}, {"DATABASE_QUERY_EXEC", 8},
    {"DATABASE_QUERY_NEXT", 9}, {"DATABASE_QUERY_ABORT", 10}, {"DATABASE_QUERY_RESET", 11},
    {"DATABASE_QUERY_ROWS_AFFECTED", 12}, {"DATABASE_ROW_COLUMN_NAMES", 16},
    {"DATABASE_ROW_COLUMN_VALUE", 17}, {"DATABASE_ROW_LIST", 18},
    {"VIS_INHERIT_ICON", 1}, {"VIS_INHERIT_ICON_STATE", 2}, {"VIS_INHERIT_DIR", 4},
    {"VIS_INHERIT_LAYER", 8}, {"VIS_INHERIT_PLANE", 16}, {"VIS_INHERIT_ID", 32},
    {"VIS_UNDERLAY", 64}, {"VIS_HIDE", 128},
    {"COLORSPACE_RGB", 0}, {"COLORSPACE_HSV", 1}, {"COLORSPACE_HSL", 2}, {"COLORSPACE_HCY", 3},
    {"PROFILE_STOP", 1}, {"PROFILE_CLEAR", 2}, {"PROFILE_AVERAGE", 4}, {"PROFILE_START", 0},
    {"PROFILE_REFRESH", 0}, {"PROFILE_RESTART", 2},
    {"UNIFORM_RAND", 0}, {"NORMAL_RAND", 1}, {"LINEAR_RAND", 2}, {"SQUARE_RAND", 3},
    {"JSON_PRETTY_PRINT", 1}, {"JSON_STRICT", 1}, {"JSON_ALLOW_COMMENTS", 2},
};
// clang-format on

}  // namespace

const std::span<const BuiltinDefine> BUILTIN_DEFINES = BUILTIN_DEFINE_ROWS;

DefineMap default_defines() {
  using P = Punctuation;
  auto id = [](std::string_view text, bool ws = false) { return Token::ident(std::string(text), ws); };
  auto docs = [] { return std::make_shared<docs::DocCollection>(); };
  auto function = [&docs](std::vector<std::string> params, std::vector<Token> subst) {
    Define::Function f{std::move(params), std::move(subst), docs(), false, {}};
    f.index_parameters();
    return Define{std::move(f)};
  };
  DefineMap map;
  map.insert("EXCEPTION",
             LocatedDefine{Location::builtins(), function({"value"}, {id("new", true), P::Slash, id("exception"),
                                                                      P::LParen, id("value"), P::RParen})});
  map.insert("ASSERT", LocatedDefine{Location::builtins(),
                                     function({"expression"}, {id("if", true),
                                                               P::LParen,
                                                               P::Not,
                                                               P::LParen,
                                                               id("expression"),
                                                               P::RParen,
                                                               P::RParen,
                                                               P::LBrace,
                                                               id("CRASH"),
                                                               P::LParen,
                                                               Token::InterpStringBegin{""},
                                                               id("__FILE__"),
                                                               Token::InterpStringPart{":"},
                                                               id("__LINE__"),
                                                               Token::InterpStringPart{":Assertion Failed: "},
                                                               P::Hash,
                                                               id("expression"),
                                                               Token::InterpStringEnd{""},
                                                               P::RParen,
                                                               P::RBrace})});
  for (const BuiltinDefine& b : BUILTIN_DEFINES) {
    Define define{Define::Constant{{Token::Int{b.value}}, docs()}};
    if (map.insert(std::string(b.name), LocatedDefine{Location::builtins(), std::move(define)}))
      support::fatal(fmt::format("redefined: {}", b.name));
  }
  return map;
}

}  // namespace quillet::preprocessor

// The preprocessor's token loop, include stack, directives, conditional blocks and includes.

#include "quillet/preprocessor/preprocessor.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "quillet/base/context.hpp"
#include "support/fatal.hpp"
#include "support/paths.hpp"
#include "support/try.hpp"
#include "support/utf8.hpp"

namespace quillet::preprocessor {

namespace {

using error::DMError;
using error::Location;
using error::Severity;
using lexer::is_layout;
using lexer::LocatedToken;
using lexer::Punctuation;
using lexer::Token;

std::string unexpected(const Token& t, std::string_view expecting) {
  return fmt::format("unexpected token {}, expecting {}", support::debug::to_debug(t), expecting);
}

// How a directive is treated on a line of a branch being skipped.
enum class WhenSkipping : std::uint8_t {
  // Carried out: the conditionals open and close the blocks, skipped or not.
  Run,
  // Passed over; the rest of its line is skipped like any other.
  Pass,
  // Passed over with its whole line, so that a "#" in it starts no directive.
  PassLine,
};

// A preprocessor cannot decide a condition by itself: one built without an evaluator is a bug of
// its builder.
ConditionEvaluator required(ConditionEvaluator evaluator) {
  // Checked while the constructor runs, so that evaluate() can call evaluator_ without testing it
  // first.
  if (!evaluator) support::fatal("preprocessor: no evaluator of #if conditions");
  return evaluator;
}

bool entry_exists(const std::filesystem::path& path) {
  // A NUL byte would make the C library look at a shorter path.
  if (path.native().find('\0') != std::string::npos) return false;
  // The entry's details go unused: any kind of entry counts, a directory included. Whether it can
  // be opened and read shows later, in prepare_include_file().
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// `path` relative to `dir`, whose path has `dir_parts` components, when it lies below it, else
// `path` itself.
std::filesystem::path relative_below(const std::filesystem::path& path, const std::filesystem::path& dir,
                                     std::size_t dir_parts) {
  // With path components a, b, c.dm and a `dir` of a/b (dir_parts 2), the first two components are
  // dropped and c.dm is returned. An empty `dir` leaves the path as it is.
  if (dir.empty() || !support::paths::starts_with(path.native(), dir.native())) return path;
  std::vector<std::string_view> p = support::paths::components(path.native());
  const std::size_t skip = dir_parts;
  // A path with nothing below `dir` would come out as an empty name, so it is returned whole.
  if (skip >= p.size()) return path;
  std::string out;
  for (std::size_t i = skip; i < p.size(); ++i) {
    if (!out.empty()) out += '/';
    out += p[i];
  }
  return std::filesystem::path(std::move(out));
}

}  // namespace

// ----- Include stack ------------------------------------------------------------------------

std::optional<LocatedToken> IncludeStack::next() {
  std::optional<LocatedToken> t(std::in_place);
  if (!next_into(*t)) t.reset();
  return t;
}

// Precondition: when top_lexer_ is set, that lexer has already been asked and had nothing left.
// The loop keeps this true, since the last line of each round asks the newly uncovered lexer and
// comes round again only if it too is at its end. Each round returns or pops one entry, so the
// loop ends at the latest with an empty stack.
bool IncludeStack::next_into_rest(LocatedToken& out) {
  for (;;) {
    if (top_lexer_ != nullptr) {
      // The innermost file has ended.
      pop();
    } else if (entries_.empty()) {
      return false;
    } else {
      // With entries left and no top_lexer_, the top entry must be an expansion; std::get would
      // throw on a file.
      auto& exp = std::get<IncludeExpansion>(entries_.back());
      if (exp.shared) {
        if (exp.next < exp.shared_view.size()) {
          // Every token of an expansion is given the one location stored with it, not a location
          // of its own.
          out.location = exp.location;
          // Copied, not moved: the list behind shared_view is not this entry's own and must stay
          // intact. The branch below owns its tokens and can move them out.
          out.token = exp.shared_view[exp.next++];
          return true;
        }
      } else if (exp.next < exp.tokens.size()) {
        out.location = exp.location;
        out.token = std::move(exp.tokens[exp.next++]);
        return true;
      }
      pop();
    }
    if (top_lexer_ != nullptr && top_lexer_->next_into(out)) return true;
  }
}

// Needs a non-empty stack. A finished expansion's token buffer is kept for take_spare() to hand
// out again, which saves an allocation; the two MAX_SPARE limits bound how much memory is held
// that way. An expansion whose own list never allocated has capacity 0 and leaves nothing to keep.
void IncludeStack::pop() {
  if (auto* exp = std::get_if<IncludeExpansion>(&entries_.back())) {
    std::vector<Token>& tokens = exp->tokens;
    if (tokens.capacity() > 0 && tokens.capacity() <= MAX_SPARE_CAPACITY && spare_.size() < MAX_SPARE_LISTS) {
      tokens.clear();
      spare_.push_back(std::move(tokens));
    }
  }
  entries_.pop_back();
  // top_lexer_ mirrors the top entry: the lexer of a file, null for an expansion or an empty
  // stack. Each change of the top has to restore this, or next_into_rest() would take the wrong
  // branch.
  top_lexer_ = nullptr;
  if (!entries_.empty()) {
    if (auto* f = std::get_if<IncludeFile>(&entries_.back())) top_lexer_ = f->lexer.get();
  }
}

void IncludeStack::join_line_head_blanks() {
  // Remembered as well as applied, so that files pushed later get the same setting as those
  // already open.
  join_blanks_ = true;
  for (Include& entry : entries_)
    if (auto* f = std::get_if<IncludeFile>(&entry)) f->lexer->join_line_head_blanks();
}

void IncludeStack::push(IncludeFile file) {
  if (join_blanks_) file.lexer->join_line_head_blanks();
  // Taken before `file` is moved from. The pointer stays good afterwards because the move hands
  // over ownership of the lexer without moving the lexer itself, and the same holds when entries_
  // grows.
  top_lexer_ = file.lexer.get();
  entries_.emplace_back(std::move(file));
}

void IncludeStack::push(IncludeExpansion expansion) {
  // Null makes next_into_rest() read from the expansion; the file below is resumed once pop()
  // uncovers it.
  top_lexer_ = nullptr;
  entries_.emplace_back(std::move(expansion));
}

// The list returned is empty either way, as pop() clears a list before keeping it; the gain is its
// capacity.
std::vector<Token> IncludeStack::take_spare() {
  if (spare_.empty()) return {};
  std::vector<Token> tokens = std::move(spare_.back());
  spare_.pop_back();
  return tokens;
}

// Tokens still unread in these expansions are discarded. The loop stops at the first file, so
// expansions beneath that file stay.
void IncludeStack::drop_expansions() {
  while (!entries_.empty() && std::holds_alternative<IncludeExpansion>(entries_.back())) pop();
}

// Inside an expansion this is the expansion's stored location, in a file the lexer's current one,
// and with nothing open a default Location.
Location IncludeStack::location() const {
  if (entries_.empty()) return Location{};
  if (const auto* exp = std::get_if<IncludeExpansion>(&entries_.back())) return exp->location;
  return std::get<IncludeFile>(entries_.back()).lexer->location();
}

// Looks through expansions lying on top of the file. The pointer leads into entries_, so it must
// not be kept across a push or pop.
const IncludeFile* IncludeStack::innermost_file() const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (const auto* f = std::get_if<IncludeFile>(&*it)) return f;
  return nullptr;
}

// Expansions are left out, so the #include depth limit measures nested files and not macros.
std::size_t IncludeStack::file_count() const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [](const Include& i) { return std::holds_alternative<IncludeFile>(i); }));
}

// ----- Construction -------------------------------------------------------------------------

Preprocessor::Preprocessor(error::Context& context, std::filesystem::path env_file, lexer::Lexer lexer,
                           DefineMap defines, ConditionEvaluator evaluator)
    : context_(&context),
      env_file_(std::move(env_file)),
      defines_(std::move(defines)),
      evaluator_(required(std::move(evaluator))) {
  env_dir_ = support::paths::parent(env_file_);
  // Counted once here because prepare_include_file() needs it for each included file.
  if (env_dir_) env_dir_parts_ = support::paths::components(env_dir_->native()).size();
  // Must come before the lexer is moved into the stack below. The environment file's size is the
  // starting value of the total from which the re-read budget is worked out.
  source_bytes_ = lexer.tracker().bytes().size();
  include_stack_.push(IncludeFile{env_file_, std::make_unique<lexer::Lexer>(std::move(lexer))});
}

Preprocessor::Preprocessor(error::Context& context, std::filesystem::path env_file, error::FileId file,
                           std::string bytes, ConditionEvaluator evaluator)
    : Preprocessor(context, std::move(env_file), lexer::Lexer(context, file, std::move(bytes)), default_defines(),
                   std::move(evaluator)) {}

std::expected<Preprocessor, DMError> Preprocessor::from_environment(error::Context& context,
                                                                    const std::filesystem::path& env_file,
                                                                    ConditionEvaluator evaluator) {
  // Registered before reading, since buffer_file() needs the id.
  error::FileId file = context.file_list().register_file(env_file);
  // Just the read is timed; building the preprocessor and its lexer falls outside the measurement.
  auto start = std::chrono::steady_clock::now();
  TESSMAP_ASSIGN_OR_RETURN(auto bytes, lexer::buffer_file(file, env_file));
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() > 0) context.add_io_time(elapsed);
  return Preprocessor(context, env_file, file, std::move(bytes), std::move(evaluator));
}

// True while the environment file is the innermost open file, also during a macro expansion within
// it; false as soon as a file it includes is being read.
bool Preprocessor::in_environment() const {
  const IncludeFile* f = include_stack_.innermost_file();
  return f != nullptr && support::paths::equal(f->path.native(), env_file_.native());
}

bool Preprocessor::is_defined(std::string_view name) const {
  // Answered from the include stack before the table is consulted, because the answer changes as
  // files open and close.
  if (name == "__MAIN__") return in_environment();
  return defines_.contains(name);
}

// ----- Token loop ---------------------------------------------------------------------------

std::optional<LocatedToken> Preprocessor::next() { return next_via_into(); }

// True when `real_next` would queue the token unchanged at its own location with nothing before it.
// For an identifier that it looked up and found to be a macro, `macro` is its definition.
[[gnu::always_inline]] inline bool Preprocessor::passes_unchanged(const Token& token,
                                                                  const LocatedDefine*& macro) const {
  // This test must agree with real_next(): a token let through here skips it altogether. In a
  // skipped branch tokens are dropped there, so none may pass.
  if (inactive_ifdefs_ > 0) return false;
  switch (token.kind()) {
    case lexer::TokenKind::Punct:
      if (token.is(Punctuation::Hash)) return false;
      // Layout may overtake held doc comments, as real_next() does not flush them for layout
      // either. Other punctuation has to wait until they are queued ahead of it.
      return docs_in_.empty() || is_layout(token);
    case lexer::TokenKind::Ident: {
      if (!docs_in_.empty()) return false;
      // Both names have eight characters, so the length check spares most identifiers the two
      // comparisons.
      const std::string& text = token.get_if<Token::Ident>()->text;
      // "__FILE__" and "__LINE__" are replaced; every other name only when it is a macro.
      if (text.size() == 8 && (text == "__FILE__" || text == "__LINE__")) return false;
      // `macro` is set by this lookup alone. Each earlier return leaves it null, which tells
      // take_input() to go through real_next().
      macro = defines_.get(text);
      return macro == nullptr;
    }
    case lexer::TokenKind::DocComment: return false;
    default: return docs_in_.empty();
  }
}

[[gnu::always_inline]] inline void Preprocessor::note_input(const LocatedToken& t) {
  // Directive handlers read from include_stack_ directly and do not come through here, so
  // last_input_loc_ still points at the "#" when they report. The exception is evaluate(), which
  // moves it along the condition's line itself.
  if (!is_layout(t.token) && !t.token.is(Punctuation::Hash)) last_significant_loc_ = t.location;
  last_input_loc_ = t.location;
}

// A token read that does not pass unchanged: a macro name found in the table (`macro`), or anything
// else `real_next` handles.
[[gnu::noinline]] void Preprocessor::take_input(LocatedToken& out, const LocatedDefine* macro) {
  // Errors are reported here and not returned, so a bad directive or macro use does not end the
  // token stream: the caller simply reads on.
  if (macro != nullptr) {
    // A macro name met with nothing queued, no doc comment held and no branch skipped: the
    // expansion `real_next` would come to, without looking the name up again.
    if (Result r = expand_found(std::move(*out.token.get_if<Token::Ident>()), *macro); !r) report(std::move(r.error()));
    return;
  }
  if (Result r = real_next(std::move(out.token), false); !r) report(std::move(r.error()));
}

// Blocks may span files, so they are checked when the whole stack has run out, not at the end of
// each file. They are reported innermost first, and pop_ifdef() also records their ranges. A
// further call finds the stack empty and reports nothing again. The result is what next_into()
// returns at the end.
[[gnu::noinline]] bool Preprocessor::end_of_input() {
  while (std::optional<Ifdef> open = pop_ifdef()) report(DMError(open->location, "unterminated #if/#ifdef"));
  return false;
}

bool Preprocessor::next_into(LocatedToken& out) {
  // The first round of the loop below, for the common case: nothing queued, and a token read that
  // goes straight out.
  if (output_.empty()) {
    // `out` doubles as the buffer for reading: take_input() moves its token away, and the loop
    // then fills it anew.
    if (!include_stack_.next_into(out)) return end_of_input();
    note_input(out);
    const LocatedDefine* macro = nullptr;
    if (passes_unchanged(out.token, macro)) return true;
    take_input(out, macro);
  }
  return next_into_loop(out);
}

[[gnu::noinline]] bool Preprocessor::next_into_loop(LocatedToken& out) {
  for (;;) {
    // The queue is emptied before more input is read. This keeps tokens in order and means that a
    // directive starts with an empty queue, which evaluate() relies on. A round may also queue
    // nothing, as for a token in a skipped branch, and the loop then reads on.
    if (!output_.empty()) {
      output_.pop_front_into(out);
      return true;
    }
    if (!include_stack_.next_into(out)) return end_of_input();
    note_input(out);
    // Most tokens would only be queued and taken out again at once; they go straight out.
    const LocatedDefine* macro = nullptr;
    if (passes_unchanged(out.token, macro)) return true;
    take_input(out, macro);
  }
}

Preprocessor::Result Preprocessor::real_next(Token token, bool in_condition) {
  // Tokens of a condition's line are handled even inside a skipped branch; evaluate() discards the
  // outcome afterwards. Everything else in a skipped branch is dropped, line ends included, except
  // that a "#" may start a directive that opens or closes a block.
  if (!in_condition && inactive_ifdefs_ > 0) {
    if (token.is(Punctuation::Hash)) return directive(true);
    return {};
  }
  switch (token.kind()) {
    case lexer::TokenKind::Punct:
      if (token.is(Punctuation::Hash)) return directive(false);
      // Layout leaves doc comments held, so they end up directly before the item they describe:
      // doc, newline, identifier comes out as newline, doc, identifier.
      if (!is_layout(token)) flush_docs();
      push_output(std::move(token));
      return {};
    // Flushed before expanding, so that the doc comment precedes whatever the name turns into.
    case lexer::TokenKind::Ident: flush_docs(); return expand_ident(std::move(*token.get_if<Token::Ident>()));
    case lexer::TokenKind::DocComment: {
      if (token.doc_target() == docs::DocCommentTarget::FollowingItem) {
        // Held until the next token that is not layout. note_input() has just set last_input_loc_
        // to this comment's own location, which flush_docs() gives back to it.
        docs_in_.emplace_back(last_input_loc_, token.take_doc_comment());
        return {};
      }
      // A comment for any other target is queued at once, after those already held, so their order
      // is kept.
      flush_docs();
      push_output(std::move(token));
      return {};
    }
    case lexer::TokenKind::Eof: push_output(std::move(token)); return {};
    default:
      flush_docs();
      push_output(std::move(token));
      return {};
  }
}

// Queues the held comments oldest first, each with the location it was read at.
void Preprocessor::flush_docs() {
  while (!docs_in_.empty()) {
    auto& [loc, doc] = docs_in_.front();
    output_.push_back(LocatedToken{loc, Token(std::move(doc))});
    docs_in_.pop_front();
  }
}

void Preprocessor::push_ifdef(Ifdef ifdef) {
  // inactive_ifdefs_ equals the number of inactive entries in ifdef_stack_, and anything above 0
  // means skipping. A block whose own condition holds is therefore still skipped inside an
  // inactive one: it adds nothing to the count, but the outer block keeps it at 1.
  if (!ifdef.active) ++inactive_ifdefs_;
  ifdef_stack_.push_back(ifdef);
}

// The counterpart of push_ifdef(), which also ends the block's range at last_input_loc_. An #elif
// or #else closes its predecessor this way too, so each branch gets a range of its own.
std::optional<Ifdef> Preprocessor::pop_ifdef() {
  if (ifdef_stack_.empty()) return std::nullopt;
  Ifdef top = ifdef_stack_.back();
  ifdef_stack_.pop_back();
  if (!top.active) --inactive_ifdefs_;
  // A block opened in an included file may be closed in the file that included it, whose
  // locations sort earlier; the range is kept in order either way.
  Location a = std::min(top.location, last_input_loc_);
  Location b = std::max(top.location, last_input_loc_);
  // The flag stored is the block's own; it does not say whether an enclosing block was skipped.
  ifdef_history_.insert(interval_tree::RangeInclusive<Location>{a, b}, top.active);
  return top;
}

// ----- Directives ---------------------------------------------------------------------------

/// One directive: its name, its handler, how a skipped branch treats it, and whether a line end
/// is queued after it when it succeeds (the conditionals and #include queue their own).
struct Preprocessor::Directive {
  std::string_view name;
  // The name is passed along so that one handler can serve several directives, as
  // message_directive() does for #warn and #error.
  Result (Preprocessor::*run)(std::string_view name);
  WhenSkipping when_skipping;
  bool ends_line;
};

std::span<const Preprocessor::Directive> Preprocessor::directives() {
  // In the order "did you mean" tries them.
  static constexpr Directive TABLE[] = {
      {"if", &Preprocessor::if_directive, WhenSkipping::Run, false},
      {"ifdef", &Preprocessor::ifdef_directive, WhenSkipping::Run, false},
      {"ifndef", &Preprocessor::ifndef_directive, WhenSkipping::Run, false},
      {"elif", &Preprocessor::elif_directive, WhenSkipping::Run, false},
      {"else", &Preprocessor::else_directive, WhenSkipping::Run, false},
      {"endif", &Preprocessor::endif_directive, WhenSkipping::Run, false},
      {"include", &Preprocessor::include_directive, WhenSkipping::Pass, false},
      {"define", &Preprocessor::define_directive, WhenSkipping::PassLine, true},
      {"undef", &Preprocessor::undef_directive, WhenSkipping::Pass, true},
      {"warn", &Preprocessor::message_directive, WhenSkipping::Pass, true},
      {"error", &Preprocessor::message_directive, WhenSkipping::Pass, true},
      {"pragma", &Preprocessor::pragma_directive, WhenSkipping::Pass, true},
  };
  return TABLE;
}

const Preprocessor::Directive* Preprocessor::find_directive(std::string_view name) {
  for (const Directive& d : directives())
    if (d.name == name) return &d;
  return nullptr;
}

// The longest directive name that `name` begins with; names of one character or none get none.
std::string_view Preprocessor::directive_suggestion(std::string_view name) {
  std::string_view best;
  if (name.size() < 2) return best;
  for (const Directive& d : directives())
    if (name.starts_with(d.name) && d.name.size() > best.size()) best = d.name;
  return best;
}

Preprocessor::Result Preprocessor::directive(bool skipping) {
  // Read straight from the include stack and not through real_next(), so a macro with a
  // directive's name does not replace it.
  std::optional<LocatedToken> t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  const auto* ident = t->token.get_if<Token::Ident>();
  if (ident == nullptr) return std::unexpected(error_here(unexpected(t->token, "Token::Ident(ident, _)")));
  // `t` lives to the end of the directive, and so does the name it holds.
  const std::string& name = ident->text;

  const Directive* d = find_directive(name);
  // The lookup comes before the test for skipping, so an unknown name is an error in a skipped
  // branch as well.
  if (d == nullptr) {
    std::string_view hint = directive_suggestion(name);
    return std::unexpected(DMError(last_input_loc_, fmt::format("unknown directive: #{}{}{}", name,
                                                                hint.empty() ? "" : ", did you mean #", hint)));
  }
  // Conditionals fall through and run even here; without that, the nesting would be lost and the
  // matching #endif not recognised.
  if (skipping && d->when_skipping != WhenSkipping::Run) {
    if (d->when_skipping == WhenSkipping::PassLine) {
      for (;;) {
        std::optional<LocatedToken> rest = include_stack_.next();
        if (!rest) return std::unexpected(error_here("unexpected EOF"));
        if (rest->token.is(Punctuation::Newline)) break;
      }
    }
    push_output(Punctuation::Newline);
    return {};
  }
  Result r = (this->*d->run)(name);
  // A failed directive queues no line end; its error goes back to take_input() or evaluate(),
  // which report it.
  if (!r || !d->ends_line) return r;
  push_output(Punctuation::Newline);
  return {};
}

Preprocessor::Result Preprocessor::if_directive(std::string_view /*name*/) { return open_condition(std::nullopt); }

Preprocessor::Result Preprocessor::elif_directive(std::string_view /*name*/) {
  // Popped before the condition is evaluated: if the previous branch was inactive, it would still
  // count in inactive_ifdefs_ and evaluate() would return false without asking the evaluator.
  std::optional<Ifdef> popped = pop_ifdef();
  if (!popped) return std::unexpected(DMError(last_input_loc_, "unmatched #elif"));
  return open_condition(popped);
}

// The block of an #if, or of an #elif after the block it closes (`popped`). Every condition is
// evaluated, even after a branch was taken.
Preprocessor::Result Preprocessor::open_condition(std::optional<Ifdef> popped) {
  // Evaluation also consumes the line, so it cannot be left out when the result is not needed. It
  // must precede push_ifdef(), as the new block must not affect its own condition.
  bool result = evaluate();
  // branch_taken travels along the chain. After a true #if, an #elif gets active false and
  // branch_taken true whatever its condition says, and a following #else is then inactive too.
  if (popped && popped->branch_taken) {
    push_ifdef(Ifdef{last_input_loc_, false, true});
  } else {
    push_ifdef(Ifdef{last_input_loc_, result, result});
  }
  // Queued after evaluate(), which consumes the line's own newline and empties the queue.
  push_output(Punctuation::Newline);
  return {};
}

Preprocessor::Result Preprocessor::ifdef_directive(std::string_view /*name*/) { return open_defined(true); }

Preprocessor::Result Preprocessor::ifndef_directive(std::string_view /*name*/) { return open_defined(false); }

// The block of an #ifdef (`wanted` true) or an #ifndef.
Preprocessor::Result Preprocessor::open_defined(bool wanted) {
  // The name is read without macro expansion; otherwise a defined name would be replaced before it
  // could be looked up.
  TESSMAP_ASSIGN_OR_RETURN(auto read, read_name_and_line_end());
  // For a defined name, #ifdef compares true with true and is taken, while #ifndef compares true
  // with false and is not.
  bool taken = is_defined(read.first) == wanted;
  push_ifdef(Ifdef{last_input_loc_, taken, taken});
  push_output(Punctuation::Newline);
  return {};
}

Preprocessor::Result Preprocessor::else_directive(std::string_view /*name*/) {
  std::optional<Ifdef> popped = pop_ifdef();
  if (!popped) return std::unexpected(DMError(last_input_loc_, "unmatched #else"));
  // Active when no earlier branch was taken. Marking the block as taken makes any later branch of
  // the same chain inactive.
  push_ifdef(Ifdef{last_input_loc_, !popped->branch_taken, true});
  push_output(Punctuation::Newline);
  return {};
}

Preprocessor::Result Preprocessor::endif_directive(std::string_view /*name*/) {
  if (!pop_ifdef()) return std::unexpected(DMError(last_input_loc_, "unmatched #endif"));
  push_output(Punctuation::Newline);
  return {};
}

// Yields the name and where it stands. The line end is consumed, so the caller has to queue one,
// and any other token after the name is an error.
std::expected<std::pair<std::string, Location>, DMError> Preprocessor::read_name_and_line_end() {
  std::optional<LocatedToken> t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  auto* ident = t->token.get_if<Token::Ident>();
  if (ident == nullptr) return std::unexpected(error_here(unexpected(t->token, "Token::Ident(define_name, _)")));
  std::pair<std::string, Location> result{std::move(ident->text), t->location};
  std::optional<LocatedToken> end = include_stack_.next();
  if (!end) return std::unexpected(error_here("unexpected EOF"));
  if (!end->token.is(Punctuation::Newline))
    return std::unexpected(error_here(unexpected(end->token, "Token::Punct(Punctuation::Newline)")));
  return result;
}

Preprocessor::Result Preprocessor::message_directive(std::string_view name) {
  std::optional<LocatedToken> t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  const auto* text = t->token.get_if<Token::String>();
  if (text == nullptr) return std::unexpected(error_here(unexpected(t->token, "Token::String(text)")));
  // A view into the token held by `t`, which outlives its use in the message.
  std::string_view shown = text->text;
  while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n')) shown.remove_suffix(1);
  report(DMError(last_input_loc_, fmt::format("#{} {}", name, shown))
             .with_severity(name == "warn" ? Severity::Warning : Severity::Error));
  return {};
}

Preprocessor::Result Preprocessor::pragma_directive(std::string_view /*name*/) {
  std::optional<LocatedToken> t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  const auto* ident = t->token.get_if<Token::Ident>();
  if (ident == nullptr) return std::unexpected(error_here(unexpected(t->token, "Token::Ident(text, _)")));
  if (ident->text == "multiple") multiple_locations_[t->location.file] = t->location;
  return {};
}

Preprocessor::Result Preprocessor::include_directive(std::string_view /*name*/) {
  std::optional<LocatedToken> t = include_stack_.next();
  if (!t) return std::unexpected(error_here("unexpected EOF"));
  const auto* str = t->token.get_if<Token::String>();
  if (str == nullptr) return std::unexpected(error_here(unexpected(t->token, "Token::String(path_str)")));
  std::string text = str->text;
  std::optional<LocatedToken> end = include_stack_.next();
  if (!end) return std::unexpected(error_here("unexpected EOF"));
  if (!end->token.is(Punctuation::Newline))
    return std::unexpected(error_here(unexpected(end->token, "Token::Punct(Punctuation::Newline)")));

  // Turns code\a.dm into code/a.dm. The length stays the same, which the annotation's width below
  // depends on.
  std::replace(text.begin(), text.end(), '\\', '/');
  std::filesystem::path rel(text);
  std::optional<std::filesystem::path> found;
  // The including file's directory is tried first, then the environment's, and the first hit wins.
  // Either may be absent.
  std::optional<std::filesystem::path> dirs[2];
  if (const IncludeFile* f = include_stack_.innermost_file()) dirs[0] = support::paths::parent(f->path);
  dirs[1] = env_dir_;
  for (const auto& dir : dirs) {
    if (!dir) continue;
    std::filesystem::path candidate = support::paths::join(*dir, rel);
    if (entry_exists(candidate)) {
      found = std::move(candidate);
      break;
    }
  }
  if (!found) {
    report(DMError(last_input_loc_, fmt::format("failed to find #include {}", support::debug::to_debug(text))));
    return {};
  }
  // An extension that is not valid UTF-8 is treated like a missing one, which keeps it out of the
  // message for unknown extensions.
  std::optional<std::string_view> ext = support::paths::extension(found->native());
  if (!ext || !support::utf8::is_valid(*ext)) {
    report(DMError(last_input_loc_, "filename has no extension"));
    return {};
  }
  // Maps, interface files and scripts are only collected by path. They are not opened here and do
  // not count toward the limits below.
  if (*ext == "dmm") {
    maps_.push_back(*found);
    return {};
  }
  if (*ext == "dmf") {
    interface_.push_back(*found);
    return {};
  }
  if (*ext == "dms") {
    scripts_.push_back(*found);
    return {};
  }
  if (*ext != "dm" && *ext != "dme") {
    report(DMError(last_input_loc_, fmt::format("unknown extension {}", support::debug::to_debug(*ext))));
    return {};
  }
  // Counts the files open at this moment, the environment file among them. This stops a file that
  // keeps including itself.
  if (include_stack_.file_count() >= MAX_INCLUDE_DEPTH) {
    report(DMError(last_input_loc_, fmt::format("#include {} would nest more than {} files",
                                                support::debug::to_debug(found->native()), MAX_INCLUDE_DEPTH)));
    return {};
  }
  // Counts inclusions over the whole run, finished ones too. Depth alone would not bound files
  // that include others repeatedly without nesting deeply.
  if (includes_ >= MAX_INCLUDES) {
    report(DMError(last_input_loc_, fmt::format("#include {} would exceed {} file inclusions",
                                                support::debug::to_debug(found->native()), MAX_INCLUDES)));
    return {};
  }
  // Recorded before the file is opened, so an #include that is then refused, as a duplicate for
  // instance, has its annotation too.
  if (annotations_ != nullptr) [[unlikely]] {
    // Over the path's text with its two quotes.
    annotations_->insert(t->location, annotation::columns_after(t->location, text.size() + 2),
                         annotation::Annotation::IncludePath{*found});
  }
  auto file = prepare_include_file(*found);
  if (!file) {
    report(std::move(file.error()));
    return {};
  }
  ++includes_;
  // Input is read only once the queue is empty, so this line end comes out ahead of the new file's
  // first token.
  push_output(Punctuation::Newline);
  include_stack_.push(std::move(*file));
  return {};
}

std::expected<IncludeFile, DMError> Preprocessor::prepare_include_file(const std::filesystem::path& path) {
  // Opened before it is registered, so a file that cannot be opened takes up no place in the file
  // list.
  auto input = support::io::InputFile::open(path);
  if (!input) {
    return std::unexpected(DMError(last_input_loc_, fmt::format("failed to open file: #include {}",
                                                                support::debug::to_debug(path.native())))
                               .with_cause(std::move(input.error())));
  }
  // Files below the environment's directory are registered relative to it, others under the path
  // they were found by. The id belongs to this registered name, and the duplicate check below
  // works by id.
  std::filesystem::path registered =
      env_dir_ ? relative_below(path, *env_dir_, env_dir_parts_) : relative_below(path, {}, 0);
  error::FileList& files = context_->file_list();
  // A file already registered needs no new place and passes even when the list is full.
  if (!files.find(registered) && files.size() >= error::FileList::MAX_FILES) {
    return std::unexpected(
        DMError(last_input_loc_, fmt::format("#include {} would exceed {} source files",
                                             support::debug::to_debug(path.native()), error::FileList::MAX_FILES)));
  }
  error::FileId id = files.register_file(registered);
  const auto prev = include_locations_.find(id);
  const bool again = prev != include_locations_.end();
  if (again && !multiple_locations_.contains(id)) {
    return std::unexpected(
        DMError(last_input_loc_, fmt::format("duplicate #include {}", support::debug::to_debug(path.native())))
            .with_severity(Severity::Warning)
            .with_errortype(error::DiagnosticId::DuplicateInclude)
            .with_note(prev->second, "previously included here"));
  }
  TESSMAP_ASSIGN_OR_RETURN(auto lexer, lexer::Lexer::from_read(*context_, id, std::move(*input)));
  // Measured here because the lexer is moved away at the end. A first inclusion adds its size to
  // source_bytes_ and so raises the budget; a repeated one is charged to reread_bytes_. With 1000
  // source bytes the budget is MAX_REREAD_BYTES plus 1000 times the per-byte allowance. A file
  // that would exceed it is refused and not charged.
  const std::size_t bytes = lexer.tracker().bytes().size();
  if (!again) {
    // Noted after the read succeeded, so a file that failed to read does not count as included
    // before. Later inclusions leave the entry alone.
    include_locations_.emplace(id, last_input_loc_);
    source_bytes_ += bytes;
  } else if (const std::size_t budget = MAX_REREAD_BYTES + MAX_REREAD_BYTES_PER_SOURCE_BYTE * source_bytes_;
             reread_bytes_ + bytes > budget) {
    return std::unexpected(DMError(last_input_loc_, fmt::format("#include {} would read more than {} bytes of files "
                                                                "included before",
                                                                support::debug::to_debug(path.native()), budget)));
  } else {
    reread_bytes_ += bytes;
  }
  // Keeps the path the file was opened by, not the registered one: the search for nested includes
  // starts from its directory.
  return IncludeFile{path, std::make_unique<lexer::Lexer>(std::move(lexer))};
}

void Preprocessor::report(DMError e) {
  if (!include_stack_.top_is_file()) {
    // Problems outside a file are limited in number, as one macro use can expand to a great many
    // tokens. Were the limit 3, the third problem would be registered together with the closing
    // notice, and the fourth dropped.
    if (expansion_reports_ >= MAX_EXPANSION_REPORTS) return;
    if (++expansion_reports_ == MAX_EXPANSION_REPORTS) {
      // Read before `e` is moved into the context, since the notice needs the same location.
      const Location at = e.location();
      context_->register_error(std::move(e));
      context_->register_error(DMError(at, fmt::format("this macro use has reported {} problems; the rest of its "
                                                       "expansion reports none",
                                                       MAX_EXPANSION_REPORTS)));
      return;
    }
  }
  context_->register_error(std::move(e));
}

// Goes directly to the context, past the limit on reports from an expansion, and does not count
// toward it.
void Preprocessor::report_budget(DMError e) { context_->register_error(std::move(e)); }

bool Preprocessor::evaluate() {
  // Saved first, because line_token() moves last_input_loc_ along the line; the evaluator and the
  // nesting error are given the place where the condition began.
  const Location condition_loc = last_input_loc_;
  // Gives the next token of the line, or nothing at the newline, which it consumes, or at the end
  // of input. It sets last_input_loc_ itself because it reads without note_input().
  auto line_token = [this]() -> std::optional<LocatedToken> {
    std::optional<LocatedToken> t = include_stack_.next();
    if (!t) return std::nullopt;
    last_input_loc_ = t->location;
    if (t->token.is(Punctuation::Newline)) return std::nullopt;
    return t;
  };
  // A "#" within a condition reaches directive() through real_next() and can open another
  // condition, so this function can re-enter itself. The limit bounds that recursion.
  if (open_conditions_ >= MAX_CONDITION_NESTING) {
    report(DMError(condition_loc, fmt::format("#if conditions nested more than {} deep; this one is dropped with the "
                                              "rest of its line and counts as false",
                                              MAX_CONDITION_NESTING)));
    // The line is still read to its end, so that its remaining tokens do not appear as ordinary
    // output.
    while (line_token()) {
    }
    return false;
  }
  ++open_conditions_;
  while (std::optional<LocatedToken> t = line_token()) {
    // Passing true keeps tokens from being dropped in a skipped branch. Names go through macro
    // expansion here, and an error in one token is reported without giving up the rest of the
    // line.
    if (Result r = real_next(std::move(t->token), true); !r) report(std::move(r.error()));
  }
  --open_conditions_;
  // The queue was empty when the directive began, so what it holds now was queued while this line
  // was read. It is taken before the test below, or a skipped condition's tokens would be left to
  // come out as program text.
  std::vector<LocatedToken> tokens = output_.take_all();
  // Inside a skipped block the evaluator is not asked, so a condition there cannot cause
  // evaluation errors. The block counts as false.
  if (inactive_ifdefs_ > 0) return false;
  ConditionInput input{std::move(tokens), defines_, condition_loc, *context_};
  auto result = evaluator_(std::move(input));
  // A condition that cannot be evaluated is reported and counts as false, so its block is still
  // opened and the matching #endif finds it.
  if (!result) {
    report(std::move(result.error()));
    return false;
  }
  return *result;
}

}  // namespace quillet::preprocessor

#pragma once

// The preprocessor: an environment file and everything it includes become one stream of located
// tokens, with directives handled, macros expanded, inactive branches dropped and doc comments held
// for the item they document.

#include <tsl/robin_map.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "interval_tree/tree.hpp"
#include "quillet/annotation/annotation.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/docs/docs.hpp"
#include "quillet/lexer/lexer.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::preprocessor {

/// A macro substitution stops expanding names once this many inputs (files and expansions) are
/// open: a macro that names itself would otherwise grow the input stack without bound.
inline constexpr std::size_t MAX_EXPANSION_DEPTH = 32;

/// The most tokens that one use of a macro in the source may produce through all its nested
/// expansions. The depth limit alone lets `#define A B B` / `#define B A A` expand 2^32 times;
/// real code stays far below this.
inline constexpr std::size_t MAX_EXPANSION_TOKENS = std::size_t{1} << 20;

/// All macro uses of one environment together may produce this many tokens per byte of source
/// of its distinct files, beyond a floor of one use's budget. Each use stays within its own budget, but a file of
/// short lines that each use a macro filling most of it would cost a million tokens a line, and
/// an #if line gathers every token its uses make; real code makes less than one a byte.
inline constexpr std::size_t MAX_EXPANSION_TOKENS_PER_SOURCE_BYTE = 16;

/// The most diagnostics one macro use in the source reports from within its expansion. A
/// substitution read back through the directives may repeat a faulty one once per copy: a 50-byte
/// file whose macro expands to broken `#define` lines reports a quarter of a million errors
/// within the use's token budget, all at the same place; real code reports a handful.
inline constexpr std::size_t MAX_EXPANSION_REPORTS = 256;

/// The most #if and #elif conditions being read at once. A directive in a condition is carried
/// out while the condition is read, so a line of `#if #if #if ...` would read each condition
/// inside the one before until the stack runs out; real conditions hold no directive.
inline constexpr std::size_t MAX_CONDITION_NESTING = 32;

/// A function-like macro with more parameters than this has them indexed by name to find the ones
/// its substitution names; below it a linear search is quicker than building the index.
inline constexpr std::size_t INDEXED_PARAMETERS = 16;

/// The most code files open at once. A file that says `#pragma multiple` and includes itself
/// would otherwise recurse until memory runs out.
inline constexpr std::size_t MAX_INCLUDE_DEPTH = 256;

/// Files that say `#pragma multiple` may be read again, but all such readings together may come
/// to at most this many bytes plus `MAX_REREAD_BYTES_PER_SOURCE_BYTE` times the bytes of the
/// environment's distinct files. A 7 KiB file that includes itself twice would otherwise be read
/// 65536 times (half a gigabyte of source, a minute of parsing); real code reads a few small
/// headers again.
inline constexpr std::size_t MAX_REREAD_BYTES = std::size_t{4} << 20;
inline constexpr std::size_t MAX_REREAD_BYTES_PER_SOURCE_BYTE = 16;

/// The most code-file inclusions in one environment. Bounds a `#pragma multiple` file that
/// includes itself more than once, whose inclusions would otherwise grow exponentially with the
/// nesting bound; real environments include a few thousand files.
inline constexpr std::size_t MAX_INCLUDES = 65536;

/// An immutable list of tokens shared by its holders: an object-like macro's substitution, read
/// in place by every expansion of it (which keeps it alive even when `#undef` drops the macro
/// while the expansion is still being read).
class SharedTokens {
 public:
  /// The empty list.
  SharedTokens() = default;
  /// A list holding these tokens.
  SharedTokens(std::vector<lexer::Token> tokens)  // NOLINT: implicit by design
      : tokens_(std::make_shared<const std::vector<lexer::Token>>(std::move(tokens))), view_(*tokens_) {}
  /// A list holding these tokens.
  SharedTokens(std::initializer_list<lexer::Token> tokens) : SharedTokens(std::vector<lexer::Token>(tokens)) {}
  SharedTokens(const SharedTokens&) = default;
  SharedTokens& operator=(const SharedTokens&) = default;
  // A moved-from list is the empty one, its view included.
  SharedTokens(SharedTokens&& other) noexcept
      : tokens_(std::move(other.tokens_)), view_(std::exchange(other.view_, {})) {}
  SharedTokens& operator=(SharedTokens&& other) noexcept {
    tokens_ = std::move(other.tokens_);
    view_ = std::exchange(other.view_, {});
    return *this;
  }
  ~SharedTokens() = default;

  /// The tokens.
  const std::vector<lexer::Token>& get() const;
  /// The tokens as a shared handle; null for the empty list.
  const std::shared_ptr<const std::vector<lexer::Token>>& share() const { return tokens_; }
  /// The tokens, read without going through the shared list.
  std::span<const lexer::Token> view() const { return view_; }

 private:
  std::shared_ptr<const std::vector<lexer::Token>> tokens_;
  // Where the tokens lie, kept beside the handle: a macro met in the source is expanded from its
  // table entry straight to its tokens, one memory access fewer than through the list's header.
  std::span<const lexer::Token> view_;
};

/// One macro definition: object-like or function-like.
struct Define {
  /// An object-like macro.
  struct Constant {
    SharedTokens subst;
    std::shared_ptr<docs::DocCollection> docs;
  };
  /// A function-like macro; `params` is never empty, and when `variadic` the last parameter takes
  /// all remaining arguments.
  struct Function {
    std::vector<std::string> params;
    std::vector<lexer::Token> subst;
    std::shared_ptr<docs::DocCollection> docs;
    bool variadic = false;
    /// For each substitution token, 1 + the index of the parameter it names (the first of equal
    /// names), or 0; see `index_parameters`. When its length is not the substitution's, each use
    /// works the slots out again.
    std::vector<std::uint32_t> param_slots;

    /// Fills `param_slots` from `params` and `subst`, once for all the uses of the macro.
    void index_parameters();
    /// `param_slots` worked out afresh.
    std::vector<std::uint32_t> parameter_slots() const;
  };

  std::variant<Constant, Function> value;

  /// The definition's doc comments.
  const docs::DocCollection& docs() const;
  /// The substitution's tokens.
  const std::vector<lexer::Token>& subst() const;
};

/// A definition with the location of its name in the `#define` line.
using LocatedDefine = std::pair<error::Location, Define>;

/// The macro table: each name maps to a stack of definitions, the last one in force. A name with
/// no definition left is not kept.
class DefineMap {
 public:
  /// Pushes a definition for a name; gives the location of the one in force before, if any.
  std::optional<error::Location> insert(std::string name, LocatedDefine define);
  /// Pops the definition in force, if any; the name goes when none is left.
  std::optional<LocatedDefine> remove(std::string_view name);
  /// The definition in force, or null; valid until the table next changes.
  const LocatedDefine* get(std::string_view name) const {
    // Inline: every identifier of the source comes here, and the filter answers most of them.
    return maybe_defined(name) ? find(name) : nullptr;
  }
  /// True when the name has a definition.
  bool contains(std::string_view name) const { return get(name) != nullptr; }
  /// The number of names defined.
  std::size_t size() const { return map_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  // Every identifier of the source is looked up, and most are no macro. A one-hash presence filter
  // of 2^16 bits, small enough to stay in the nearest cache, answers most of them without touching
  // the table; bits are never cleared, so it only ever errs towards a lookup.
  static std::size_t filter_bit(std::string_view name) {
    std::uint64_t h = name.size();
    if (!name.empty()) {
      h = h * 0x100000001B3ULL ^ static_cast<unsigned char>(name.front());
      h = h * 0x100000001B3ULL ^ static_cast<unsigned char>(name.back());
      h = h * 0x100000001B3ULL ^ static_cast<unsigned char>(name[name.size() / 2]);
      if (name.size() > 1) h = h * 0x100000001B3ULL ^ static_cast<unsigned char>(name[1]);
    }
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> 48);
  }
  const LocatedDefine* find(std::string_view name) const;
  bool maybe_defined(std::string_view name) const {
    std::size_t bit = filter_bit(name);
    return (filter_[bit / 64] >> (bit % 64)) & 1U;
  }

  // The definition in force lives in the table's own slot, so that a macro met in the source costs
  // one memory access fewer than a separate stack would; the ones it hides wait beneath it.
  struct Entry {
    LocatedDefine top;
    std::vector<LocatedDefine> hidden;
    // Member by member: the table swaps slots when it places a name.
    friend void swap(Entry& a, Entry& b) noexcept {
      std::swap(a.top.first, b.top.first);
      a.top.second.value.swap(b.top.second.value);
      a.hidden.swap(b.hidden);
    }
  };
  tsl::robin_map<std::string, Entry, Hash, Equal, std::allocator<std::pair<std::string, Entry>>, true> map_;
  std::array<std::uint64_t, 1024> filter_{};
};

/// One integer macro present before the first line of an environment.
struct BuiltinDefine {
  std::string_view name;
  std::int32_t value;
};

/// The predefined integer macros, in the order they are defined.
extern const std::span<const BuiltinDefine> BUILTIN_DEFINES;

/// The predefined macros: EXCEPTION and ASSERT, then BUILTIN_DEFINES, all at the built-ins location.
DefineMap default_defines();

/// What an `#if` or `#elif` condition is decided from.
struct ConditionInput {
  /// The rest of the directive line, macros expanded.
  std::vector<lexer::LocatedToken> tokens;
  /// The macros in force, for `defined()`.
  const DefineMap& defines;
  /// Where the condition begins.
  error::Location location;
  /// Where the evaluation's own diagnostics go.
  error::Context& context;
};

/// Decides a condition: its truth value, or the diagnostic that made it fail (which the
/// preprocessor registers, taking the condition as false). Deciding one takes the expression
/// parser and the constant folder, which sit above the preprocessor: whoever builds a
/// preprocessor hands it in (a load gives `quillet::evaluate_condition`).
using ConditionEvaluator = std::function<std::expected<bool, error::DMError>(ConditionInput)>;

/// One open conditional block.
struct Ifdef {
  error::Location location;
  bool active;
  bool branch_taken;
};

/// An open code file on the include stack.
struct IncludeFile {
  std::filesystem::path path;
  std::unique_ptr<lexer::Lexer> lexer;
};

/// A macro expansion in progress: the tokens still to be read, all located at the macro use.
/// They are the expansion's own `tokens`, or when `shared` is set an object-like macro's
/// substitution, copied out one by one.
struct IncludeExpansion {
  error::Location location;
  std::vector<lexer::Token> tokens;
  std::size_t next = 0;
  std::shared_ptr<const std::vector<lexer::Token>> shared;
  /// The tokens of `shared`, read in place while it keeps them alive.
  std::span<const lexer::Token> shared_view;
};

/// One entry of the include stack.
using Include = std::variant<IncludeFile, IncludeExpansion>;

/// The open inputs, innermost last.
class IncludeStack {
 public:
  /// The next raw token of the innermost input, dropping inputs that are exhausted.
  std::optional<lexer::LocatedToken> next();
  /// `next` into an existing token; false when nothing is left.
  bool next_into(lexer::LocatedToken& out) {
    // The innermost input is a file that goes on: the common case, kept small enough to inline.
    if (top_lexer_ != nullptr && top_lexer_->next_into(out)) return true;
    return next_into_rest(out);
  }
  /// The innermost input's position: an expansion's use, a file's last byte read, or the default
  /// location when nothing is open.
  error::Location location() const;
  /// The innermost open file, or null.
  const IncludeFile* innermost_file() const;
  /// The number of open files.
  std::size_t file_count() const;
  /// The number of open inputs, files and expansions.
  std::size_t size() const { return entries_.size(); }
  /// True when nothing is open or the innermost input is a file.
  bool top_is_file() const { return top_lexer_ != nullptr || entries_.empty(); }

  /// Has every open file's lexer, and every one pushed from now on, join the blanks at the start
  /// of a line.
  void join_line_head_blanks();

  void push(IncludeFile file);
  void push(IncludeExpansion expansion);
  /// Drops the expansions above the innermost file.
  void drop_expansions();
  /// An empty token list for a new expansion, with the storage of one read before when there is.
  std::vector<lexer::Token> take_spare();

 private:
  // Finished expansions hand their token storage back for the next ones, so that a warm
  // preprocessor allocates nothing per expansion; the pool and the lists it keeps stay small.
  static constexpr std::size_t MAX_SPARE_LISTS = 16;
  static constexpr std::size_t MAX_SPARE_CAPACITY = 1024;

  // `next_into` once the innermost input is an expansion, an ended file or nothing.
  bool next_into_rest(lexer::LocatedToken& out);
  void pop();
  std::vector<Include> entries_;
  std::vector<std::vector<lexer::Token>> spare_;
  // The innermost entry's lexer when that entry is a file: the common case of every read.
  lexer::Lexer* top_lexer_ = nullptr;
  bool join_blanks_ = false;
};

/// The preprocessor over one environment.
class Preprocessor final : public lexer::TokenSource, public error::HasLocation {
 public:
  /// A preprocessor reading the environment file through `lexer`, with a macro table to start from
  /// and the evaluator of its `#if` and `#elif` conditions (an empty one is a fatal stop).
  Preprocessor(error::Context& context, std::filesystem::path env_file, lexer::Lexer lexer, DefineMap defines,
               ConditionEvaluator evaluator);

  /// A preprocessor over the environment file's bytes (a leading byte-order mark is skipped),
  /// starting from the predefined macros. This is what the environment loader builds.
  Preprocessor(error::Context& context, std::filesystem::path env_file, error::FileId file, std::string bytes,
               ConditionEvaluator evaluator);

  /// Registers the environment file, reads it whole (timing the read) and builds the preprocessor
  /// over it; the reading error when it cannot be read.
  [[nodiscard]] static std::expected<Preprocessor, error::DMError> from_environment(
      error::Context& context, const std::filesystem::path& env_file, ConditionEvaluator evaluator);

  /// Records the macros used and defined and the files included into `tree` (which must outlive
  /// the preprocessor) from now on; null records nothing, as a load has it.
  void set_annotations(annotation::AnnotationTree* tree) { annotations_ = tree; }

  /// No macro is expanded once `*stopped` is set: a reader on another thread that has stopped
  /// reading wants no more of the output, and a macro use may cost a million tokens. The flag
  /// must outlive the preprocessor.
  void expand_until(const std::atomic<bool>* stopped) { stopped_ = stopped; }

  std::optional<lexer::LocatedToken> next() override;
  bool next_into(lexer::LocatedToken& out) override;
  void join_line_head_blanks() override { include_stack_.join_line_head_blanks(); }
  error::Location location() const override { return include_stack_.location(); }

  /// Whether a macro is defined; "__MAIN__" is defined exactly in the environment file itself.
  bool is_defined(std::string_view name) const;
  /// True when the innermost open file is the environment file.
  bool in_environment() const;

  /// The macros in force.
  const DefineMap& defines() const { return defines_; }
  /// `.dmm` files named by `#include`, in order.
  const std::vector<std::filesystem::path>& maps() const { return maps_; }
  /// `.dmf` files named by `#include`.
  const std::vector<std::filesystem::path>& interface() const { return interface_; }
  /// `.dms` files named by `#include`.
  const std::vector<std::filesystem::path>& scripts() const { return scripts_; }
  /// Every closed conditional branch with whether it was read. This and `define_history` have no
  /// reader in the tool: they are kept for a language service, which shows a reader where code
  /// was left out and what a macro meant at a place.
  const interval_tree::tree::IntervalTree<error::Location, bool>& ifdef_history() const { return ifdef_history_; }
  /// Every definition removed by `#undef`, over the range in which it was in force.
  const interval_tree::tree::IntervalTree<error::Location, std::pair<std::string, Define>>& define_history() const {
    return define_history_;
  }

 private:
  // What a step of the preprocessor gives: nothing, or the error that stopped it (which the
  // token loop registers, and goes on).
  using Result = std::expected<void, error::DMError>;

  [[nodiscard]] Result real_next(lexer::Token token, bool in_condition);
  bool next_into_loop(lexer::LocatedToken& out);
  void take_input(lexer::LocatedToken& out, const LocatedDefine* macro);
  bool end_of_input();
  void note_input(const lexer::LocatedToken& t);
  bool passes_unchanged(const lexer::Token& token, const LocatedDefine*& macro) const;
  // The directives, each with its handler, in one table (preprocessor.cpp).
  struct Directive;
  static std::span<const Directive> directives();
  static const Directive* find_directive(std::string_view name);
  static std::string_view directive_suggestion(std::string_view name);
  [[nodiscard]] Result directive(bool skipping);
  // The handlers, each given the directive's name.
  [[nodiscard]] Result if_directive(std::string_view name);
  [[nodiscard]] Result elif_directive(std::string_view name);
  [[nodiscard]] Result open_condition(std::optional<Ifdef> popped);
  [[nodiscard]] Result ifdef_directive(std::string_view name);
  [[nodiscard]] Result ifndef_directive(std::string_view name);
  [[nodiscard]] Result open_defined(bool wanted);
  [[nodiscard]] Result else_directive(std::string_view name);
  [[nodiscard]] Result endif_directive(std::string_view name);
  [[nodiscard]] Result include_directive(std::string_view name);
  [[nodiscard]] Result define_directive(std::string_view name);
  [[nodiscard]] Result undef_directive(std::string_view name);
  [[nodiscard]] Result message_directive(std::string_view name);
  [[nodiscard]] Result pragma_directive(std::string_view name);
  [[nodiscard]] Result expand_ident(lexer::Token::Ident ident);
  [[nodiscard]] Result expand_found(lexer::Token::Ident&& ident, const LocatedDefine& found);
  [[nodiscard]] Result expand_function(const std::string& name, const LocatedDefine& found);
  // A macro use read from a file (not from an expansion) is annotated, when there is a tree.
  void annotate_macro(std::string_view name, error::Location definition,
                      const std::shared_ptr<docs::DocCollection>& docs) {
    if (annotations_ != nullptr) [[unlikely]]
      record_macro_use(name, definition, docs);
  }
  // Out of line and cold, as what they build is never wanted by a load.
  [[gnu::noinline, gnu::cold]] void record_macro_use(std::string_view name, error::Location definition,
                                                     const std::shared_ptr<docs::DocCollection>& docs);
  [[gnu::noinline, gnu::cold]] void record_macro_definition(std::string_view name, error::Location location);
  // The steps of #define.
  [[nodiscard]] Result read_macro_parameters(std::vector<std::string>& params, bool& variadic);
  [[nodiscard]] Result read_substitution(std::vector<lexer::Token>& subst, docs::DocCollection& docs);
  void add_to_substitution(lexer::Token&& token, std::vector<lexer::Token>& subst, docs::DocCollection& docs);
  void put_in_force(std::string name, error::Location location, Define define);
  // The steps of a function-like expansion: the call's arguments, then the substitution.
  [[nodiscard]] std::expected<std::size_t, error::DMError> read_macro_arguments();
  bool evaluate();
  [[nodiscard]] std::expected<IncludeFile, error::DMError> prepare_include_file(const std::filesystem::path& path);
  [[nodiscard]] std::expected<std::pair<std::string, error::Location>, error::DMError> read_name_and_line_end();
  void push_expansion(std::string_view name, IncludeExpansion expansion, std::size_t cost);
  void push_ifdef(Ifdef ifdef);
  std::optional<Ifdef> pop_ifdef();
  void push_output(lexer::Token token) { output_.push_back(lexer::LocatedToken{last_input_loc_, std::move(token)}); }
  void flush_docs();
  error::DMError error_here(std::string description) const { return error(std::move(description)); }
  void report(error::DMError e);
  // A limit of the current macro use met, reported once for the use: past its share of reports too.
  void report_budget(error::DMError e);

  error::Context* context_;
  annotation::AnnotationTree* annotations_ = nullptr;
  std::filesystem::path env_file_;
  // The environment file's folder, where includes are looked for last and below which included
  // files are registered by their relative path, and the number of its path components: worked
  // out once rather than for each include.
  std::optional<std::filesystem::path> env_dir_;
  std::size_t env_dir_parts_ = 0;
  IncludeStack include_stack_;
  lexer::TokenQueue output_;
  std::vector<Ifdef> ifdef_stack_;
  std::size_t inactive_ifdefs_ = 0;
  interval_tree::tree::IntervalTree<error::Location, bool> ifdef_history_;
  DefineMap defines_;
  interval_tree::tree::IntervalTree<error::Location, std::pair<std::string, Define>> define_history_;
  std::vector<std::filesystem::path> maps_;
  std::vector<std::filesystem::path> interface_;
  std::vector<std::filesystem::path> scripts_;
  std::deque<std::pair<error::Location, docs::DocComment>> docs_in_;
  std::unordered_map<error::FileId, error::Location> include_locations_;
  std::unordered_map<error::FileId, error::Location> multiple_locations_;
  error::Location last_input_loc_;
  error::Location last_significant_loc_;
  ConditionEvaluator evaluator_;
  // Expansion budget of the current use of a macro in the source, and whether that use already
  // reported reaching the depth limit (reported once, not once per branch of its expansion).
  std::size_t expansion_tokens_ = 0;
  bool depth_reported_ = false;
  // Diagnostics that use has reported from within its expansion.
  std::size_t expansion_reports_ = 0;
  // The #if and #elif conditions being read, each inside the one before.
  std::size_t open_conditions_ = 0;
  // The environment's budgets: the bytes of its distinct files read so far, the bytes of files
  // read again, tokens all macro uses produced, and whether that ran out (no macro is expanded
  // after that).
  std::size_t source_bytes_ = 0;
  std::size_t reread_bytes_ = 0;
  std::size_t environment_expansion_tokens_ = 0;
  bool expansion_exhausted_ = false;
  // The argument lists of the function-like macro being expanded, kept with their storage from
  // one expansion to the next (collecting arguments never expands another macro), and the slot
  // they are read through.
  std::vector<std::vector<lexer::Token>> macro_args_;
  lexer::LocatedToken arg_slot_;
  std::size_t includes_ = 0;
  const std::atomic<bool>* stopped_ = nullptr;
};

}  // namespace quillet::preprocessor

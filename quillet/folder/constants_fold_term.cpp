// The constant folder's terms and the calls of built-in functions that have a constant value.

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

#include "quillet/base/context.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "quillet/folder/constants_fold_detail.hpp"
#include "support/paths.hpp"
#include "support/try.hpp"

namespace quillet::constants {

using detail::fail;

namespace {

// DM's trigonometry works in degrees; each step is rounded to float.
constexpr float DEGREES_TO_RADIANS = std::numbers::pi_v<float> / 180.0f;
constexpr float RADIANS_TO_DEGREES = 180.0f / std::numbers::pi_v<float>;

// The product is rounded to float before std::sin sees it, and no float equals pi, so sin(180)
// folds to a tiny nonzero number and not to 0.
float sin_degrees(float x) { return std::sin(x * DEGREES_TO_RADIANS); }
float cos_degrees(float x) { return std::cos(x * DEGREES_TO_RADIANS); }
// std::asin gives NaN outside -1..1. No range check stands before it, so arcsin(2) folds to a NaN
// number and not to an error; arccos behaves the same way.
float arcsin_degrees(float x) { return std::asin(x) * RADIANS_TO_DEGREES; }
float arccos_degrees(float x) { return std::acos(x) * RADIANS_TO_DEGREES; }

// The innermost expression of any depth of parentheses, as the conversion of an expression into a
// term sees it, without consuming anything.
const ast::Expression& strip_parentheses(const ast::Expression& e) {
  // Each turn peels one pair: ((x)) goes to (x), then to x. Follow-ups end the walk, because in
  // (x).y the parentheses belong to a larger expression.
  const ast::Expression* current = &e;
  for (;;) {
    const auto* base = current->get_if<ast::Expression::Base>();
    if (base == nullptr || !base->follow.empty()) return *current;
    const auto* inner = base->term->elem.get_if<ast::Term::Expr>();
    if (inner == nullptr) return *current;
    current = inner->expr.get();
  }
}

// The bare term of an expression without follow-ups, else null.
const ast::Term* bare_term(const ast::Expression& e) {
  // Parentheses are not looked through here: (FOO) yields its parenthesis term, not the
  // identifier. That is why defined((FOO)) is refused, while named_argument() strips the
  // parentheses first.
  const auto* base = e.get_if<ast::Expression::Base>();
  if (base == nullptr || !base->follow.empty()) return nullptr;
  return &base->term->elem;
}

// Whether the file system can give metadata for a path (following symbolic links). The empty text
// and a path holding a NUL byte (which the system call would cut short) name no file.
bool path_exists(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  // With an error_code the query reports failure without throwing, so a missing or unreachable
  // path simply counts as absent. A directory counts as existing.
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status);
}

std::string count_message(std::string_view function, std::size_t n) {
  return fmt::format("malformed {}() call, must have 1 argument and instead has {}", function, n);
}

}  // namespace

// The type hint goes on through parentheses and to other_term(). Calls, lists, prefabs and new
// expressions do not receive it, so the declared type of a var does not reach a null nested inside
// its list.
FoldResult ConstantFolder::term(const ast::Term& t, const ast::TreePath* type_hint) {
  // Parentheses and names are the terms through which folds nest; they go straight on.
  if (const auto* e = t.get_if<ast::Term::Expr>()) return expr(*e->expr, type_hint);
  // These two names are answered from the object tree in other_term(); looked up here, they would
  // be treated as ordinary vars of the current type.
  if (const auto* ident = t.get_if<ast::Term::Ident>();
      ident != nullptr && ident->name != "type" && ident->name != "parent_type") {
    return recursive_lookup(current_type, ident->name, false);
  }
  if (const auto* c = t.get_if<ast::Term::Call>()) return call(*c);
  if (t.get_if<ast::Term::List>() != nullptr || t.get_if<ast::Term::Prefab>() != nullptr ||
      t.get_if<ast::Term::NewImplicit>() != nullptr || t.get_if<ast::Term::NewPrefab>() != nullptr) {
    return composite_term(t);
  }
  return other_term(t, type_hint);
}

// The caller must pass one of the four kinds tested in term(). The last branch dereferences
// NewImplicit unchecked, so a kind added to that test needs its own branch here too.
FoldResult ConstantFolder::composite_term(const ast::Term& t) {
  using ast::Term;
  if (const auto* l = t.get_if<Term::List>()) {
    TESSMAP_ASSIGN_OR_RETURN(auto args, arguments(l->args));
    return Constant(Constant::List{std::move(args)});
  }
  if (const auto* p = t.get_if<Term::Prefab>()) {
    TESSMAP_ASSIGN_OR_RETURN(auto pop, prefab(*p->prefab));
    return Constant(Constant::Prefab{std::move(pop)});
  }
  Constant::New value;
  // Points at the argument list inside the term, so both forms of new share the folding below
  // without copying syntax.
  const std::optional<ast::Args>* args = nullptr;
  if (const auto* n = t.get_if<Term::NewPrefab>()) {
    // The type first, then the arguments.
    TESSMAP_ASSIGN_OR_RETURN(auto pop, prefab(*n->prefab));
    value.type_ = support::Box<Pop>(std::move(pop));
    args = &n->args;
  } else {
    args = &t.get_if<Term::NewImplicit>()->args;
  }
  // An absent argument list leaves value.args as constructed, while a present but empty one
  // assigns an empty set of elements.
  if (*args) {
    TESSMAP_ASSIGN_OR_RETURN(auto elements, arguments(**args));
    value.args = std::move(elements);
  }
  return Constant(std::move(value));
}

FoldResult ConstantFolder::other_term(const ast::Term& t, const ast::TreePath* type_hint) {
  using ast::Term;
  if (t.get_if<Term::Null>() != nullptr) {
    // The hint becomes the null's type, which later lets a field be read through it: a null
    // declared as /obj/item can find N on that type, an unhinted one cannot.
    if (type_hint != nullptr) return Constant(Constant::Null{*type_hint});
    return Constant::null();
  }
  // Numbers are held as float, so integers beyond 2^24 may change: 16777217 becomes 16777216.
  if (const auto* i = t.get_if<Term::Int>()) return Constant::number(static_cast<float>(i->value));
  if (const auto* f = t.get_if<Term::Float>()) return Constant::number(f->value);
  if (const auto* s = t.get_if<Term::String>()) return Constant::string(s->text);
  if (const auto* r = t.get_if<Term::Resource>()) return Constant::resource(r->path);
  if (const auto* ident = t.get_if<Term::Ident>()) {
    if (ident->name == "type") {
      if (tree == nullptr) return fail(location, "no type context");
      // At the root this is an empty path and no error, unlike parent_type below, which fails
      // there because the root has no parent.
      return Constant::prefab(detail::path_segments(*tree, current_type));
    }
    if (ident->name == "parent_type") {
      if (tree == nullptr) return fail(location, "no type context");
      objtree::TypeRef here = tree->type_ref(current_type);
      std::optional<objtree::TypeRef> parent = here.parent_type();
      if (!parent) return fail(location, fmt::format("no parent type for {}", here));
      return Constant::prefab(detail::split_type_path((*parent)->path));
    }
  }
  if (t.get_if<Term::TypeMacro>() != nullptr) {
    if (tree == nullptr) return fail(location, "No type context");
    return Constant::prefab(detail::path_segments(*tree, current_type));
  }
  if (t.get_if<Term::ImpliedTypeMacro>() != nullptr) {
    // Unlike null, which can stay untyped, this term has no meaning without a hint and must fail.
    if (type_hint == nullptr) return fail(location, "No type hint");
    return Constant::prefab(*type_hint);
  }
  if (t.get_if<Term::NewMiniExpr>() != nullptr) return fail(location, "non-constant new expression");
  // as(), __PROC__, interpolated strings, self and parent calls, input(), locate(), pick(),
  // call(), call_ext() and global names never have a constant value.
  return fail(location, "non-constant expression");
}

// Arguments are left unfolded until the name is known, since nameof(), defined() and fexists()
// read the syntax itself and the others want values.
FoldResult ConstantFolder::call(const ast::Term::Call& c) {
  const std::string_view name = c.name.view();
  const std::span<const ast::Expression> args = c.args;
  if (name == "sin") return trig_op(args, sin_degrees);
  if (name == "cos") return trig_op(args, cos_degrees);
  if (name == "arcsin") return trig_op(args, arcsin_degrees);
  if (name == "arccos") return trig_op(args, arccos_degrees);
  if (name == "rgb") {
    TESSMAP_ASSIGN_OR_RETURN(auto colour, rgb(args));
    return Constant::string(std::move(colour));
  }
  // The arguments are folded but the call is not carried out: the constant records the function
  // and its elements. No argument count is checked here.
  if (std::optional<ConstFn> fn = const_fn_from_name(name)) {
    TESSMAP_ASSIGN_OR_RETURN(auto elements, arguments(args));
    return Constant(Constant::Call{*fn, std::move(elements)});
  }
  if (name == "nameof") {
    if (args.size() != 1) return fail(location, count_message("nameof", args.size()));
    // The name is taken from the unfolded expression, so the thing named need not have a constant
    // value.
    std::optional<std::string_view> n = args[0].nameof();
    if (!n) return fail(location, "malformed nameof() call, expression appears to have no name");
    return Constant::string(std::string(*n));
  }
  // Without a macro table the name falls through to the non-constant error at the end. With one,
  // the identifier is not folded, so an unknown macro gives 0 and not a failed lookup.
  if (name == "defined" && defines != nullptr) {
    if (args.size() != 1) return fail(location, count_message("defined", args.size()));
    const ast::Term* arg = bare_term(args[0]);
    const auto* ident = arg != nullptr ? arg->get_if<ast::Term::Ident>() : nullptr;
    if (ident == nullptr) return fail(location, "malformed defined() call, argument given isn't an Ident.");
    return Constant::number(defines->is_defined(ident->name) ? 1.0f : 0.0f);
  }
  if (name == "fexists" && defines != nullptr && context != nullptr) {
    if (args.size() != 1) return fail(location, count_message("fexists", args.size()));
    const ast::Term* arg = bare_term(args[0]);
    const auto* text = arg != nullptr ? arg->get_if<ast::Term::String>() : nullptr;
    if (text == nullptr) return fail(location, "malformed fexists() call, argument given isn't a string.");
    // Relative to the directory of the file the condition is written in, not the environment's.
    std::filesystem::path file = context->file_path(location.file);
    std::optional<std::filesystem::path> dir = support::paths::parent(file);
    if (!dir) {
      std::string message = "fexists() file has no parent: ";
      support::debug::write_quoted(message, file.native());
      return fail(location, std::move(message));
    }
    // This must come before the join: the joined path would not be empty, so the empty-text check
    // in path_exists() would not catch it.
    if (text->text.empty()) return Constant::number(0.0f);
    return Constant::number(path_exists(support::paths::join(*dir, text->text)) ? 1.0f : 0.0f);
  }
  return fail(location, fmt::format("non-constant function call: {}", name));
}

// A positional argument is stored as the key with no value, a named one as key and value: (x = 1,
// 5) gives {"x", 1}, {5, none}. Source order is kept, which rgb() relies on to assign slots by
// position. The first failure ends the fold.
std::expected<Elements, error::DMError> ConstantFolder::arguments(std::span<const ast::Expression> args) {
  Elements elements;
  elements.reserve(args.size());
  for (const ast::Expression& arg : args) {
    const auto* assign = arg.get_if<ast::Expression::AssignOp>();
    if (assign != nullptr && assign->op == ast::AssignOp::Assign) {
      TESSMAP_ASSIGN_OR_RETURN(auto element, named_argument(*assign));
      elements.push_back(std::move(element));
      continue;
    }
    // Other assignment operators fail here as any assignment does.
    FoldResult value = expr(arg);
    if (!value) return std::unexpected(std::move(value.error()));
    elements.push_back(Element{std::move(*value), std::nullopt});
  }
  return elements;
}

std::expected<Element, error::DMError> ConstantFolder::named_argument(const ast::Expression::AssignOp& assign) {
  // `name = value`: a bare name is the key itself; any other key is folded.
  const ast::Expression& lhs = strip_parentheses(*assign.lhs);
  // A placeholder, since FoldResult needs a value; the three branches below all replace it.
  FoldResult key = Constant::null();
  const ast::Term* key_term = bare_term(lhs);
  if (key_term == nullptr) {
    key = expr(lhs);
  } else if (const auto* ident = key_term->get_if<ast::Term::Ident>()) {
    // The identifier is not looked up, so a var named x in scope does not affect the key "x". Even
    // type becomes plain text here.
    key = Constant::string(ident->name);
  } else {
    key = term(*key_term);
  }
  if (!key) return std::unexpected(std::move(key.error()));
  // The key is folded first, so when both sides fail the key's error is the one reported.
  FoldResult value = expr(*assign.rhs);
  if (!value) return std::unexpected(std::move(value.error()));
  return Element{std::move(*key), std::move(*value)};
}

FoldResult ConstantFolder::trig_op(std::span<const ast::Expression> args, float (*f)(float)) {
  if (args.size() != 1) {
    return fail(location, fmt::format("trig function requires exactly 1 argument, instead found {}", args.size()));
  }
  // Folding goes through expr() and not arguments(), so a named argument such as sin(x = 1) is
  // handled as an assignment and fails.
  FoldResult value = expr(args[0]);
  if (!value) return value;
  std::optional<float> x = value->to_float();
  if (!x) return fail(location, "trig function requires numeric argument");
  return Constant::number(f(*x));
}

}  // namespace quillet::constants

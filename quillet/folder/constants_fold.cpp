// The constant folder's expression walk, binary operators and follow-ups.

#include "quillet/folder/constants_fold.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "quillet/folder/constants_fold_detail.hpp"
#include "support/numeric.hpp"

namespace quillet::constants {

using detail::fail;
using error::Location;

namespace detail {

std::unexpected<error::DMError> fail(error::Location location, std::string description) {
  return std::unexpected(error::DMError(location, std::move(description)));
}

ast::TreePath split_type_path(std::string_view path) {
  ast::TreePath segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

}  // namespace detail

namespace {

// The bit operators work on 24 bits: DM numbers are floats, whose 24-bit mantissa holds every
// result exactly.
constexpr std::uint32_t BIT_MASK = 0xFFFFFF;

// Truncates toward zero into 32 unsigned bits: NaN and every negative value give 0, values from
// 2^32 up give the largest.
std::uint32_t to_u32(float x) { return support::saturating_cast<std::uint32_t>(x); }

Constant bits(std::uint32_t value) { return Constant::number(static_cast<float>(value & BIT_MASK)); }

Constant truth(bool value) { return Constant::number(value ? 1.0f : 0.0f); }

// Equality for `==` and `!=`: any two nulls are equal, whatever type path they carry (the value of
// a typed var without initialiser is null in DM); everything else is constant equality.
bool dm_equal(const Constant& a, const Constant& b) {
  if (a.is<Constant::Null>() && b.is<Constant::Null>()) return true;
  return a == b;
}

FoldResult binary_error(Location location, const Constant& lhs, const Constant& rhs, ast::BinaryOp op) {
  return fail(location, fmt::format("non-constant {}: {} {} {}", ast::debug_name(op), lhs, ast::spelling(op), rhs));
}

// Releases the depth a fold took when it ends, however it ends.
class DepthGuard {
 public:
  explicit DepthGuard(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::size_t& depth_;
};

// The type a path of segments names: the root for no segments, else the tree's entry for the
// joined path.
std::optional<objtree::NodeIndex> type_of_segments(const objtree::ObjectTree& tree, const ast::TreePath& segments) {
  if (segments.empty()) return objtree::NodeIndex::Root;
  auto it = tree.path_index.find(fmt::format("{}", ast::FormatTreePath{segments}));
  if (it == tree.path_index.end()) return std::nullopt;
  return it->second;
}

}  // namespace

FoldResult ConstantFolder::nested_too_deep() const { return fail(location, "constant expression nested too deeply"); }

// The fold recurses once per level of the expression, so the functions on that path are split
// into a small dispatcher and one out-of-line helper per form: each level then costs only the
// frame of the form it is.
FoldResult ConstantFolder::expr(const ast::Expression& expression, const ast::TreePath* type_hint) {
  if (depth >= MAX_FOLD_DEPTH) return nested_too_deep();
  DepthGuard guard(depth);
  if (const auto* base = expression.get_if<ast::Expression::Base>()) return fold_base(*base, type_hint);
  if (const auto* op = expression.get_if<ast::Expression::BinaryOp>()) return fold_binary(*op);
  if (const auto* ternary = expression.get_if<ast::Expression::TernaryOp>()) return fold_ternary(*ternary, type_hint);
  return assignment_error();
}

FoldResult ConstantFolder::assignment_error() const { return fail(location, "non-constant assignment"); }

FoldResult ConstantFolder::fold_base(const ast::Expression::Base& base, const ast::TreePath* type_hint) {
  if (base.follow.empty()) return term(base.term->elem, type_hint);
  return fold_followed(base);
}

FoldResult ConstantFolder::fold_followed(const ast::Expression::Base& base) {
  FoldResult value = term(base.term->elem, nullptr);
  for (const auto& f : base.follow) {
    if (!value) break;
    value = follow(std::move(*value), f.elem);
  }
  return value;
}

FoldResult ConstantFolder::fold_binary(const ast::Expression::BinaryOp& op) {
  FoldResult lhs = expr(*op.lhs);
  if (!lhs) return lhs;
  FoldResult rhs = expr(*op.rhs);
  if (!rhs) return rhs;
  return binary(location, std::move(*lhs), std::move(*rhs), op.op);
}

FoldResult ConstantFolder::fold_ternary(const ast::Expression::TernaryOp& ternary, const ast::TreePath* type_hint) {
  FoldResult cond = expr(*ternary.cond);
  if (!cond) return cond;
  return expr(cond->is_truthy() ? *ternary.if_ : *ternary.else_, type_hint);
}

FoldResult ConstantFolder::binary(Location location, Constant lhs, Constant rhs, ast::BinaryOp op) {
  using ast::BinaryOp;
  // The operators that take any two constants.
  switch (op) {
    case BinaryOp::Eq: return truth(dm_equal(lhs, rhs));
    case BinaryOp::NotEq: return truth(!dm_equal(lhs, rhs));
    case BinaryOp::And: return lhs.is_truthy() ? std::move(rhs) : std::move(lhs);
    case BinaryOp::Or: return lhs.is_truthy() ? std::move(lhs) : std::move(rhs);
    case BinaryOp::Add:
      if (lhs.is<Constant::String>() && rhs.is<Constant::String>()) {
        std::string text = std::move(lhs.get_if<Constant::String>()->text);
        text += rhs.get_if<Constant::String>()->text;
        return Constant::string(std::move(text));
      }
      break;
    default: break;
  }

  std::optional<float> a = lhs.to_float();
  std::optional<float> b = rhs.to_float();
  if (!a || !b) return binary_error(location, lhs, rhs, op);
  const float x = *a;
  const float y = *b;
  switch (op) {
    case BinaryOp::Add: return Constant::number(x + y);
    case BinaryOp::Sub: return Constant::number(x - y);
    case BinaryOp::Mul: return Constant::number(x * y);
    case BinaryOp::Div: return Constant::number(x / y);
    case BinaryOp::Pow: return Constant::number(std::pow(x, y));
    case BinaryOp::Mod: return Constant::number(std::fmod(x, y));
    case BinaryOp::FloatMod: {
      // Each step rounded to float; contraction into a fused multiply-add is off for the build.
      const float quotient = std::floor(x / y);
      const float product = quotient * y;
      return Constant::number(x - product);
    }
    case BinaryOp::Less: return truth(x < y);
    case BinaryOp::Greater: return truth(x > y);
    case BinaryOp::LessEq: return truth(x <= y);
    case BinaryOp::GreaterEq: return truth(x >= y);
    case BinaryOp::BitAnd: return bits(to_u32(x) & to_u32(y));
    case BinaryOp::BitXor: return bits(to_u32(x) ^ to_u32(y));
    case BinaryOp::BitOr: return bits(to_u32(x) | to_u32(y));
    case BinaryOp::LShift: return bits(to_u32(x) << (to_u32(y) % 32));
    case BinaryOp::RShift: return bits(to_u32(x) >> (to_u32(y) % 32));
    default:
      // <=>, ~=, ~!, in and to never fold.
      return binary_error(location, lhs, rhs, op);
  }
}

FoldResult ConstantFolder::follow(Constant value, const ast::Follow& follow_up) {
  if (const auto* unary = follow_up.get_if<ast::Follow::Unary>()) {
    switch (unary->op) {
      case ast::UnaryOp::Neg:
        if (auto x = value.to_float()) return Constant::number(-*x);
        break;
      case ast::UnaryOp::Not: return truth(!value.is_truthy());
      case ast::UnaryOp::BitNot:
        if (auto x = value.to_float()) return bits(~to_u32(*x));
        break;
      default: break;
    }
    return fail(location, fmt::format("non-constant unary operation: {}", ast::around(unary->op, value)));
  }

  if (const auto* field = follow_up.get_if<ast::Follow::Field>()) {
    // A field of a typed null reads a const var of the declared type; the access kind (safe or
    // not) makes no difference to a constant.
    const auto* null = value.get_if<Constant::Null>();
    if (null != nullptr && null->type_path) {
      std::optional<objtree::NodeIndex> type;
      if (tree != nullptr) type = type_of_segments(*tree, *null->type_path);
      if (!type) return fail(location, fmt::format("unknown typepath {}", ast::FormatTreePath{*null->type_path}));
      return recursive_lookup(*type, field->name.view(), true);
    }
  }

  const auto* static_field = follow_up.get_if<ast::Follow::StaticField>();
  const auto* proc_ref = follow_up.get_if<ast::Follow::ProcReference>();
  if (static_field != nullptr || proc_ref != nullptr) {
    const Pop* pop = value.as_prefab();
    if (pop != nullptr && !pop->vars.empty()) {
      return fail(location, fmt::format("non typepath {} used with ::", *pop));
    }
    if (pop == nullptr) return fail(location, fmt::format("non typepath {} used with ::", value));
    if (tree == nullptr) return fail(location, "no type tree available");
    std::optional<objtree::NodeIndex> type = type_of_segments(*tree, pop->path);
    if (!type) return fail(location, fmt::format("{} was not a valid type", ast::FormatTreePath{pop->path}));
    if (static_field != nullptr) return recursive_lookup(*type, static_field->name.view(), false);
    return proc_ref_lookup(*tree, location, *type, proc_ref->name.view());
  }

  return fail(location,
              fmt::format("non-constant expression follower: {} {}", value, support::debug::to_debug(follow_up)));
}

}  // namespace quillet::constants

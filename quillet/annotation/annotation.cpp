// Annotations: the tree that collects them and their debug form.

#include "quillet/annotation/annotation.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "support/debug_form.hpp"

namespace quillet::annotation {

namespace {

using A = Annotation;

// The kind names in tag order.
constexpr std::array<std::string_view, std::variant_size_v<Annotation::Variant>> KIND_NAMES{
    "TreeBlock",       "WholeTreePath",      "TypePath",           "Variable",      "ProcHeader",    "ProcBody",
    "LocalVarScope",   "UnscopedCall",       "UnscopedVar",        "ScopedCall",    "ScopedVar",     "ParentCall",
    "DotTerm",         "SequenceIndex",      "MacroDefinition",    "MacroUse",      "IncludePath",   "ResourceLiteral",
    "IncompleteField", "IncompleteTypePath", "IncompleteTreePath", "ProcArguments", "ArgumentIndex",
};

std::string short_location(error::Location l) { return fmt::format("{}:{}:{}", l.file, l.line, l.column); }

// The payload items of each kind, in field order.
void payload(support::debug::Writer::Tuple& t, const A::TreeBlock& a) { t.item(a.path); }
void payload(support::debug::Writer::Tuple& t, const A::WholeTreePath& a) { t.item(a.path).item(a.absolute); }
void payload(support::debug::Writer::Tuple& t, const A::TypePath& a) { t.item(a.path); }
void payload(support::debug::Writer::Tuple& t, const A::Variable& a) { t.item(a.path); }
void payload(support::debug::Writer::Tuple& t, const A::ProcHeader& a) { t.item(a.path).item(a.index); }
void payload(support::debug::Writer::Tuple& t, const A::ProcBody& a) { t.item(a.path).item(a.index); }
// The variable's type is a record nested in the tuple. A second writer builds it in a string of
// its own, which is then put in as one raw item ahead of the name.
void payload(support::debug::Writer::Tuple& t, const A::LocalVarScope& a) {
  // At least two hex digits, zero-padded, so bits of 5 print as 0x05. The string is named because
  // the record below refers to it.
  const std::string flags = fmt::format("0x{:02x}", a.var_type.flags.bits);
  std::string var_type;
  support::debug::Writer w(var_type);
  w.record("VarType")
      .field("flags", support::debug::Raw{flags})
      .field("type_path", a.var_type.type_path)
      .field("input_type", a.var_type.input_type)
      .finish();
  t.item(support::debug::Raw{var_type}).item(a.name);
}
void payload(support::debug::Writer::Tuple& t, const A::UnscopedCall& a) { t.item(a.name); }
void payload(support::debug::Writer::Tuple& t, const A::UnscopedVar& a) { t.item(a.name); }
void payload(support::debug::Writer::Tuple& t, const A::ScopedCall& a) { t.item(a.context).item(a.name); }
void payload(support::debug::Writer::Tuple& t, const A::ScopedVar& a) { t.item(a.context).item(a.name); }
// Kinds without a payload still need an overload, because the visit in debug_fmt must compile for
// every alternative of the variant.
void payload(support::debug::Writer::Tuple&, const A::ParentCall&) {}
void payload(support::debug::Writer::Tuple&, const A::DotTerm&) {}
void payload(support::debug::Writer::Tuple& t, const A::SequenceIndex& a) { t.item(a.index); }
void payload(support::debug::Writer::Tuple& t, const A::MacroDefinition& a) { t.item(a.name); }
void payload(support::debug::Writer::Tuple& t, const A::MacroUse& a) {
  // The location is already formatted, so it goes in raw; as a plain string it would be quoted
  // like the name.
  t.item(a.name).item(support::debug::Raw{short_location(a.definition)});
  // The docs pointer may be null. That prints as None, while docs that are present are wrapped as
  // Some(...) by a separate writer.
  if (a.docs) {
    std::string docs;
    support::debug::Writer w(docs);
    w.tuple("Some").item(*a.docs).finish();
    t.item(support::debug::Raw{docs});
  } else {
    t.item(support::debug::Raw{"None"});
  }
}
void payload(support::debug::Writer::Tuple& t, const A::IncludePath& a) { t.item(a.path); }
void payload(support::debug::Writer::Tuple& t, const A::ResourceLiteral& a) { t.item(a.text); }
void payload(support::debug::Writer::Tuple& t, const A::IncompleteField& a) { t.item(a.context); }
void payload(support::debug::Writer::Tuple& t, const A::IncompleteTypePath& a) { t.item(a.path).item(a.op); }
void payload(support::debug::Writer::Tuple& t, const A::IncompleteTreePath& a) { t.item(a.path); }
void payload(support::debug::Writer::Tuple& t, const A::ProcArguments& a) {
  t.item(a.context).item(a.name).item(a.count);
}
void payload(support::debug::Writer::Tuple& t, const A::ArgumentIndex& a) { t.item(a.index); }

}  // namespace

// The tag indexes the table directly, so the names must stay in the order of the variant's
// alternatives: MacroUse has tag 15 and reads the sixteenth name. The array's size follows the
// variant, but swapped names would still compile and mislabel both kinds.
std::string_view kind_name(const Annotation& annotation) { return KIND_NAMES[annotation.tag()]; }

void debug_fmt(support::debug::Writer& w, const Annotation& annotation) {
  support::debug::Writer::Tuple t = w.tuple(kind_name(annotation));
  // The held type picks the payload overload, which adds its items to the tuple opened under the
  // kind's name.
  std::visit([&](const auto& kind) { payload(t, kind); }, annotation.value);
  t.finish();
}

error::Location columns_after(error::Location start, std::size_t columns) {
  constexpr std::size_t MAX_COLUMN = std::numeric_limits<std::uint16_t>::max();
  // The step is capped before the addition, so a huge count cannot wrap around; the sum is then at
  // most 131070.
  const std::size_t column = start.column + std::min(columns, MAX_COLUMN);
  // The second cap keeps the narrowing from wrapping: column 65530 moved by 10 would be 65540 and
  // stays at 65535.
  start.column = static_cast<std::uint16_t>(std::min(column, MAX_COLUMN));
  return start;
}

bool AnnotationTree::has_room_at(error::Location start) const {
  // A lookup with find leaves the table unchanged, so asking about a location adds no entry for
  // it. A location not yet in the table has room.
  auto it = starts_.find(start);
  return it == starts_.end() || it->second < MAX_ANNOTATIONS_AT_ONE_START;
}

void AnnotationTree::insert(error::Location start, error::Location end, Annotation annotation) {
  // A location seen for the first time gets a counter starting at zero. The reference points into
  // the hash table, so nothing may be added to the table while it is in use.
  std::uint32_t& at_start = starts_[start];
  // This is the same limit has_room_at tests, so the two must change together. The 65th annotation
  // at one start is dropped here, before the tree or either counter is touched.
  if (at_start >= MAX_ANNOTATIONS_AT_ONE_START) return;
  ++at_start;
  // The tree's ranges include their end, so the exclusive end is moved back by one place. For an
  // empty range the stored end then lies before the start, which the tree accepts because it
  // orders keys by start and then end.
  tree_.insert(interval_tree::RangeInclusive<error::Location>{start, end.pred()}, std::move(annotation));
  // Counts annotations rather than tree nodes: two over an equal range share a node but add two
  // here.
  ++count_;
}

}  // namespace quillet::annotation

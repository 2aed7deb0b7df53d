/*
 * Tests the interval tree by building small trees through insert and reading their nodes from the
 * root. A recursive checker recomputes heights, balance, child order and subtree maxima and
 * compares them with what the nodes store; the tests then add expectations on shape, shared nodes
 * and the stored maximum. Keys are three-part locations, so ranges can tie on their start or run
 * backwards.
 */
#include "interval_tree/tree.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <vector>

namespace {

// A stand-in for a source location: ordered by file, then line, then column.
struct Loc {
  // The defaulted comparison goes through the members in declaration order, so reordering them
  // would change how every range sorts.
  int file, line, column;
  friend constexpr auto operator<=>(const Loc&, const Loc&) = default;
};

using Tree = interval_tree::tree::IntervalTree<Loc, std::string>;
using Range = interval_tree::RangeInclusive<Loc>;
using Node = Tree::Node;

// Checks every invariant of the subtree and returns the number of nodes.
int check(const Node* n) {
  if (n == nullptr) return 0;
  // Both subtrees are checked first, so the child heights and maxima used below have themselves
  // been compared with their own children.
  int count = 1 + check(n->left.get()) + check(n->right.get());
  auto h = [](const auto& c) { return c ? c->height : 0u; };
  EXPECT_EQ(n->height, 1 + std::max(h(n->left), h(n->right)));
  // The heights are unsigned, so they become int before the subtraction; 1u - 2u would wrap to a
  // huge value.
  EXPECT_LE(std::abs(int(h(n->left)) - int(h(n->right))), 1);
  Loc max = n->key.end;
  if (n->left) {
    EXPECT_LT(n->left->key, n->key);
    if (max < n->left->max) max = n->left->max;
  }
  if (n->right) {
    EXPECT_GT(n->right->key, n->key);
    if (max < n->right->max) max = n->right->max;
  }
  EXPECT_EQ(n->max, max);
  EXPECT_FALSE(n->values.empty());
  return count;
}

TEST(IntervalTree, EqualRangesShareOneNode) {
  Tree t;
  Range r{{1, 5, 1}, {1, 5, 9}};
  t.insert(r, "a");
  t.insert(r, "b");
  ASSERT_NE(t.root(), nullptr);
  EXPECT_EQ(t.root()->values, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(check(t.root()), 1);
}

TEST(IntervalTree, RangesWithOneStartAreOrderedByEnd) {
  Tree t;
  t.insert(Range{{1, 5, 1}, {1, 6, 1}}, "longer");
  // The starts tie, so the end decides: 1:5:9 comes before 1:6:1 and the range goes to the left.
  t.insert(Range{{1, 5, 1}, {1, 5, 9}}, "shorter");
  EXPECT_EQ(check(t.root()), 2);
  const Node* root = t.root();
  ASSERT_NE(root->left, nullptr);
  EXPECT_EQ(root->left->values.front(), "shorter");
  EXPECT_EQ(root->max, (Loc{1, 6, 1}));
}

TEST(IntervalTree, IncreasingStartsStayBalanced) {
  Tree t;
  // Each key goes to the far right and forces left rotations: 2 is the root after the third
  // insertion, and the sixth lifts 4 to the top. Seven nodes then fill three levels.
  for (int i = 1; i <= 7; ++i) t.insert(Range{{1, i, 1}, {1, i, 2}}, std::to_string(i));
  EXPECT_EQ(check(t.root()), 7);
  EXPECT_EQ(t.root()->height, 3u);
  EXPECT_EQ(t.root()->values.front(), "4");
}

TEST(IntervalTree, MaxCoversTheGreatestEndAnywhere) {
  Tree t;
  // The widest range has the smallest start, so it ends up in the leftmost leaf.
  t.insert(Range{{1, 10, 1}, {1, 10, 2}}, "a");
  t.insert(Range{{1, 20, 1}, {1, 20, 2}}, "b");
  t.insert(Range{{1, 30, 1}, {1, 30, 2}}, "c");
  // Its start is below that of "a", so it lands two levels under the root "b", and its end must
  // rise through "a" to reach the root's max.
  t.insert(Range{{1, 1, 1}, {9, 1, 1}}, "wide");
  EXPECT_EQ(check(t.root()), 4);
  EXPECT_EQ(t.root()->max, (Loc{9, 1, 1}));
}

TEST(IntervalTree, ManyInsertionsKeepEveryInvariant) {
  Tree t;
  // A fixed pseudo-random order, with repeats and reversed ranges.
  unsigned x = 12345;
  for (int i = 0; i < 2000; ++i) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every run.
    x = x * 1103515245u + 12345u;
    int a = int((x >> 8) % 300), b = int((x >> 20) % 300);
    t.insert(Range{{1, a, 1}, {1, b, 1}}, "v");
  }
  check(t.root());
  // An AVL tree of height 16 needs at least 2583 nodes, so 2000 insertions stay within this bound
  // even if no range repeats.
  EXPECT_LE(t.root()->height, 16u);
}

TEST(IntervalTree, AStartAfterItsEndIsStoredByItsStart) {
  Tree t;
  t.insert(Range{{1, 5, 1}, {1, 6, 1}}, "normal");
  t.insert(Range{{1, 9, 1}, {1, 2, 1}}, "reversed");
  EXPECT_EQ(check(t.root()), 2);
  ASSERT_NE(t.root()->right, nullptr);
  EXPECT_EQ(t.root()->right->values.front(), "reversed");
  // The reversed range ends at 1:2:1, below the root's own end, so it leaves the maximum
  // unchanged.
  EXPECT_EQ(t.root()->max, (Loc{1, 6, 1}));
}

}  // namespace

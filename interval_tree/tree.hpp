#pragma once

#include <memory>
#include <utility>

#include "interval_tree/node.hpp"

namespace interval_tree::tree {

/// A balanced interval tree from inclusive key ranges to values; insertion only. Values inserted
/// under an equal range share one node, in insertion order.
template <class K, class V>
class IntervalTree {
 public:
  using Node = node::Node<K, V>;

  /// Adds one value under an inclusive range.
  void insert(RangeInclusive<K> range, V value) {
    root_ = Node::insert(std::move(root_), std::move(range), std::move(value));
  }

  /// The root node, or null for an empty tree.
  const Node* root() const { return root_.get(); }

 private:
  std::unique_ptr<Node> root_;
};

}  // namespace interval_tree::tree

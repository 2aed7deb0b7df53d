#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fatal.hpp"

namespace interval_tree {

/// An inclusive range of keys; ordered by start, then end. The start may lie after the end.
template <class K>
struct RangeInclusive {
  K start;
  K end;
  friend constexpr auto operator<=>(const RangeInclusive&, const RangeInclusive&) = default;
};

namespace node {

/// Stops the program on an internal inconsistency of the tree, which correct insertion never
/// produces: the program's fatal stop, naming where it was raised.
[[noreturn]] inline void broken(std::string_view message,
                                std::source_location where = std::source_location::current()) {
  support::fatal(message, where);
}

/// One node of the AVL interval tree: a range, every value inserted under it, and the greatest
/// range end of its subtree.
template <class K, class V>
struct Node {
  RangeInclusive<K> key;
  std::vector<V> values;
  K max;
  std::uint32_t height = 1;
  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;

  Node(RangeInclusive<K> range, V value) : key(std::move(range)), max(key.end) { values.push_back(std::move(value)); }

  static std::uint32_t height_of(const std::unique_ptr<Node>& n) { return n ? n->height : 0; }

  /// Height and max from the children and the node's own end.
  void recompute() {
    height = 1 + std::max(height_of(left), height_of(right));
    max = key.end;
    if (left && max < left->max) max = left->max;
    if (right && max < right->max) max = right->max;
  }

  /// Inserts into the subtree and returns its new root after rebalancing.
  static std::unique_ptr<Node> insert(std::unique_ptr<Node> node, RangeInclusive<K> range, V value) {
    if (!node) return std::make_unique<Node>(std::move(range), std::move(value));
    if (range == node->key) {
      node->values.push_back(std::move(value));
      return node;
    }
    if (range < node->key) {
      node->left = insert(std::move(node->left), std::move(range), std::move(value));
    } else {
      node->right = insert(std::move(node->right), std::move(range), std::move(value));
    }
    node->recompute();
    std::int64_t balance = std::int64_t{height_of(node->left)} - std::int64_t{height_of(node->right)};
    switch (balance) {
      case -2: {
        if (!node->right) broken("Interval broken");
        if (height_of(node->right->left) > height_of(node->right->right)) {
          node->right = rotate_right(std::move(node->right));
          node->recompute();
        }
        return rotate_left(std::move(node));
      }
      case 2: {
        if (!node->left) broken("Interval broken");
        if (height_of(node->left->left) < height_of(node->left->right)) {
          node->left = rotate_left(std::move(node->left));
          node->recompute();
        }
        return rotate_right(std::move(node));
      }
      case -1:
      case 0:
      case 1: return node;
      default: broken("internal error: entered unreachable code");
    }
  }

  static std::unique_ptr<Node> rotate_left(std::unique_ptr<Node> node) {
    if (!node->right) broken("Avl broken");
    std::unique_ptr<Node> r = std::move(node->right);
    node->right = std::move(r->left);
    node->recompute();
    r->left = std::move(node);
    r->recompute();
    return r;
  }

  static std::unique_ptr<Node> rotate_right(std::unique_ptr<Node> node) {
    if (!node->left) broken("Avl broken");
    std::unique_ptr<Node> l = std::move(node->left);
    node->left = std::move(l->right);
    node->recompute();
    l->right = std::move(node);
    l->recompute();
    return l;
  }
};

}  // namespace node
}  // namespace interval_tree

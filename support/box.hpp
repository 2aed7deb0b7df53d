#pragma once

// An owning, never-null pointer with value semantics: copying a Box copies what it holds. Recursive
// value types (syntax trees, constants) hold their children through it so that they have a fixed
// size, each child has exactly one owner, and a copy of the whole shares nothing with the original.

#include <memory>
#include <utility>

#include "support/debug_form.hpp"

namespace support {

/// A heap-held T with one owner; copies are deep. A moved-from Box is empty and may only be
/// assigned to or destroyed.
template <class T>
class Box {
 public:
  /// Holds `value`.
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  /// A deep copy.
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  /// Takes over the value; `other` is left empty.
  Box(Box&&) noexcept = default;
  /// Replaces the value with a deep copy.
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  /// Takes over the value; `other` is left empty.
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  /// The value held.
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  /// The address of the value held.
  T* get() { return ptr_.get(); }
  const T* get() const { return ptr_.get(); }

  /// Compares what the boxes hold.
  friend bool operator==(const Box& a, const Box& b) { return *a == *b; }

 private:
  std::unique_ptr<T> ptr_;
};

/// The indirection is invisible in the debug form: a Box prints as what it holds.
template <class T>
void debug_fmt(debug::Writer& w, const Box<T>& b) {
  w.value(*b);
}

}  // namespace support

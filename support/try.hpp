#pragma once

// Propagating the error of a `std::expected` to the caller, in place of writing out
// `if (!x) return std::unexpected(std::move(x).error());` at every call. The caller's error type
// must be constructible from the callee's.

#include <expected>
#include <utility>

#define TESSMAP_CONCAT_INNER(a, b) a##b
#define TESSMAP_CONCAT(a, b) TESSMAP_CONCAT_INNER(a, b)

/// Evaluates `expr`, a `std::expected`; when it holds an error, returns that error from the
/// calling function.
#define TESSMAP_RETURN_IF_ERROR(expr)                                                                                \
  do {                                                                                                               \
    if (auto tessmap_result_ = (expr); !tessmap_result_) return std::unexpected(std::move(tessmap_result_).error()); \
  } while (false)

/// Evaluates `expr`, a `std::expected`; when it holds an error, returns that error from the
/// calling function, else initialises `decl` with its value: `TESSMAP_ASSIGN_OR_RETURN(auto map,
/// read_map(path));`.
#define TESSMAP_ASSIGN_OR_RETURN(decl, expr) \
  TESSMAP_ASSIGN_OR_RETURN_IMPL(TESSMAP_CONCAT(tessmap_result_, __LINE__), decl, expr)

#define TESSMAP_ASSIGN_OR_RETURN_IMPL(result, decl, expr)         \
  auto result = (expr);                                           \
  if (!result) return std::unexpected(std::move(result).error()); \
  decl = std::move(*result)

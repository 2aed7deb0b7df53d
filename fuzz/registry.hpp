#pragma once

// The fuzz targets, one file each in fuzz/targets/ (named after the target, '-' written '_'), and
// the table that the command picks one from by name.

#include <span>
#include <string_view>

#include "fuzz/engine.hpp"

namespace fuzz {

namespace targets {

/// evaluate_str over the bytes as a map value (targets/eval.cpp).
extern const Target EVAL;
/// evaluate_str on several threads at once, results compared (targets/eval_threads.cpp).
extern const Target EVAL_THREADS;
/// The bytes as an environment file, loaded whole beside fixed files (targets/load.cpp).
extern const Target LOAD;
/// The load target's environment parsed into an annotation tree (targets/annotate.cpp).
extern const Target ANNOTATE;
/// The load target's environment parsed with proc bodies read (targets/bodies.cpp).
extern const Target BODIES;
/// The load on a pool of one and on a pool of four, compared (targets/load_stages.cpp).
extern const Target LOAD_STAGES;
/// The bytes as a configuration file's text (targets/config.cpp).
extern const Target CONFIG;
/// The lexer alone over the bytes (targets/lex.cpp).
extern const Target LEX;
/// One expression parsed from the bytes (targets/expr.cpp).
extern const Target EXPR;
/// The bytes as a .dmm map file (targets/dmm.cpp).
extern const Target DMM;
/// The bytes as the tool's arguments (targets/cli.cpp).
extern const Target CLI;
/// The bytes as a render-many request (targets/request.cpp).
extern const Target REQUEST;
/// The bytes as icon metadata (targets/dmi.cpp).
extern const Target DMI;
/// The bytes as an icon file through the icon cache's loader (targets/png.cpp).
extern const Target PNG;
/// The bytes through the PNG writer's deflater and back through zlib (targets/deflate.cpp).
extern const Target DEFLATE;

}  // namespace targets

/// Every target, in the order the usage lists them.
std::span<const Target* const> registered_targets();

/// The target called `name`, or null when there is none.
const Target* find_target(std::string_view name);

}  // namespace fuzz

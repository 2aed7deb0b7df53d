# Writes the header with the version, the commit and the date of this build (cmake -P, run at
# every build).
#   -DSOURCE_DIR=<repository>  -DOUTPUT=<header path>  -DVERSION=<project version>
# The version is the project's (`project(tessmap VERSION ...)` in the root CMakeLists.txt), so that
# it is written in one place.
# The commit is `git rev-parse HEAD` in SOURCE_DIR, or 40 zeros when git or the repository is not
# there (a source tarball). The date is today's in UTC, or SOURCE_DATE_EPOCH's when that is set, so
# that a reproducible build gives the same bytes (string(TIMESTAMP) reads that variable itself).

if(NOT DEFINED VERSION OR VERSION STREQUAL "")
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -DOUTPUT=<header> -DVERSION=<version> -P build_info.cmake")
endif()

set(zeros "0000000000000000000000000000000000000000")
set(commit "${zeros}")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE git_status
    OUTPUT_VARIABLE git_head
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  string(LENGTH "${git_head}" git_head_length)
  # Anything but a 40-digit SHA-1 name (an error text, a SHA-256 repository) keeps the zeros: the
  # version text promises exactly 40 hexadecimal digits.
  if(git_status EQUAL 0 AND git_head_length EQUAL 40 AND git_head MATCHES "^[0-9a-f]+$")
    set(commit "${git_head}")
  endif()
endif()

string(TIMESTAMP date "%Y-%m-%d" UTC)

set(text "#pragma once

// Written at build time by tessmap-cli/build_info.cmake; not to be edited.

#include <string_view>

namespace tessmap::build_info {

/// The version of the program, MAJOR.MINOR.PATCH.
inline constexpr std::string_view VERSION = \"${VERSION}\";
/// The commit the program was built from: 40 hexadecimal digits, zeros when unknown.
inline constexpr std::string_view COMMIT = \"${commit}\";
/// The day of the build, YYYY-MM-DD (UTC).
inline constexpr std::string_view DATE = \"${date}\";

}  // namespace tessmap::build_info
")

file(WRITE "${OUTPUT}.tmp" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${OUTPUT}.tmp")

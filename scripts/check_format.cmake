# Every C++ source of the components, the benchmarks, the fuzzer and the demo is laid out by the
# repository's .clang-format: whoever formats the file they change gets no diff of lines they
# never touched. ctest runs it (the test `format`) when clang-format is installed.
#
#   cmake -DSOURCE_DIR=<repository> -DCLANG_FORMAT=<clang-format> -P scripts/check_format.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -DCLANG_FORMAT=<clang-format> -P scripts/check_format.cmake")
endif()

set(folders support testing interval_tree quillet tessmap tessmap-cli bench fuzz demo)
set(files "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.hpp")
  list(APPEND files ${found})
endforeach()
list(SORT files)

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE status
                ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "files differ from .clang-format (run clang-format -i on them):\n${report}")
endif()

# The include graph goes one way, between components and between the modules inside each.
#
# Components stand one above another: support, interval_tree, quillet, tessmap, tessmap-cli. A
# file includes headers of its own component and of the components below it, never above; the
# test support (testing/) stands beside them for the tests only, and the benchmarks, the fuzzer
# and the demo stand above everything.
#
# Inside a component every file belongs to one module, and the modules stand in levels, lowest
# first: a module includes modules of lower levels only, so modules of one level (the render pass
# families, say) never include each other. A file's module comes from its path: for quillet/ its
# folder, elsewhere the lists below (a module is its own name unless listed). Tests, test helpers
# and the tools above a component's library may include anything of it.
#
# The check fails on an include that reaches up or sideways, on a cycle, and on a file that no
# module claims, naming the include that does it.
#
#   cmake -DSOURCE_DIR=<repository> -P scripts/check_include_graph.cmake
#
# ctest runs it (the test `include_graph`). A new file of quillet/ goes in its module's folder; a
# new file elsewhere is its own module or joins one below; a new module goes in the level its
# dependencies put it in.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -P scripts/check_include_graph.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# Lowest first. Product components never include what comes after "testing".
set(COMPONENTS support interval_tree quillet tessmap tessmap-cli testing bench fuzz demo)
set(PRODUCT support interval_tree quillet tessmap tessmap-cli)

# --- Modules by level, lowest first (one quoted string a level). -------------------------------

set(support_LEVELS
  "numeric try io_error utf8 parallel memory_budget"
  "streams paths debug_form input_file atomic_file command_thread"  # streams: the fatal stop, stdout and stderr
  "box")
set(support_streams_FILES fatal output)

set(interval_tree_LEVELS "tree")
set(interval_tree_tree_FILES node tree)

# The front end: one module a folder, in the order of the README's module table.
set(quillet_LEVELS
  "config" "docs" "base" "config_load" "dmi" "lexer" "ast" "annotation" "preprocessor" "indents" "constants"
  "objtree" "parser" "builtins" "folder" "completion" "environment" "dump")

set(tessmap_LEVELS
  "deflate image error messages"
  "dmi png"
  "dmm icon_cache sprite resize"
  "atom blend"
  "render_pass"
  "smoothing common"
  # The pass families: none includes another, nor the renderer.
  "filters random overlays pretty fancy_layers smoothing_2016 smoothing_2020 cables transit_tubes"
  "registry minimap")
set(tessmap_png_FILES png png_read png_write)

set(tessmap-cli_LEVELS
  "subcommand path_turns render_many_request thread_pool map_load"
  "options"
  "context minimap_files"
  "render_to_file"
  # The subcommands: none includes another; the table names them all.
  "subcommands"
  "commands"
  "entry")
# The build's commit and date, a header written at build time that only the options read.
set(tessmap-cli_options_FILES options build_info)
set(tessmap-cli_subcommands_FILES diff_maps list_passes map_info minimap_command render_many)

# --- Membership -------------------------------------------------------------------------------

# The component of a path relative to the repository, or "".
function(component_of path out)
  set(found "")
  foreach(c IN LISTS COMPONENTS)
    if(path MATCHES "^${c}/")
      set(found ${c})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The module of a path inside its component: "tests" for tests and test helpers, "" for a file
# that no module claims.
function(module_of component path out)
  set(module "")
  string(REGEX REPLACE "^${component}/" "" rest "${path}")
  get_filename_component(name "${rest}" NAME_WE)
  get_filename_component(dir "${rest}" DIRECTORY)
  if(name MATCHES "_test$" OR name MATCHES "test_helpers$" OR name STREQUAL "main")
    set(module tests)
  elseif(component STREQUAL "quillet")
    # The folder is the module.
    string(REGEX REPLACE "/.*$" "" top "${dir}")
    if(top IN_LIST all_modules_quillet)
      set(module ${top})
    endif()
  else()
    # render_passes/ is a folder of modules of tessmap/ like any other file.
    foreach(m IN LISTS all_modules_${component})
      set(files ${m})
      if(DEFINED ${component}_${m}_FILES)
        set(files ${${component}_${m}_FILES})
      endif()
      if(name IN_LIST files)
        set(module ${m})
      endif()
    endforeach()
  endif()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

# Every module of each component, with its level.
foreach(c IN LISTS PRODUCT)
  set(all_modules_${c} "")
  set(level 0)
  foreach(row IN LISTS ${c}_LEVELS)
    separate_arguments(mods UNIX_COMMAND "${row}")
    foreach(m IN LISTS mods)
      list(APPEND all_modules_${c} ${m})
      set(level_${c}_${m} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()
  # Tests include what they test; nothing includes them.
  set(level_${c}_tests ${level})
endforeach()

# --- The walk ---------------------------------------------------------------------------------

set(failures "")
set(edges "")
foreach(c IN LISTS COMPONENTS)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${c}/*.hpp" "${SOURCE_DIR}/${c}/*.cpp"
       "${SOURCE_DIR}/${c}/*.def")
  list(SORT files)
  list(FIND COMPONENTS ${c} c_at)
  foreach(file IN LISTS files)
    set(from "")
    if(c IN_LIST PRODUCT)
      module_of(${c} "${file}" from)
      if(from STREQUAL "")
        list(APPEND failures "${file} belongs to no module: add it to one in scripts/check_include_graph.cmake")
        continue()
      endif()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      component_of("${header}" to_c)
      if(to_c STREQUAL "")
        continue()  # a header of the same folder's own kind (the build's generated header)
      endif()
      list(FIND COMPONENTS ${to_c} to_at)
      if(c IN_LIST PRODUCT AND NOT to_c IN_LIST PRODUCT AND NOT from STREQUAL "tests")
        list(APPEND failures "${file} includes ${header}: the product never includes ${to_c}/")
        continue()
      endif()
      if(to_at GREATER c_at AND NOT (from STREQUAL "tests" AND to_c STREQUAL "testing"))
        list(APPEND failures "${file} includes ${header}, of ${to_c}/, which stands above ${c}/")
        continue()
      endif()
      if(NOT to_c STREQUAL c OR from STREQUAL "")
        continue()
      endif()
      module_of(${c} "${header}" to)
      if(to STREQUAL "")
        list(APPEND failures "${file} includes ${header}, which belongs to no module")
      elseif(to STREQUAL "tests" AND NOT from STREQUAL "tests")
        list(APPEND failures "${file} includes ${header}, a test helper")
      elseif(NOT to STREQUAL from AND NOT from STREQUAL "tests")
        if(NOT level_${c}_${to} LESS level_${c}_${from})
          list(APPEND failures "${c}/: ${from} includes ${to}, which is not below it: ${file} includes ${header}")
        endif()
        list(APPEND edges "${c}:${from}:${to}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "include graph:\n${text}")
endif()

# The graph itself, lowest first, for the README's layout section.
list(REMOVE_DUPLICATES edges)
foreach(c IN LISTS PRODUCT)
  foreach(m IN LISTS all_modules_${c})
    set(deps "")
    foreach(e IN LISTS edges)
      if(e MATCHES "^${c}:${m}:(.*)$")
        list(APPEND deps ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(JOIN ", " text ${deps})
    message(STATUS "${c}/${m} -> ${text}")
  endforeach()
endforeach()

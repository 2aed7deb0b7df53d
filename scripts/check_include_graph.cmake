# The module graph of the front end (quillet/) must go one way. Every file belongs to one module;
# a file's #include "quillet/..." lines make its module depend on the modules of those headers.
# The check fails on a cycle between modules (and names it), on an include that reaches a module
# listed later than its own (the order below is the one the README's layout section draws), and
# on a file that no module claims. error.hpp gathers the base for code outside the front end; no
# file inside it includes that.
#
#   cmake -DSOURCE_DIR=<repository> -P scripts/check_include_graph.cmake
#
# ctest runs it (the test `include_graph`). A new file is added to its module's list below; a
# new module goes where its dependencies put it.

cmake_minimum_required(VERSION 3.25)

# Lowest first: each module may include those before it, never one after it.
set(MODULES
  config        # the configuration records and the reader of Vantrel.toml
  docs          # doc comments
  base          # locations and source files, diagnostics, the front-end context
  config_load   # the configuration beside an environment, loaded into the context
  dmi           # icon metadata
  lexer         # tokens, DM literal text, source bytes, the lexer
  ast           # the syntax tree
  annotation    # source-range annotations, which the preprocessor and the parser record
  preprocessor
  indents
  constants     # folded values
  objtree       # the object tree and its builder
  parser
  builtins
  folder        # the constant folder
  completion    # tree completion
  environment   # the environment load
  dump          # quillet-dump, the developer tool
  test_support
  tests)

# Files by module: the names under quillet/ without their extension. The dump tool, the test
# support and the tests are claimed by their folder or their name.
set(config_FILES config)
set(docs_FILES docs)
set(base_FILES location diagnostic diagnostic_ids context error)
set(config_load_FILES config_load)
set(dmi_FILES dmi)
set(lexer_FILES lexer lexer_literal lexer_source lexer_token punctuation)
set(ast_FILES ast ast_debug ast_statement operators)
set(annotation_FILES annotation)
set(preprocessor_FILES preprocessor preprocessor_macros)
set(indents_FILES indents)
set(constants_FILES constants)
set(objtree_FILES objtree)
set(parser_FILES parser parser_core parser_detail parser_expr parser_proc parser_simple parser_statement parser_term
    parser_tree)
set(builtins_FILES builtins builtins_table)
set(folder_FILES constants_fold constants_fold_detail constants_fold_eval constants_fold_lookup constants_fold_rgb
    constants_fold_term)
set(completion_FILES completion)
set(environment_FILES environment environment_pipeline)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -P scripts/check_include_graph.cmake")
endif()

# The module of a path relative to the repository ("quillet/lexer.hpp"), or "" for none.
function(module_of path out)
  set(module "")
  get_filename_component(name "${path}" NAME_WE)
  get_filename_component(dir "${path}" DIRECTORY)
  if(name MATCHES "_test$")
    set(module tests)
  elseif(dir STREQUAL "quillet/dump")
    set(module dump)
  elseif(dir STREQUAL "quillet/test_support")
    set(module test_support)
  elseif(dir STREQUAL "quillet")
    foreach(m IN LISTS MODULES)
      if(name IN_LIST ${m}_FILES)
        set(module ${m})
      endif()
    endforeach()
  endif()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/quillet/*.hpp" "${SOURCE_DIR}/quillet/*.cpp")
list(SORT files)
set(failures "")
foreach(m IN LISTS MODULES)
  set(deps_${m} "")
endforeach()

foreach(file IN LISTS files)
  module_of("${file}" from)
  if(from STREQUAL "")
    list(APPEND failures "${file} belongs to no module: add it to one in scripts/check_include_graph.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"quillet/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    module_of("${header}" to)
    if(header STREQUAL "quillet/error.hpp")
      list(APPEND failures "${file} includes quillet/error.hpp, which is for code outside quillet/: include the header it needs")
    elseif(to STREQUAL "")
      list(APPEND failures "${file} includes ${header}, which belongs to no module")
    elseif(NOT to STREQUAL from)
      list(APPEND deps_${from} ${to})
      # Why the edge is there, for the messages below.
      list(APPEND why_${from}_${to} "${file} includes ${header}")
    endif()
  endforeach()
endforeach()

# Cycles: take away every module whose dependencies are all taken away, until none is left. What
# remains lies on a cycle or leads to one; following dependencies within it from any of them
# comes back to a module already met.
set(remaining ${MODULES})
set(changed TRUE)
while(changed)
  set(changed FALSE)
  foreach(m IN LISTS remaining)
    set(open FALSE)
    foreach(d IN LISTS deps_${m})
      if(d IN_LIST remaining)
        set(open TRUE)
      endif()
    endforeach()
    if(NOT open)
      list(REMOVE_ITEM remaining ${m})
      set(changed TRUE)
    endif()
  endforeach()
endwhile()
if(remaining)
  list(GET remaining 0 at)
  set(walk ${at})
  while(TRUE)
    foreach(d IN LISTS deps_${at})
      if(d IN_LIST remaining)
        set(next ${d})
        break()
      endif()
    endforeach()
    list(FIND walk ${next} seen)
    if(NOT seen EQUAL -1)
      list(SUBLIST walk ${seen} -1 loop)
      list(APPEND loop ${next})
      string(JOIN " -> " text ${loop})
      list(APPEND failures "cycle between modules: ${text}")
      list(LENGTH loop n)
      math(EXPR last "${n} - 2")
      foreach(i RANGE 0 ${last})
        math(EXPR j "${i} + 1")
        list(GET loop ${i} a)
        list(GET loop ${j} b)
        list(GET why_${a}_${b} 0 reason)
        list(APPEND failures "  ${a} -> ${b}: ${reason}")
      endforeach()
      break()
    endif()
    list(APPEND walk ${next})
    set(at ${next})
  endwhile()
endif()

# The order: an include of a module listed later reaches up.
foreach(m IN LISTS MODULES)
  list(FIND MODULES ${m} at)
  list(REMOVE_DUPLICATES deps_${m})
  foreach(d IN LISTS deps_${m})
    list(FIND MODULES ${d} to)
    if(to GREATER at)
      list(GET why_${m}_${d} 0 reason)
      list(APPEND failures "${m} reaches up to ${d}, listed after it: ${reason}")
    endif()
  endforeach()
endforeach()

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "include graph of quillet/:\n${text}")
endif()

# The graph itself, lowest first, for the README's layout section.
foreach(m IN LISTS MODULES)
  string(JOIN ", " text ${deps_${m}})
  message(STATUS "${m} -> ${text}")
endforeach()

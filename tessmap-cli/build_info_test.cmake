# Checks build_info.cmake outside a repository, with a fixed SOURCE_DATE_EPOCH and a version:
#   -DSCRIPT=<build_info.cmake>  -DWORK_DIR=<scratch directory>
# GIT_CEILING_DIRECTORIES stops git from finding the repository the scratch directory lies in.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/source")
set(header "${WORK_DIR}/build_info.hpp")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=86400 GIT_CEILING_DIRECTORIES=${WORK_DIR}
          ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}/source -DOUTPUT=${header} -DVERSION=2.3.4 -P ${SCRIPT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "build_info.cmake failed: ${status}")
endif()

file(READ "${header}" text)
foreach(want
    "VERSION = \"2.3.4\";"
    "COMMIT = \"0000000000000000000000000000000000000000\";"
    "DATE = \"1970-01-02\";")
  string(FIND "${text}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected `${want}` in the header:\n${text}")
  endif()
endforeach()

# Builds one layer case and checks the outcome: "found" must compile; "missing" must fail
# with the compiler saying the header does not exist.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(OUTCOME STREQUAL "found")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be visible to ${TARGET}:\n${output}")
  endif()
else()
  string(FIND "${output}" "${HEADER}: No such file or directory" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${HEADER} should not be visible to ${TARGET} (status ${status}):\n${output}")
  endif()
endif()

# kivo_add_gtest(NAME SOURCES ... [LIBS ...] [LABELS ...])
# Native: every GoogleTest case becomes one ctest entry. Win32: one ctest entry per
# program, run under Wine through CMAKE_CROSSCOMPILING_EMULATOR (listing the cases
# at build time would start Wine for every test program during the build).
enable_testing()
include(GoogleTest)

function(kivo_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kivo_gtest_main)
  if(KIVO_WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "win32;${ARG_LABELS}" TIMEOUT 600)
  else()
    # Discovered tests take one label only (the discovery script splits lists): the
    # first of LABELS, else "native".
    set(label native)
    if(ARG_LABELS)
      list(GET ARG_LABELS 0 label)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} TIMEOUT 600)
  endif()
endfunction()

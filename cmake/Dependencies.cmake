# Third-party code, all installed from Debian's packages by scripts/setup:
#   pugixml   - sources unpacked from the source package into .deps/pugixml, built
#               here in wide-character mode for both configurations;
#   LZMA SDK  - the C sources that lzma-dev installs in /usr/include/lzma;
#   Boost     - header-only LexicalCast; the cross compiler sees it through
#               .deps/cross-include, which holds only a link to the boost headers;
#   GoogleTest- the system library natively, built from /usr/src/googletest for Win32.
set(KIVO_DEPS_DIR ${CMAKE_SOURCE_DIR}/.deps CACHE PATH "Folder filled by scripts/setup")

set(PUGIXML_DIR ${KIVO_DEPS_DIR}/pugixml/src)
if(NOT EXISTS ${PUGIXML_DIR}/pugixml.cpp)
  message(FATAL_ERROR "pugixml sources missing in ${PUGIXML_DIR}: run scripts/setup")
endif()
add_library(pugixml STATIC ${PUGIXML_DIR}/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${PUGIXML_DIR})
target_compile_definitions(pugixml PUBLIC PUGIXML_WCHAR_MODE)
set_target_properties(pugixml PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(pugixml PRIVATE -w)

set(LZMA_SDK_DIR /usr/include/lzma)
if(NOT EXISTS ${LZMA_SDK_DIR}/LzmaDec.c)
  message(FATAL_ERROR "LZMA SDK sources missing in ${LZMA_SDK_DIR}: run scripts/setup")
endif()
add_library(lzma_sdk_dec STATIC ${LZMA_SDK_DIR}/LzmaDec.c)
target_include_directories(lzma_sdk_dec SYSTEM PUBLIC ${LZMA_SDK_DIR})
target_compile_options(lzma_sdk_dec PRIVATE -w)

add_library(boost_headers INTERFACE)
if(KIVO_WIN32)
  target_include_directories(boost_headers SYSTEM INTERFACE ${KIVO_DEPS_DIR}/cross-include)
else()
  find_package(Boost 1.74 REQUIRED)
  target_link_libraries(boost_headers INTERFACE Boost::headers)
endif()

# GoogleTest only where the tests are built (the main job builds the program alone).
if(KIVO_TESTS)
  if(KIVO_WIN32)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    add_library(kivo_gtest_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/gtest_main.cpp)
    target_link_libraries(kivo_gtest_main PUBLIC gtest gmock)
    kivo_include_root(kivo_gtest_main tests)
  else()
    find_package(GTest REQUIRED)
    add_library(kivo_gtest_main INTERFACE)
    target_link_libraries(kivo_gtest_main INTERFACE GTest::gtest_main GTest::gmock)
    kivo_include_root(kivo_gtest_main INTERFACE tests)
  endif()
endif()

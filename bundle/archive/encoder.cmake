# The archive encoder (our framing around the LZMA SDK encoder from lzma-dev) and the writer
# program. Included by this folder's CMakeLists for the configured platform, and by host/ for
# the build machine when the project itself is cross-compiled.
set(KIVO_LZMA_SDK_DIR /usr/include/lzma)
set(KIVO_ARCHIVE_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(KIVO_REPO_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

add_library(kivo_archive_encoder STATIC
  ${KIVO_ARCHIVE_DIR}/archive_encoder.cpp
  ${KIVO_LZMA_SDK_DIR}/LzmaEnc.c
  ${KIVO_LZMA_SDK_DIR}/LzFind.c)
include(${KIVO_REPO_ROOT}/cmake/IncludeRoots.cmake)
include(${KIVO_REPO_ROOT}/cmake/ToolTable.cmake)
# The writer frames what the unpacker reads, so it shares the unpacker's format header.
kivo_include_root(kivo_archive_encoder bundle/archive tools)
target_link_libraries(kivo_archive_encoder PUBLIC kivo_tool_table)
target_include_directories(kivo_archive_encoder SYSTEM PRIVATE ${KIVO_LZMA_SDK_DIR})
# Single-threaded match finder: the multi-threaded one needs LzFindMt.c and a thread layer
# that lzma-dev does not ship.
target_compile_definitions(kivo_archive_encoder PRIVATE _7ZIP_ST)
set_source_files_properties(${KIVO_LZMA_SDK_DIR}/LzmaEnc.c ${KIVO_LZMA_SDK_DIR}/LzFind.c
  PROPERTIES COMPILE_OPTIONS -w)

function(kivo_add_archive_writer)
  add_executable(kivo-archive-writer ${KIVO_ARCHIVE_DIR}/writer_main.cpp)
  target_link_libraries(kivo-archive-writer PRIVATE kivo_archive_encoder)
endfunction()

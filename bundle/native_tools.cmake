# The real tools of the native (Linux) build, in the order of bundle/tool_table.txt: the
# four encoder entries, the AAC encoder, the muxer and the proxy built here, then the four
# FFmpeg libraries the proxy is linked against, as the files their sonames point to (the
# tool table names them by soname, and the proxy's RUNPATH $ORIGIN loads them from its folder).
#
# Included by archive/ before it chooses its file list; a list given on the command line
# (KIVO_ARCHIVE_TOOL_FILES) wins.
if(KIVO_WIN32 OR KIVO_ARCHIVE_TOOL_FILES)
  return()
endif()
set(kivo_native_tool_targets ${kivo_tool_encoders} ${kivo_tool_targets})
foreach(target ${kivo_native_tool_targets})
  if(NOT TARGET ${target})
    message(STATUS "Tool archive: target ${target} missing; packing test tools")
    return()
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/native_ffmpeg.cmake)
set(kivo_native_libraries "")
set(where "")
if(KIVO_NATIVE_FFMPEG_DIR)
  set(where HINTS ${KIVO_NATIVE_FFMPEG_DIR}/lib NO_DEFAULT_PATH)
endif()
foreach(soname ${kivo_ffmpeg_sonames})
  string(REGEX REPLACE "^lib([a-z]+)\\.so\\..*$" "\\1" name ${soname})
  find_library(KIVO_NATIVE_LIB_${name} NAMES ${soname} ${name} ${where} NO_CACHE)
  if(NOT KIVO_NATIVE_LIB_${name})
    message(FATAL_ERROR "Tool archive: ${soname} not found (install FFmpeg's libraries)")
  endif()
  file(REAL_PATH ${KIVO_NATIVE_LIB_${name}} real)
  get_filename_component(real_name ${real} NAME)
  if(NOT real_name MATCHES "^${soname}(\\.|$)")
    message(FATAL_ERROR "Tool archive: ${KIVO_NATIVE_LIB_${name}} is ${real_name}, not ${soname}.*; "
                        "the tool table names ${soname}")
  endif()
  list(APPEND kivo_native_libraries ${real})
endforeach()

set(KIVO_ARCHIVE_TOOL_FILES "")
foreach(target ${kivo_native_tool_targets})
  list(APPEND KIVO_ARCHIVE_TOOL_FILES $<TARGET_FILE:${target}>)
endforeach()
list(APPEND KIVO_ARCHIVE_TOOL_FILES ${kivo_native_libraries})
set(KIVO_ARCHIVE_TOOL_TARGETS ${kivo_native_tool_targets})

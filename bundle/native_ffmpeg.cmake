# The lean FFmpeg of the native build, from the cache folder that scripts/build-native-ffmpeg
# fills (KIVO_NATIVE_FFMPEG_DIR): our proxy, AAC encoder and muxer compile against its headers
# and link its four shared libraries, which the archive carries. Without it the tools use
# the system's FFmpeg libraries, and the archive carries those. The library names come from
# bundle/tool_table.txt (cmake/ToolTable.cmake).
set(KIVO_NATIVE_FFMPEG_DIR "" CACHE PATH
    "Folder printed by scripts/build-native-ffmpeg; when empty, the system's FFmpeg libraries are used")
if(KIVO_WIN32 OR NOT KIVO_NATIVE_FFMPEG_DIR)
  return()
endif()

foreach(file include/libavformat/avformat.h ${kivo_ffmpeg_sonames})
  if(NOT EXISTS ${KIVO_NATIVE_FFMPEG_DIR}/${file} AND NOT EXISTS ${KIVO_NATIVE_FFMPEG_DIR}/lib/${file})
    message(FATAL_ERROR "KIVO_NATIVE_FFMPEG_DIR=${KIVO_NATIVE_FFMPEG_DIR} lacks ${file}: "
                        "run scripts/build-native-ffmpeg")
  endif()
endforeach()

if(NOT TARGET kivo_native_ffmpeg)
  add_library(kivo_native_ffmpeg INTERFACE)
  target_include_directories(kivo_native_ffmpeg SYSTEM INTERFACE ${KIVO_NATIVE_FFMPEG_DIR}/include)
  foreach(lib ${kivo_ffmpeg_libraries})
    target_link_libraries(kivo_native_ffmpeg INTERFACE ${KIVO_NATIVE_FFMPEG_DIR}/lib/lib${lib}.so)
  endforeach()
endif()

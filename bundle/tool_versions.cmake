# The versions `kivo-encoder version` reports for what the archive carries, taken from the
# build itself: the program's from project(VERSION), FFmpeg's from the version headers of
# the FFmpeg the proxy is compiled against (the libraries the archive packs come from the
# same tree). The encoders answer for themselves at run time.
#
# Included by archive/ once the file list is chosen; kivo_archive_test_tools says whether
# the archive holds the test tools. Writes cli/build_facts.cpp into the console commands.

# kivo_ffmpeg_header_version(VAR INCLUDE_DIR lib): "MAJOR.MINOR.MICRO" of libavcodec and
# the like; the major number sits in version_major.h since FFmpeg 5.1, in version.h before.
function(kivo_ffmpeg_header_version var include_dir lib)
  string(TOUPPER ${lib} upper)
  set(text "")
  foreach(header version_major.h version.h)
    if(EXISTS ${include_dir}/${lib}/${header})
      file(READ ${include_dir}/${lib}/${header} part)
      string(APPEND text "${part}")
    endif()
  endforeach()
  set(numbers "")
  foreach(part MAJOR MINOR MICRO)
    if(NOT text MATCHES "#define[ \t]+${upper}_VERSION_${part}[ \t]+([0-9]+)")
      message(FATAL_ERROR "${include_dir}/${lib}: no ${upper}_VERSION_${part} in its version headers")
    endif()
    list(APPEND numbers ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN numbers "." joined)
  set(${var} ${joined} PARENT_SCOPE)
endfunction()

set(kivo_facts_ffmpeg "")
foreach(lib ${kivo_ffmpeg_libraries})
  set(kivo_facts_${lib} "")
endforeach()
if(NOT kivo_archive_test_tools)
  if(KIVO_WIN32)
    set(kivo_ffmpeg_include ${KIVO_WIN_TOOLS_DIR}/ffmpeg/include)
  elseif(KIVO_NATIVE_FFMPEG_DIR)
    set(kivo_ffmpeg_include ${KIVO_NATIVE_FFMPEG_DIR}/include)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_get_variable(kivo_ffmpeg_include libavutil includedir)
  endif()
  file(STRINGS ${kivo_ffmpeg_include}/libavutil/ffversion.h kivo_ffversion REGEX "#define[ \t]+FFMPEG_VERSION")
  if(NOT kivo_ffversion MATCHES "\"([^\"]+)\"")
    message(FATAL_ERROR "${kivo_ffmpeg_include}/libavutil/ffversion.h names no FFMPEG_VERSION")
  endif()
  set(kivo_facts_ffmpeg ${CMAKE_MATCH_1})
  # Another FFmpeg in the same folder brings new numbers with the next build.
  file(GLOB kivo_ffmpeg_version_headers ${kivo_ffmpeg_include}/libav*/version*.h
       ${kivo_ffmpeg_include}/libav*/ffversion.h ${kivo_ffmpeg_include}/libsw*/version*.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kivo_ffmpeg_version_headers})
  foreach(lib ${kivo_ffmpeg_libraries})
    kivo_ffmpeg_header_version(kivo_facts_${lib} ${kivo_ffmpeg_include} lib${lib})
  endforeach()
endif()
# The libraries' versions in tool-table order, as the initialiser of an array of strings.
set(kivo_facts_library_versions "")
foreach(lib ${kivo_ffmpeg_libraries})
  list(APPEND kivo_facts_library_versions "\"${kivo_facts_${lib}}\"")
endforeach()
list(JOIN kivo_facts_library_versions ", " kivo_facts_library_versions)

set(kivo_facts_edition 0)
set(kivo_facts_system_encoders true)  # the native encoder rows start /usr/bin's x264 and x265
if(KIVO_WIN32)
  set(kivo_facts_edition ${KIVO_EDITION})
  set(kivo_facts_system_encoders false)
endif()
set(kivo_facts_test_tools false)
if(kivo_archive_test_tools)
  set(kivo_facts_test_tools true)
endif()

configure_file(${PROJECT_SOURCE_DIR}/cli/build_facts.cpp.in ${PROJECT_BINARY_DIR}/cli/build_facts.cpp @ONLY)
target_sources(kivo_cli PRIVATE ${PROJECT_BINARY_DIR}/cli/build_facts.cpp)

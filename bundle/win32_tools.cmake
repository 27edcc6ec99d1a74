# The real tools of the Windows build, from the cache folder that scripts/build-win-tools
# fills (KIVO_WIN_TOOLS_DIR; for the 64-bit build, `scripts/build-win-tools x86_64`): the four
# FFmpeg DLLs and the four encoders as built there, and our proxy, AAC encoder and muxer built
# here against that FFmpeg's headers and import libraries. Without KIVO_WIN_TOOLS_DIR the
# Windows build keeps the test tools.
#
# Included by the tool folders (for the kivo_win_ffmpeg target and kivo_win_console_tool)
# and by archive/ (for the archive's file list, which is a plain variable of the including
# folder).
set(KIVO_WIN_TOOLS_DIR "" CACHE PATH
    "Folder printed by scripts/build-win-tools; when empty, the win32 archive holds test tools")
if(NOT KIVO_WIN32 OR NOT KIVO_WIN_TOOLS_DIR)
  return()
endif()

set(kivo_win_bin ${KIVO_WIN_TOOLS_DIR}/bin)
# What scripts/build-win-tools cross-builds: the encoder rows and FFmpeg's DLLs.
set(kivo_win_cached_files "")
foreach(encoder ${kivo_tool_encoders})
  list(APPEND kivo_win_cached_files ${encoder}.exe)
endforeach()
list(APPEND kivo_win_cached_files ${kivo_ffmpeg_dlls})
foreach(file ${kivo_win_cached_files}
             ../ffmpeg/include/libavformat/avformat.h ../ffmpeg/lib/libavcodec.dll.a)
  if(NOT EXISTS ${kivo_win_bin}/${file})
    message(FATAL_ERROR "KIVO_WIN_TOOLS_DIR=${KIVO_WIN_TOOLS_DIR} lacks ${file}: run scripts/build-win-tools")
  endif()
endforeach()

if(NOT TARGET kivo_win_ffmpeg)
  # The tools must be built for this build's Windows: the 64-bit program carries 64-bit tools.
  include(PeMachine)
  foreach(file ${kivo_win_cached_files})
    kivo_pe_machine(${kivo_win_bin}/${file} kivo_machine)
    if(NOT kivo_machine STREQUAL KIVO_WIN_MACHINE)
      message(FATAL_ERROR "KIVO_WIN_TOOLS_DIR=${KIVO_WIN_TOOLS_DIR}: ${file} is built for ${kivo_machine}, this "
                          "build for ${KIVO_WIN_MACHINE}: take the folder that scripts/build-win-tools ${KIVO_WIN_MACHINE} prints")
    endif()
  endforeach()

  add_library(kivo_win_ffmpeg INTERFACE)
  target_include_directories(kivo_win_ffmpeg SYSTEM INTERFACE ${KIVO_WIN_TOOLS_DIR}/ffmpeg/include)
  foreach(lib ${kivo_ffmpeg_libraries})
    target_link_libraries(kivo_win_ffmpeg INTERFACE ${KIVO_WIN_TOOLS_DIR}/ffmpeg/lib/lib${lib}.dll.a)
  endforeach()
endif()

# Our console tools have a plain main(): the project-wide -municode link option would make
# the runtime look for wmain instead.
function(kivo_win_console_tool target)
  get_target_property(options ${target} LINK_OPTIONS)
  if(options)
    list(REMOVE_ITEM options -municode)
    set_target_properties(${target} PROPERTIES LINK_OPTIONS "${options}")
  endif()
  target_link_options(${target} PRIVATE -s)
endfunction()

# The archive's file list, for archive/ (a list given on the command line), in tool-table
# order: the encoders and the DLLs from the cache, our tools as targets of folders added
# before archive/.
if(KIVO_ARCHIVE_TOOL_FILES)
  return()
endif()
foreach(target ${kivo_tool_targets})
  if(NOT TARGET ${target})
    return()
  endif()
endforeach()
set(KIVO_ARCHIVE_TOOL_FILES "")
foreach(encoder ${kivo_tool_encoders})
  list(APPEND KIVO_ARCHIVE_TOOL_FILES ${kivo_win_bin}/${encoder}.exe)
endforeach()
foreach(target ${kivo_tool_targets})
  list(APPEND KIVO_ARCHIVE_TOOL_FILES $<TARGET_FILE:${target}>)
endforeach()
foreach(dll ${kivo_ffmpeg_dlls})
  list(APPEND KIVO_ARCHIVE_TOOL_FILES ${kivo_win_bin}/${dll})
endforeach()
set(KIVO_ARCHIVE_TOOL_TARGETS ${kivo_tool_targets})

# How a bundled tool reaches FFmpeg: on Linux the lean libraries of scripts/build-native-ffmpeg
# (native_ffmpeg.cmake) or else Debian's through pkg-config, loaded at run time from the tool's
# own folder (where the archive puts them); on Windows the cross-built tree of
# scripts/build-win-tools (win32_tools.cmake), without which the tools are not built.
include(${CMAKE_CURRENT_LIST_DIR}/win32_tools.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/native_ffmpeg.cmake)

# kivo_bundle_ffmpeg(VAR lib ...): VAR names the target to link for those libraries, or is
# empty when this build has no FFmpeg for the bundled tools (win32 without the cache).
function(kivo_bundle_ffmpeg var)
  if(KIVO_WIN32)
    if(TARGET kivo_win_ffmpeg)
      set(${var} kivo_win_ffmpeg PARENT_SCOPE)
    else()
      set(${var} "" PARENT_SCOPE)
    endif()
    return()
  endif()
  if(TARGET kivo_native_ffmpeg)
    set(${var} kivo_native_ffmpeg PARENT_SCOPE)
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  string(MAKE_C_IDENTIFIER "KIVO_FFMPEG_${ARGN}" prefix)
  string(TOUPPER ${prefix} prefix)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  set(${var} PkgConfig::${prefix} PARENT_SCOPE)
endfunction()

# kivo_bundle_tool(TARGET): the finishing touches of a bundled tool's executable.
function(kivo_bundle_tool target)
  if(KIVO_WIN32)
    kivo_win_console_tool(${target})  # Windows finds the DLLs in the program's folder itself
    return()
  endif()
  set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN"
                                             BUILD_WITH_INSTALL_RPATH ON)
  # Stripped, as they travel in the archive that every task unpacks.
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags -s)
  if(TARGET kivo_native_ffmpeg)
    # The libraries beside the executable, as in the temporary folder, so the tool runs
    # from the build tree on the same libraries it will carry.
    foreach(soname ${kivo_ffmpeg_sonames})
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KIVO_NATIVE_FFMPEG_DIR}/lib/${soname}
                $<TARGET_FILE_DIR:${target}>/${soname} VERBATIM)
    endforeach()
  endif()
endfunction()

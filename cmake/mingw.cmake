# Windows with the posix-threads flavour of mingw-w64 for the architecture KIVO_MINGW_ARCH
# (i686 or x86_64): the one description every cross build takes its compilers and system
# names from. The CMake builds (ours, AviSynth's, x265's) take it through the toolchain files
# cmake/mingw-<arch>.cmake; the others (FFmpeg's, x264's and libopus's configure, dav1d's
# meson) through scripts/win-cross.sh, which reads it. What the tool caches hold is built
# from it: a change here goes with a new recipe for each of them.
if(KIVO_MINGW_ARCH STREQUAL "i686")
  set(KIVO_MINGW_CPU_FAMILY x86) # as meson and FFmpeg's configure name it
  set(KIVO_MINGW_PE_FORMAT pei-i386) # as objdump names it
elseif(KIVO_MINGW_ARCH STREQUAL "x86_64")
  set(KIVO_MINGW_CPU_FAMILY x86_64)
  set(KIVO_MINGW_PE_FORMAT pei-x86-64)
else()
  message(FATAL_ERROR "KIVO_MINGW_ARCH is '${KIVO_MINGW_ARCH}': i686 or x86_64")
endif()
set(KIVO_MINGW_HOST ${KIVO_MINGW_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KIVO_MINGW_ARCH})
set(CMAKE_C_COMPILER ${KIVO_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIVO_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${KIVO_MINGW_HOST}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KIVO_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")

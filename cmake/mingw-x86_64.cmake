# 64-bit Windows with the posix-threads flavour of mingw-w64 (cmake/mingw.cmake).
set(KIVO_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

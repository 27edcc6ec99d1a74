# Which edition the Windows program is: "Kivo Encoder 32" or "Kivo Encoder 64". A Windows
# build is the edition of its pointer size (the win64 preset says so); the native build,
# which only tests the window's logic, takes the 32-bit one.
set(kivo_edition_default 32)
if(KIVO_WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(kivo_edition_default 64)
endif()
set(KIVO_EDITION ${kivo_edition_default} CACHE STRING "Edition of the Windows program: 32 or 64")
set_property(CACHE KIVO_EDITION PROPERTY STRINGS 32 64)
if(NOT KIVO_EDITION MATCHES "^(32|64)$")
  message(FATAL_ERROR "KIVO_EDITION is ${KIVO_EDITION}, not 32 or 64")
endif()
math(EXPR kivo_pointer_bits "${CMAKE_SIZEOF_VOID_P} * 8")
if(KIVO_WIN32 AND NOT KIVO_EDITION EQUAL kivo_pointer_bits)
  message(FATAL_ERROR "KIVO_EDITION=${KIVO_EDITION} with a ${kivo_pointer_bits}-bit compiler: "
                      "the 32-bit edition is built with i686, the 64-bit one with x86_64 (the win32 and win64 presets)")
endif()

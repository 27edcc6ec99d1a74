# What `cmake --install` puts where for the native console program, and the Debian package
# that CPack makes of it (cmake/DebianPackage.cmake). The Windows editions travel as zip
# files instead.
if(KIVO_WIN32)
  return()
endif()
include(GNUInstallDirs)

# The manual page carries the project's version; tests read the page made here.
set(KIVO_MANUAL_PAGE ${CMAKE_BINARY_DIR}/man/kivo-encoder.1)
configure_file(${CMAKE_SOURCE_DIR}/cli/man/kivo-encoder.1.in ${KIVO_MANUAL_PAGE} @ONLY)
set(KIVO_BASH_COMPLETION ${CMAKE_SOURCE_DIR}/cli/completion/kivo-encoder)
# Named after the package, whatever the CMake project is called.
set(KIVO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kivo-encoder)

install(TARGETS kivo-encoder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KIVO_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion loads a command's script from on first use.
install(FILES ${KIVO_BASH_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
        DESTINATION ${KIVO_INSTALL_DOCDIR})

include(DebianPackage)

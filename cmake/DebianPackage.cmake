# `cpack -G DEB` in the native build folder makes kivo-encoder_VERSION-1_ARCH.deb from the
# install rules of cmake/Install.cmake. Its Depends names Debian's x264 and x265, which the
# program starts, and the packages of the shared libraries that the program and the tools
# in its archive link; cmake/DebianDepends.cmake.in works those out when cpack runs, in
# one dpkg-shlibdeps run for all of them (so CPack's own run, which would see only the
# program, is off).
get_property(kivo_archived_targets GLOBAL PROPERTY KIVO_ARCHIVE_TOOL_TARGETS)
set(KIVO_DEBIAN_PACKAGE OFF)
if(kivo_archived_targets STREQUAL "kivo-test-child")
  message(STATUS "Debian package: the archive holds the test tools; no package")
  return()
endif()

# The program and the files its archive carries, as built, for dpkg-shlibdeps.
get_property(kivo_archived_files GLOBAL PROPERTY KIVO_ARCHIVE_TOOL_FILES)
set(KIVO_LINKED_FILE_LIST ${CMAKE_BINARY_DIR}/packaging/linked-files.txt)
file(GENERATE OUTPUT ${KIVO_LINKED_FILE_LIST}
     CONTENT "$<JOIN:$<TARGET_FILE:kivo-encoder>;${kivo_archived_files},\n>\n")
configure_file(${CMAKE_CURRENT_LIST_DIR}/DebianDepends.cmake.in
               ${CMAKE_BINARY_DIR}/packaging/DebianDepends.cmake @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivo-encoder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kivo Encoder developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch video encoder with x264 and x265 presets")
set(CPACK_PACKAGE_DESCRIPTION
    "kivo-encoder runs a queue of encoding tasks, one per source file and preset: a media\n"
    "proxy decodes the source (any AVI, most media files, AviSynth scripts) and pipes it\n"
    "into x264 or x265, the audio is encoded to AAC, and the streams are muxed into an MP4\n"
    "file beside the source.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/DebianDepends.cmake)
include(CPack)
set(KIVO_DEBIAN_PACKAGE ON)  # tests/install builds and installs it

# "Kivo Encoder.exe": the Windows program. Included from ui/CMakeLists.txt for win32 only.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Icon, bitmaps and sound are drawn by our own script at build time.
set(kivo_media_dir ${CMAKE_CURRENT_BINARY_DIR}/media)
set(kivo_media_files ${kivo_media_dir}/kivo.ico ${kivo_media_dir}/done.wav)
foreach(n 12 15 18 24)
  list(APPEND kivo_media_files ${kivo_media_dir}/yes_${n}.bmp ${kivo_media_dir}/no_${n}.bmp)
endforeach()
foreach(n 16 20 24)
  list(APPEND kivo_media_files ${kivo_media_dir}/thumb_${n}.bmp)
endforeach()
add_custom_command(
  OUTPUT ${kivo_media_files}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/resources/make_media.py ${kivo_media_dir}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_media.py
  COMMENT "Drawing the program's icon, bitmaps and sound"
  VERBATIM)
add_custom_target(kivo_media DEPENDS ${kivo_media_files})

# The manifest names the program and its processor: the 64-bit edition's is the 32-bit one's
# with those two changed, written into a folder that windres searches before resources/.
set(kivo_manifest ${CMAKE_SOURCE_DIR}/resources/kivo_encoder.manifest)
set(kivo_manifest_dirs "")
if(KIVO_EDITION EQUAL 64)
  file(READ ${kivo_manifest} kivo_manifest_text)
  set(kivo_manifest_64 "${kivo_manifest_text}")
  string(REPLACE "name=\"Kivo.Encoder\" version=\"1.4.6.0\" processorArchitecture=\"x86\""
                 "name=\"Kivo.Encoder\" version=\"1.4.6.0\" processorArchitecture=\"amd64\"" kivo_manifest_64 "${kivo_manifest_64}")
  string(REPLACE "<description>Kivo Encoder 32</description>" "<description>Kivo Encoder 64</description>"
                 kivo_manifest_64 "${kivo_manifest_64}")
  if(NOT kivo_manifest_64 MATCHES "processorArchitecture=\"amd64\"" OR NOT kivo_manifest_64 MATCHES "Kivo Encoder 64")
    message(FATAL_ERROR "${kivo_manifest}: the program's processor or description is not where Program.cmake expects it")
  endif()
  set(kivo_manifest_dirs ${CMAKE_CURRENT_BINARY_DIR}/manifest64)
  file(CONFIGURE OUTPUT ${kivo_manifest_dirs}/kivo_encoder.manifest CONTENT "${kivo_manifest_64}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kivo_manifest})
  set(kivo_manifest ${kivo_manifest_dirs}/kivo_encoder.manifest)
endif()

file(GLOB kivo_ui_win32_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp)
set(kivo_rc ${CMAKE_SOURCE_DIR}/resources/kivo_encoder.rc)
file(GLOB kivo_rc_parts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/lang/*.rc)
add_executable(kivo_encoder_gui WIN32 ${kivo_ui_win32_sources} ${kivo_rc})
set_target_properties(kivo_encoder_gui PROPERTIES OUTPUT_NAME "Kivo Encoder")
set_source_files_properties(${kivo_rc} PROPERTIES
  OBJECT_DEPENDS "${kivo_media_files};${kivo_rc_parts};${CMAKE_SOURCE_DIR}/resources/resource_ids.h;${kivo_manifest}")
target_include_directories(kivo_encoder_gui PRIVATE ${kivo_manifest_dirs} ${kivo_media_dir} ${CMAKE_SOURCE_DIR}/resources)
add_dependencies(kivo_encoder_gui kivo_media)
target_link_libraries(kivo_encoder_gui PRIVATE kivo_ui_logic kivo_engine kivo_app kivo_tools kivo_system
  comctl32 uxtheme shell32 ole32 oleaut32 uuid gdi32 msimg32 winmm powrprof advapi32)

set(kivo_embedded 105 RT_RCDATA ${CMAKE_SOURCE_DIR}/resources/default_config.xml 107 WAVE ${kivo_media_dir}/done.wav)
if(TARGET kivo_tool_archive)
  list(APPEND kivo_embedded 106 RT_RCDATA ${KIVO_TOOL_ARCHIVE})
  add_dependencies(kivo_encoder_gui kivo_tool_archive)
endif()
kivo_embed_resources(kivo_encoder_gui ENTRIES ${kivo_embedded})

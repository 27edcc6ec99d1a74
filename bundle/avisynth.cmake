# AviSynth's C interface header for the proxy, from x264's Debian source package: the folder
# printed by scripts/avisynth-header (KIVO_AVISYNTH_INCLUDE_DIR). When it is not given, the
# script is run here; it keeps the header in the tool cache, so that costs a look-up.
set(KIVO_AVISYNTH_INCLUDE_DIR "" CACHE PATH "Folder printed by scripts/avisynth-header (holds avisynth_c.h)")
if(NOT KIVO_AVISYNTH_INCLUDE_DIR)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/avisynth-header
                  OUTPUT_VARIABLE kivo_avisynth_header_out RESULT_VARIABLE kivo_avisynth_header_rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT kivo_avisynth_header_rc EQUAL 0)
    message(FATAL_ERROR "scripts/avisynth-header failed; the proxy needs avisynth_c.h from x264's source package")
  endif()
  string(REGEX REPLACE "^.*\n" "" kivo_avisynth_header_out "${kivo_avisynth_header_out}")
  set(KIVO_AVISYNTH_INCLUDE_DIR ${kivo_avisynth_header_out} CACHE PATH
      "Folder printed by scripts/avisynth-header (holds avisynth_c.h)" FORCE)
endif()
if(NOT EXISTS ${KIVO_AVISYNTH_INCLUDE_DIR}/avisynth_c.h)
  message(FATAL_ERROR "KIVO_AVISYNTH_INCLUDE_DIR=${KIVO_AVISYNTH_INCLUDE_DIR} lacks avisynth_c.h: "
                      "run scripts/avisynth-header")
endif()

# A real AviSynth+ for the tests that open scripts: the folder printed by scripts/build-avisynth
# (libavisynth.so, and AviSynth.dll with its runtime DLLs). Empty where it could not be had:
# those tests then say so and are skipped. Nothing of it goes into the tool archive.
set(KIVO_AVISYNTH_DIR "" CACHE PATH "Folder printed by scripts/build-avisynth; empty skips the script tests")
if(KIVO_WIN32 AND KIVO_AVISYNTH_DIR AND EXISTS ${KIVO_AVISYNTH_DIR}/AviSynth.dll)
  # The proxy can only load an AviSynth of its own kind: a 64-bit build is no use to the
  # 32-bit edition, nor the other way round.
  include(PeMachine)
  kivo_pe_machine(${KIVO_AVISYNTH_DIR}/AviSynth.dll kivo_avisynth_machine)
  if(NOT kivo_avisynth_machine STREQUAL KIVO_WIN_MACHINE)
    message(FATAL_ERROR "KIVO_AVISYNTH_DIR=${KIVO_AVISYNTH_DIR} holds an AviSynth.dll for ${kivo_avisynth_machine}; "
                        "this build's proxy is for ${KIVO_WIN_MACHINE}: give one for ${KIVO_WIN_MACHINE}, or none "
                        "(the script tests are then skipped)")
  endif()
endif()

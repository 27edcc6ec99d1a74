# cmake -DKIVO_MINGW_ARCH=<i686|x86_64> -P cmake/mingw-describe.cmake prints the description
# of cmake/mingw.cmake as name=value lines, for the builds that CMake does not drive
# (scripts/win-cross.sh).
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
string(JOIN "\n" description
  "system=${CMAKE_SYSTEM_NAME}"
  "cpu=${CMAKE_SYSTEM_PROCESSOR}"
  "cpu_family=${KIVO_MINGW_CPU_FAMILY}"
  "host=${KIVO_MINGW_HOST}"
  "cc=${CMAKE_C_COMPILER}"
  "cxx=${CMAKE_CXX_COMPILER}"
  "windres=${CMAKE_RC_COMPILER}"
  "pe_format=${KIVO_MINGW_PE_FORMAT}")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${description}")

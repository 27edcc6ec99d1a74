#!/usr/bin/env bash
# The scripts read bundle/tool_table.txt with awk (scripts/tool-table.sh), the build with
# CMake (cmake/ToolTable.cmake): both must find the same names, in the same order.
#
#   tool_table_scripts.sh TOOL_TABLE_SH LIBRARIES DLLS ENCODER_EXES   (comma-separated lists)
set -euo pipefail
# shellcheck source=scripts/tool-table.sh
source "$1"
status=0
expect() {
  local what=$1 expected=$2 got
  got=$("$what" | paste -sd ',')
  if [ "$got" != "$expected" ]; then
    echo "$what gives '$got'; the build read '$expected'"
    status=1
  fi
}
expect tool_table_ffmpeg_libraries "$2"
expect tool_table_ffmpeg_dlls "$3"
expect tool_table_encoder_exes "$4"
exit $status

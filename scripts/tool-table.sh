# Sourced by the scripts that need the names of the tool archive's rows; they come from
# bundle/tool_table.txt, as the build's do (cmake/ToolTable.cmake).
tool_table_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/bundle/tool_table.txt

# tool_table_ffmpeg_libraries: FFmpeg's libraries in archive order (avcodec ...), one a line.
tool_table_ffmpeg_libraries() { awk '$1 == "ffmpeg" { print $2 }' "$tool_table_file"; }
# tool_table_ffmpeg_dlls: their Windows file names (avcodec-59.dll ...).
tool_table_ffmpeg_dlls() { awk '$1 == "ffmpeg" { print $2 "-" $3 ".dll" }' "$tool_table_file"; }
# tool_table_encoder_exes: the Windows file names of the encoder rows (x264-8.exe ...).
tool_table_encoder_exes() { awk '$1 == "encoder" { print $3 ".exe" }' "$tool_table_file"; }

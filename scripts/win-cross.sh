# Sourced by the scripts that cross-build for Windows (build-win-tools, build-win-encoders,
# build-dav1d, build-opus, build-avisynth). Their compilers and system names come from the
# one description per architecture, cmake/mingw.cmake: CMake builds take it through the
# toolchain file cmake/mingw-<arch>.cmake, the others through what this file reads and writes.
win_cross_cmake_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cmake" && pwd)

# cross_select ARCH: reads the description of ARCH (i686 or x86_64) into cross_system,
# cross_cpu, cross_cpu_family, cross_host, cross_cc, cross_cxx, cross_windres and
# cross_pe_format; the binutils cross_ar, cross_strip and cross_objdump carry the host's
# prefix, and cross_toolchain is the CMake toolchain file.
cross_select() {
  local description key value
  command -v cmake >/dev/null || { echo "$(basename "$0"): cmake is missing: run scripts/setup" >&2; exit 1; }
  description=$(cmake -DKIVO_MINGW_ARCH="$1" -P "$win_cross_cmake_dir/mingw-describe.cmake") ||
    { echo "$(basename "$0"): no description of the Windows architecture '$1'" >&2; exit 1; }
  while IFS='=' read -r key value; do
    case $key in
      system) cross_system=$value ;;
      cpu) cross_cpu=$value ;;
      cpu_family) cross_cpu_family=$value ;;
      host) cross_host=$value ;;
      cc) cross_cc=$value ;;
      cxx) cross_cxx=$value ;;
      windres) cross_windres=$value ;;
      pe_format) cross_pe_format=$value ;;
      *) echo "$(basename "$0"): '$key' in the description of '$1' is not known here" >&2; exit 1 ;;
    esac
  done <<< "$description"
  cross_ar=$cross_host-ar
  cross_strip=$cross_host-strip
  cross_objdump=$cross_host-objdump
  cross_toolchain=$win_cross_cmake_dir/mingw-$1.cmake
}

# write_meson_cross_file FILE: the selected architecture as meson's cross file.
write_meson_cross_file() {
  cat > "$1" <<EOF
[binaries]
c = '$cross_cc'
ar = '$cross_ar'
strip = '$cross_strip'
windres = '$cross_windres'

[host_machine]
system = '${cross_system,,}'
cpu_family = '$cross_cpu_family'
cpu = '$cross_cpu'
endian = 'little'
EOF
}

# check_dll_imports [--alone] DIR FILE...: each FILE in DIR must be built for the selected
# architecture, and whatever it imports beyond Windows itself (a compiler runtime, zlib or
# another lib*.dll) must lie beside it in DIR, as AviSynth+'s runtime DLLs travel with it.
# --alone: the files travel alone into a temporary folder, so they may import no such DLL at
# all. Lists each file's imports.
check_dll_imports() {
  local alone=0 dir f imports name bad=0
  [ "$1" = --alone ] && { alone=1; shift; }
  dir=$1
  shift
  for f in "$@"; do
    [ -f "$dir/$f" ] || { echo "missing: $f"; bad=1; continue; }
    [[ $("$cross_objdump" -f "$dir/$f") == *"file format $cross_pe_format"* ]] || { echo "$f is not $cross_pe_format"; bad=1; }
    imports=$("$cross_objdump" -p "$dir/$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
    # shellcheck disable=SC2086,SC2116 # the names on one line
    echo "$f: $(echo $imports)"
    for name in $imports; do
      case ${name,,} in
        lib* | zlib*)
          if [ $alone = 1 ]; then
            echo "$f imports $name, but it travels alone"; bad=1
          elif [ ! -f "$dir/$name" ]; then
            echo "$f imports $name, which does not lie beside it"; bad=1
          fi ;;
      esac
    done
  done
  return $bad
}

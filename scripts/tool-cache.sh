# Sourced by the scripts that build third-party tools from Debian's source packages
# (build-win-tools, build-native-ffmpeg). They keep their results in a cache folder outside
# the clone, keyed by the source packages' versions and a recipe revision, so a second run
# takes seconds and an interrupted one resumes where it stopped.
#
#   KIVO_CACHE_DIR=DIR   cache root (default /var/cache/kivo-encoder, or
#                        ~/.cache/kivo-encoder where that is not writable)
#   KIVO_JOBS=N          parallel jobs (default: number of cores)
# shellcheck source=scripts/apt-source.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt-source.sh"

jobs=${KIVO_JOBS:-$(nproc)}

say() { echo "$tool_cache_name: $*" >&2; }
die() { say "$*"; exit 1; }

# tool_cache_open NAME TOOL...: checks the build tools, then takes the cache NAME for this
# process (a second caller waits and then finds the result). Sets cache and downloads.
tool_cache_open() {
  tool_cache_name=$1; shift
  local tool
  for tool in "$@" dpkg-source flock; do
    command -v "$tool" >/dev/null || die "$tool is missing: run scripts/setup"
  done
  # The system cache when we may write there (root, as on CI), else the user's own.
  local root=/var/cache/kivo-encoder
  if ! mkdir -p "$root" 2>/dev/null || [ ! -w "$root" ]; then
    root=${XDG_CACHE_HOME:-$HOME/.cache}/kivo-encoder
  fi
  root=${KIVO_CACHE_DIR:-$root}
  cache=$root/$tool_cache_name
  # The downloads are kept and shared, so the versions (and the cache keys) stay put until
  # someone deletes them; a re-run needs no network.
  downloads=$root/sources
  mkdir -p "$cache" "$downloads"
  exec 9>"$cache/.lock"
  flock 9
}

dsc_of() { ls "$downloads/$1"_*.dsc 2>/dev/null | head -n 1; }

# fetch_sources PKG...: downloads the source packages not yet in the cache.
fetch_sources() {
  local pkg
  exec 8>"$downloads/.lock"
  flock 8
  for pkg in "$@"; do
    if [ -z "$(dsc_of "$pkg")" ]; then
      say "fetching the $pkg source package"
      # Through a scratch folder: a download that fails half-way must leave no .dsc behind,
      # or the next run would take the package for fetched.
      local scratch; scratch=$(mktemp -d "$downloads/.fetch-XXXXXX")
      if ! fetch_source_package "$pkg" "$scratch" >&2 || ! ls "$scratch"/"$pkg"_*.dsc >/dev/null 2>&1; then
        rm -rf "$scratch"
        die "no source package for $pkg"
      fi
      mv "$scratch"/* "$downloads"/
      rm -rf "$scratch"
    fi
  done
  exec 8>&-
}

version_of() { local f; f=$(basename "$(dsc_of "$1")" .dsc); echo "${f#"$1"_}"; }

# The library file names (libavcodec.so.59, avcodec-59.dll ...) and our tools' sources
# follow FFmpeg 5.1.
require_ffmpeg_5_1() {
  case $(version_of ffmpeg) in 5.1.*) ;; *) die "FFmpeg 5.1 expected, the source package is $(version_of ffmpeg)" ;; esac
}

# tool_cache_begin KEY: sets out (the result folder) and work (its scratch folder). When
# the result exists already, prints it and ends the script.
tool_cache_begin() {
  out=$cache/$1
  if [ -f "$out/.complete" ]; then
    echo "$out" > "$cache/current"
    echo "$out"
    exit 0
  fi
  work=$cache/work/$1
  mkdir -p "$work"
}

# step NAME COMMAND...: runs the command once; its stamp lets a re-run skip it.
step() {
  local name=$1; shift
  [ -f "$work/$name.done" ] && return 0
  say "$name ..."
  local start=$SECONDS
  # A subshell of its own, so errexit holds inside the step (it would not in an if).
  local rc=0
  set +e
  (set -e; "$@") >"$work/$name.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -n 40 "$work/$name.log" >&2
    die "$name failed (full log: $work/$name.log)"
  fi
  touch "$work/$name.done"
  say "$name done in $((SECONDS - start)) s"
}

unpack() {
  local pkg=$1
  rm -rf "$work/src-$pkg"
  dpkg-source --no-check -x "$(dsc_of "$pkg")" "$work/src-$pkg"
}

# tool_cache_finish: marks the result complete, drops the scratch folder and prints the
# result's folder (the last line on standard output, also written to <cache>/current).
tool_cache_finish() {
  touch "$out/.complete"
  rm -rf "$work"
  rmdir "$cache/work" 2>/dev/null || true
  echo "$out" > "$cache/current"
  echo "$out"
}

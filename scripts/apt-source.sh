# Sourced by the set-up scripts: fetch_source_package PACKAGE DEST downloads a Debian
# source package into DEST through a scratch apt configuration derived from the
# machine's own source entries; the system's apt configuration and lists stay untouched.
fetch_source_package() {
  local pkg=$1 dest=$2
  local scratch; scratch=$(mktemp -d)
  mkdir -p "$scratch/lists/partial" "$scratch/cache/archives/partial" "$scratch/sources.list.d"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list > "$scratch/sources.list"
  else
    : > "$scratch/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$scratch/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" > "$scratch/sources.list.d/$(basename "$f")"
  done
  local opts=(-o "Dir::Etc::SourceList=$scratch/sources.list"
              -o "Dir::Etc::SourceParts=$scratch/sources.list.d"
              -o "Dir::State::Lists=$scratch/lists"
              -o "Dir::Cache=$scratch/cache"
              -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update -qq
  mkdir -p "$dest"
  (cd "$dest" && apt-get "${opts[@]}" source --download-only -qq "$pkg" </dev/null)
  rm -rf "$scratch"
}


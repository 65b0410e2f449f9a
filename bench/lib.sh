# What the benchmark scripts share; sourced by them, not run.

# The first line of a section: the command, the date and the machine, and the
# toolchains that built what was measured.
#   machine_line COMMAND
machine_line() {
  echo "\`$1\`, $(date -u +%Y-%m-%d), on $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//') with $(nproc) cores,"
  echo "$(sed -n 's/^PRETTY_NAME="\(.*\)"$/\1/p' /etc/os-release), $(rustc --version | cut -d' ' -f1-2), $(c++ --version | head -n1)."
}

# Puts the file SECTION where the sections headed `## HEADING` of OUTPUT were,
# each from its heading to the next heading of that level, or at its end when
# it has none of them; the rest of the file stays. OUTPUT - prints SECTION.
#   write_sections OUTPUT SECTION HEADING...
write_sections() {
  local output=$1 section=$2
  shift 2
  if [ "$output" = - ]; then
    cat "$section"
    return
  fi
  local headings
  headings=$(IFS='|'; echo "$*")
  [ -f "$output" ] || echo "# Performance" >"$output"
  local new
  new=$(mktemp)
  awk -v section="$section" -v pattern="^## ($headings)\$" '
    /^## / && skipping { skipping = 0 }
    $0 ~ pattern { skipping = 1; if (!done) { while ((getline line < section) > 0) print line; print ""; done = 1 } next }
    !skipping { print }
    END { if (!done) { print ""; while ((getline line < section) > 0) print line } }' "$output" >"$new"
  cat "$new" >"$output"
  rm -f "$new"
}

# The engine's default optimisation level, as the tree at DIR's build script
# sets it (in build-script/engine.rs, or in build.rs in older trees); empty
# when neither says.
#   engine_opt_of DIR
engine_opt_of() {
  local file
  for file in "$1/build-script/engine.rs" "$1/build.rs"; do
    [ -f "$file" ] || continue
    sed -n 's/.*else { return "\([0-3sgz]\)".into() };.*/\1/p' "$file"
  done | head -n1
}

# The environment of a default build, offline: no wrapper, cache or flags of
# the caller's, and a CARGO_HOME of its own in DIR that resolves crates.io's
# names in Debian's registry directory (scripts/install-deps bench installs
# the crates there).
#   offline_cargo DIR
offline_cargo() {
  unset CARGO_TARGET_DIR CARGO_BUILD_TARGET_DIR RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER RUSTFLAGS \
    CARGO_ENCODED_RUSTFLAGS CARGO_INCREMENTAL CARGO_BUILD_JOBS CXX CXXFLAGS AR NORVANE_MACROS_ENGINE_OPT \
    NORVANE_MACROS_DEBUG
  export CARGO_HOME=$1/cargo-home
  mkdir -p "$CARGO_HOME"
  cat >"$CARGO_HOME/config.toml" <<'TOML'
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
TOML
}

# A second tree of the crate to measure beside this one, for --against DIR
# or --rev REV: DIR as it stands, or REV of this repository exported into
# SCRATCH/before. Sets before_tree to its directory and before_label to how
# the tables name it.
#   before_tree_of KIND VALUE ROOT SCRATCH
before_tree_of() {
  case "$1" in
    dir)
      if [ ! -f "$2/Cargo.toml" ] || [ ! -f "$2/build.rs" ]; then
        echo "${0##*/}: $2 is no tree of norvane-macros" >&2
        exit 2
      fi
      before_tree=$(cd "$2" && pwd)
      before_label="\`$2\`"
      if git -C "$before_tree" rev-parse --short HEAD >/dev/null 2>&1; then
        before_label+=" ($(git -C "$before_tree" rev-parse --short HEAD)$(git -C "$before_tree" diff --quiet HEAD -- . 2>/dev/null || echo ', changed'))"
      fi
      ;;
    rev)
      local commit
      commit=$(git -C "$3" rev-parse --verify --short "$2^{commit}") || { echo "${0##*/}: no commit $2" >&2; exit 2; }
      before_tree=$4/before
      mkdir -p "$before_tree"
      git -C "$3" archive "$commit" | tar -x -C "$before_tree"
      before_label="\`$2\` ($commit)"
      ;;
  esac
}

# The median of whitespace-separated numbers, and the ratio A / B.
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
#   ratio A B [DIGITS]
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-1}" 'BEGIN { printf "%.*f", d, a / b }'; }

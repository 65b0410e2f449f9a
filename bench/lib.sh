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

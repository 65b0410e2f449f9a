#!/usr/bin/env bash
# The engine with other toolchains than the default build's, each built once
# and all at the same time:
# - clang 16 and clang 19 with libstdc++, and clang 16 with libc++ 16 (the
#   generation of Apple's Xcode 15) as the default `c++`: the Rust suites
#   (the expander that cargo builds among them) and the example;
# - Windows: the engine, the expander and the engine's tests cross-compiled
#   with MinGW-w64 and run under wine; the expander's output on the golden
#   inputs and the example byte for byte the Linux build's (LF line ends,
#   as Rust's tools write, whatever the input's);
# - compiler caches: with sccache as RUSTC_WRAPPER, and with CXX="ccache g++",
#   a second clean build into another target directory finds every engine
#   unit in the cache and gives the same engine archive.
#
# Usage: tests/toolchains.sh LINUX_EXPANDER [scratch-dir [check...]]
#   LINUX_EXPANDER  the Linux build's norvane-expand, to compare with
#   check           clang16, clang19, libcxx, windows, sccache or ccache (default: all)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
expander=$(realpath "${1:?usage: tests/toolchains.sh LINUX_EXPANDER [scratch-dir]}")
scratch=${2:-$(mktemp -d)}
mkdir -p "$scratch"
scratch=$(realpath "$scratch")
jobs=$(nproc)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# What the checks measure is the toolchain they name, not the caller's.
unset CXX CXXFLAGS AR CXXSTDLIB RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER CARGO_TARGET_DIR NORVANE_MACROS_ENGINE_OPT

# The Rust suites and the example, with the compiler these variables choose.
rust_suites() {
  export CARGO_TARGET_DIR=$scratch/$1
  shift
  env "$@" cargo test --manifest-path "$root/Cargo.toml" --workspace --quiet
  env "$@" cargo run --manifest-path "$root/Cargo.toml" --quiet --example service >/dev/null
}

libcxx() {
  # The default `c++`, here clang 16: the build learns from the compiler that
  # it is clang, and CXXSTDLIB=c++ alone compiles against libc++ too.
  local bin=$scratch/libcxx16-bin
  mkdir -p "$bin"
  ln -sf "$(command -v clang++-16)" "$bin/c++"
  rust_suites libcxx16 PATH="$bin:$PATH" CXXSTDLIB=c++
  # The C++ runtime in the proc-macro is libc++'s, not libstdc++'s. The engine
  # calls nothing of the standard library's but its allocation, so the
  # runtime shows in its support code: libc++abi's type information, and
  # none of libstdc++'s own namespace.
  local so
  for so in "$scratch"/libcxx16/debug/deps/libnorvane_macros-*.so; do
    [ "$(nm "$so" | grep -c '_ZN10__cxxabiv116__shim_type_info')" -gt 0 ] ||
      { echo "$so holds no libc++abi code"; return 1; }
    [ "$(nm "$so" | grep -c '_ZN9__gnu_cxx')" -eq 0 ] || { echo "$so holds libstdc++ code"; return 1; }
  done
}

windows() {
  local build=$scratch/mingw exe
  cmake -S "$root" -B "$build" -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix \
    -DCMAKE_EXE_LINKER_FLAGS=-static -DNVM_BUILD_TESTS=ON -DNVM_WERROR=ON \
    -DNVM_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
  cmake --build "$build" -j "$jobs" --target engine_tests norvane-expand >/dev/null
  export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # A new prefix is set up by processes that go on after the first program
  # ends and may write to its output: set it up, and wait until wine is
  # idle, before any output is compared.
  "$wine" wineboot.exe --init >/dev/null 2>&1 || true
  "$wineserver" -w 2>/dev/null || true
  "$wine" "$build/engine/engine_tests.exe" --gtest_brief=1
  exe=$build/engine/norvane-expand.exe

  # Standard output and error, then the exit status, as the golden test reads them.
  expand() {
    local status=0
    "$@" 2>&1 || status=$?
    echo "[exit $status]"
  }
  # The golden inputs, as the Linux build expands them (which the golden test
  # holds to their expectations).
  local golden=$root/engine/tests/golden rs name first args status=0
  for rs in "$golden"/*.rs; do
    # A first line `// args: ARGS` gives the expander ARGS, as in the golden test.
    args=()
    first=$(head -n 1 "$rs")
    [[ $first != "// args: "* ]] || read -ra args <<<"${first#"// args: "}"
    name=$(basename "$rs")
    if ! cmp -s <(cd "$golden" && expand "$wine" "$exe" "${args[@]}" "$name") \
      <(cd "$golden" && expand "$expander" "${args[@]}" "$name"); then
      echo "windows: the expander's output on $name differs from the Linux build's"
      status=1
    fi
  done
  # The example, and a source with CRLF line ends on standard input.
  if ! cmp -s <(cd "$root" && expand "$wine" "$exe" examples/service.rs) \
    <(cd "$root" && expand "$expander" examples/service.rs); then
    echo "windows: the expander's output on examples/service.rs differs from the Linux build's"
    status=1
  fi
  sed 's/$/\r/' "$golden/from_request_errors.rs" >"$scratch/crlf.rs"
  if ! cmp -s <(expand "$wine" "$exe" - <"$scratch/crlf.rs") <(expand "$expander" - <"$scratch/crlf.rs"); then
    echo "windows: the expander's output on a CRLF source differs from the Linux build's"
    status=1
  fi
  # The prefix's server outlives the programs and still writes to the prefix
  # for a moment: stop it and wait, so that the scratch directory can go.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  return "$status"
}

# Two clean builds of the crate into two target directories with a compiler
# cache; `hits` prints how many C++ compiles the second found in the cache.
cached_twice() {
  local name=$1 hits=$2 units archives
  shift 2
  for n in 1 2; do
    [ "$n" = 1 ] || "$@" --zero-stats >/dev/null
    env "${cache_env[@]}" cargo build --manifest-path "$root/Cargo.toml" --quiet -p norvane-macros \
      --target-dir "$scratch/$name-$n"
  done
  mapfile -t archives < <(find "$scratch/$name-1" "$scratch/$name-2" -name 'libnorvane_engine.a' | sort)
  units=$(find "$scratch/$name-1" -path '*/engine-obj/*.o' | wc -l)
  [ "${#archives[@]}" -eq 2 ] && [ "$units" -gt 0 ] || { echo "$name: no engine built"; return 1; }
  [ "$($hits)" -eq "$units" ] || { echo "$name: $($hits) of $units engine units found in the cache"; return 1; }
  cmp "${archives[0]}" "${archives[1]}" || { echo "$name: the cached build's engine differs"; return 1; }
  echo "$name: all $units engine units of the second build came from the cache, the same bytes"
}

sccache_check() {
  # A server of its own: its own cache, port and statistics.
  # (The check runs in a subshell of its own: its EXIT is the check's end.)
  export SCCACHE_DIR=$scratch/sccache-dir SCCACHE_SERVER_PORT=$((20000 + RANDOM % 20000)) SCCACHE_IDLE_TIMEOUT=120
  sccache --start-server >/dev/null
  trap 'sccache --stop-server >/dev/null 2>&1 || true' EXIT
  cache_env=(RUSTC_WRAPPER=sccache)
  hits() { sccache --show-stats --stats-format json | sed -n 's/.*"cache_hits":{"counts":{[^}]*"C\/C++":\([0-9]*\).*/\1/p'; }
  cached_twice sccache hits sccache
}

ccache_check() {
  export CCACHE_DIR=$scratch/ccache-dir
  cache_env=(CXX="ccache g++")
  hits() { ccache --print-stats | awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { n += $2 } END { print n + 0 }'; }
  cached_twice ccache hits ccache
}

checks=(clang16 clang19 libcxx windows sccache ccache)
[ $# -le 2 ] || checks=("${@:3}")
clang16() { rust_suites clang16 CXX=clang++-16; }
clang19() { rust_suites clang19 CXX=clang++-19; }
declare -A pid
for check in "${checks[@]}"; do
  case "$check" in
    sccache | ccache) fn=${check}_check ;;
    *) fn=$check ;;
  esac
  ("$fn") >"$scratch/$check.log" 2>&1 &
  pid[$check]=$!
done
failed=()
for check in "${checks[@]}"; do
  if ! wait "${pid[$check]}"; then
    failed+=("$check")
    echo "toolchains: $check failed:"
    sed 's/^/  /' "$scratch/$check.log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "toolchains: ${#failed[@]} of ${#checks[@]} failed (${failed[*]})"
  exit 1
fi
echo "toolchains: ${#checks[@]} passed (${checks[*]})"
[ -n "${2:-}" ] || rm -rf "$scratch"

#!/usr/bin/env bash
# Two clean builds of the same tree must produce the same bytes.
#
# Builds, from nothing, the proc-macro (with its C++ engine), the stand-in
# framework, both run-pass crates (mostly derive output) and the service
# example; moves the target directory aside and does it again into the same
# path, so that paths embedded in debug info and metadata are the same, with
# another job count (as another machine would); then compares every artifact
# of the two builds. A difference is a leak of something other than the
# sources into the output (time, randomness, iteration order, addresses,
# parallelism).
#
# Usage: tests/reproducible-build.sh [scratch-dir]   (takes two full builds)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:-$(mktemp -d)}
mkdir -p "$scratch"
target="$scratch/target"
rm -rf "$target" "$scratch/first" "$scratch/second"

build() {
    # Incremental state is per target dir and not an artifact; leave it out.
    export CARGO_TARGET_DIR="$target" CARGO_INCREMENTAL=0
    cargo build --quiet --jobs "$1" --manifest-path "$root/Cargo.toml" \
        -p norvane-tests-edition2021 -p norvane-tests-edition2024
    cargo build --quiet --jobs "$1" --manifest-path "$root/Cargo.toml" -p norvane-tests --example service
}

jobs=$(nproc)
build "$jobs" && mv "$target" "$scratch/first"
build "$((jobs > 2 ? 2 : 1))" && mv "$target" "$scratch/second"

# Everything rustc, the C++ compiler and the linkers wrote, and what build
# scripts printed; cargo's own bookkeeping (.fingerprint, incremental) is not
# an artifact.
artifacts() {
    (cd "$1/debug" && find deps examples build -type f | LC_ALL=C sort)
}

status=0
if ! diff <(artifacts "$scratch/first") <(artifacts "$scratch/second") >/dev/null; then
    echo "the two builds produced different sets of files:"
    diff <(artifacts "$scratch/first") <(artifacts "$scratch/second") || true
    status=1
fi
count=0
while read -r file; do
    count=$((count + 1))
    if ! cmp -s "$scratch/first/debug/$file" "$scratch/second/debug/$file"; then
        echo "differs: $file"
        status=1
    fi
done < <(artifacts "$scratch/first")

if [ "$count" -eq 0 ]; then
    echo "no artifacts found under $scratch/first/debug"
    exit 1
fi
if [ "$status" -eq 0 ]; then
    echo "reproducible: $count artifacts identical across two clean builds"
    [ -z "${1:-}" ] && rm -rf "$scratch"
fi
exit "$status"

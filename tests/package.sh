#!/usr/bin/env bash
# The package as a user gets it: `cargo package` must warn about nothing;
# the packaged crate, unpacked, must pass its own `cargo test` (as a
# distribution that packages it runs it), and build and run as a dependency
# of a service that uses every derive (tests/package/uses_every_derive.rs),
# with the stand-in framework taking the packaged crate in place of the
# repository's. Offline: no registry is needed or asked.
#
# Usage: tests/package.sh [scratch-dir]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:-$(mktemp -d)}
rm -rf "$scratch" && mkdir -p "$scratch"
export CARGO_TARGET_DIR="$scratch/target"

# The build of the packaged crate is the service's below.
cargo package --offline --allow-dirty --no-verify --manifest-path "$root/Cargo.toml" -p norvane-macros 2>"$scratch/package.log"
if grep -q '^warning' "$scratch/package.log"; then
  cat "$scratch/package.log" >&2
  echo "package: cargo package warns" >&2
  exit 1
fi
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' "$root/Cargo.toml" | head -1)
tar -xzf "$CARGO_TARGET_DIR/package/norvane-macros-$version.crate" -C "$scratch"
packaged="$scratch/norvane-macros-$version"

# Its own tests, from the unpacked crate alone.
(cd "$packaged" && cargo test --offline --quiet --target-dir "$scratch/target-unpacked") >"$scratch/test.log" 2>&1 || {
  cat "$scratch/test.log" >&2
  echo "package: cargo test fails in the unpacked crate" >&2
  exit 1
}
if grep -q '^warning' "$scratch/test.log"; then
  cat "$scratch/test.log" >&2
  echo "package: cargo test warns in the unpacked crate" >&2
  exit 1
fi

# The stand-ins, each naming the packaged crate where it named the repository.
cp -r "$root/platform" "$scratch/platform"
rm -rf "$scratch"/platform/*/tests
sed -i "s|norvane-macros = { path = \"../..\" }|norvane-macros = { path = \"$packaged\" }|" \
  "$scratch"/platform/*/Cargo.toml
for standin in norvane norvane_extra; do
  grep -q "path = \"$packaged\"" "$scratch/platform/$standin/Cargo.toml" || {
    echo "package: platform/$standin/Cargo.toml no longer names the crate as path = \"../..\"" >&2
    exit 1
  }
done

mkdir -p "$scratch/service/src"
cp "$root/tests/package/uses_every_derive.rs" "$scratch/service/src/main.rs"
cat >"$scratch/service/Cargo.toml" <<TOML
[package]
name = "service"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
norvane = { path = "../platform/norvane" }
norvane_extra = { path = "../platform/norvane_extra" }

[workspace]
TOML
cargo run --offline --quiet --manifest-path "$scratch/service/Cargo.toml" 2>"$scratch/build.log" || {
  cat "$scratch/build.log" >&2
  exit 1
}
if grep -q '^warning' "$scratch/build.log"; then
  cat "$scratch/build.log" >&2
  echo "package: building the packaged crate warns" >&2
  exit 1
fi
[ -z "${1:-}" ] && rm -rf "$scratch"
exit 0

//! Compiles the C++ engine into a static library and links it, together with
//! the C++ standard library the target calls for, into the proc-macro.
//!
//! The proc-macro is a shared object that rustc loads into its own process,
//! where rustc's LLVM already uses a C++ runtime. Where that runtime is
//! libstdc++ (GNU/Linux), the engine brings its own copy, linked statically,
//! and exports none of it: no C++ symbol of ours can bind to rustc's, nor
//! rustc's to ours. Elsewhere it links the platform's library as the
//! platform ships it.
//!
//! Environment (for each of `CXX`, `CXXFLAGS`, `AR` and `CXXSTDLIB`, the
//! first that is set of `VAR_<target>`, `VAR_<target_with_underscores>`,
//! `HOST_VAR` (`TARGET_VAR` when cross-compiling), `VAR`):
//! - `CXX`: the C++ compiler; by default `c++`, `cl.exe` for MSVC targets,
//!   `<prefix>-g++` when cross-compiling to GNU/Linux or MinGW. A value that
//!   is not a path to a file is split at ASCII whitespace into a program and
//!   leading arguments; a first word that is a compiler cache or distributor
//!   (`ccache g++`, `sccache clang++`) runs the compiler. Without one,
//!   `RUSTC_WRAPPER` naming sccache wraps the compiler as it wraps rustc.
//! - `CXXFLAGS`: extra flags, split at ASCII whitespace, placed after ours.
//! - `AR`: the archiver; by default `ar`, `lib.exe` for MSVC targets.
//! - `CXXSTDLIB`: the C++ standard library to link (empty: none); by
//!   default the one that `-stdlib=` in `CXXFLAGS` names, else the
//!   platform's (libstdc++, libc++ on Apple's systems, FreeBSD and OpenBSD,
//!   none for MSVC, whose runtime is implicit).
//! - `MACOSX_DEPLOYMENT_TARGET`: the oldest macOS to run on.
//! - `NORVANE_MACROS_ENGINE_OPT` (this one alone, no prefixes): the engine's
//!   optimisation level, one of `0 1 2 3 s z g`, default `g`: Cargo builds
//!   proc-macros unoptimised, which would leave the engine slow, and `-Og`
//!   is the cheapest level to compile that is fast enough
//!   (docs/PERFORMANCE.md has the measurements).
//!
//! Every value is read as UTF-8 text; one that is not stops the build.
//!
//! The decisions are in `plan`, from the target (Cargo's `CARGO_CFG_TARGET_*`),
//! these variables, and which compiler `CXX` is, as the compiler says when it
//! preprocesses a probe (`__clang__`, `_MSC_VER`, `__GNUC__`); `compile` and
//! `link` run them, as `engine` calls them: the expander's build script
//! (tools/norvane-expand) shares the same modules.
//!
//! Cargo compiles this script in every clean build, before any C++ compiles:
//! it is plain code (docs/ARCHITECTURE.md, "Plain Rust where every clean
//! build compiles it"), every command made by one builder
//! (`compile::command`).

#[path = "build-script/compile.rs"]
mod compile;
#[path = "build-script/engine.rs"]
mod engine;
#[path = "build-script/env.rs"]
mod env;
#[path = "build-script/link.rs"]
mod link;
#[path = "build-script/plan.rs"]
mod plan;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let root = env::cargo_var("CARGO_MANIFEST_DIR", false);
    let debug_checks = std::env::var_os("CARGO_FEATURE_DEBUG_CHECKS").is_some();
    engine::build(&engine::Build { root: &root, extra: &[], extra_prelude: "", debug_checks });
}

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
//!   is not a path to a file is split at whitespace into a program and
//!   leading arguments; a first word that is a compiler cache or distributor
//!   (`ccache g++`, `sccache clang++`) runs the compiler. Without one,
//!   `RUSTC_WRAPPER` naming sccache wraps the compiler as it wraps rustc.
//! - `CXXFLAGS`: extra flags, split at whitespace, placed after ours.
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
//! The decisions are in `plan`, from the target and these variables alone;
//! `compile` and `link` run them.
//!
//! Cargo compiles this script unoptimised in every clean build, before any
//! C++ compiles, with a codegen unit for each module of the standard library
//! whose generic or inline code it uses: a few milliseconds of CPU each. So
//! it is written plainly: loops and matches rather than iterator adapters and
//! closures handed to combinators, insertion sorts, fixed lists as slices,
//! and every command made by one builder (`compile::command`).

#[path = "build-script/compile.rs"]
mod compile;
#[path = "build-script/env.rs"]
mod env;
#[path = "build-script/jobserver.rs"]
mod jobserver;
#[path = "build-script/link.rs"]
mod link;
#[path = "build-script/plan.rs"]
mod plan;

use env::{cargo_var, fail, Env};
use std::ffi::OsString;
use std::path::{Path, PathBuf};

const OPT_VAR: &str = "NORVANE_MACROS_ENGINE_OPT";

fn main() {
    let manifest_dir = PathBuf::from(cargo_var("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(cargo_var("OUT_DIR"));
    let target = cargo_var("TARGET");
    let host = cargo_var("HOST");
    let jobs = cargo_var("NUM_JOBS").parse::<usize>().unwrap_or(1).max(1);
    let mut crt_static = false;
    if let Ok(features) = std::env::var("CARGO_CFG_TARGET_FEATURE") {
        for feature in features.split(',') {
            crt_static |= feature == "crt-static";
        }
    }

    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=build-script");
    // Everything the build reads below the engine: headers and sources.
    println!("cargo:rerun-if-changed=engine/include");
    println!("cargo:rerun-if-changed=engine/src");

    let env = Env { kind: if host == target { "HOST" } else { "TARGET" }, target: target.clone() };
    let opt = opt_level(&env);
    let engine = manifest_dir.join("engine");
    let src_root = engine.join("src");
    let include_dirs = [engine.join("include").into_os_string(), src_root.clone().into_os_string()];
    let prefix_maps = [(manifest_dir.clone().into_os_string(), ".")];
    let lookup = |name: &str| env.lookup(name);
    let on_path = |program: &str| found_on_path(program);
    let is_file = |value: &std::ffi::OsStr| Path::new(value).is_file();
    let inputs = plan::Inputs {
        target: &target,
        host: &host,
        var: &lookup,
        on_path: &on_path,
        is_file: &is_file,
        opt: &opt,
        crt_static,
        include_dirs: &include_dirs,
        prefix_maps: &prefix_maps,
    };
    let plan = match plan::plan(&inputs) {
        Ok(plan) => plan,
        Err(message) => fail(format_args!("{message}")),
    };

    let sources = compile::find_sources(&src_root);
    if sources.is_empty() {
        fail(format_args!("no .cpp file under {}", src_root.display()));
    }
    let level = compile::probe_level(&plan, &out_dir);
    let units = compile::plan_units(&src_root, &out_dir, &sources, plan.object_extension);
    compile::compile_all(&plan, level, &out_dir, &units, jobs.min(units.len()));
    let mut objects: Vec<OsString> = Vec::new();
    for unit in units {
        objects.push(unit.object);
    }
    link::archive(&plan, &out_dir, &objects);
    link::link(&plan, &out_dir);
}

fn opt_level(env: &Env) -> String {
    let Some(value) = env.var(OPT_VAR) else { return "g".into() };
    let value = value.to_string_lossy().trim().to_owned();
    if value.is_empty() {
        return "g".into();
    }
    if !matches!(value.as_str(), "0" | "1" | "2" | "3" | "s" | "z" | "g") {
        fail(format_args!("{OPT_VAR}={value:?}: expected one of 0 1 2 3 s z g"));
    }
    value
}

/// Whether `program` is a file in one of `PATH`'s directories.
fn found_on_path(program: &str) -> bool {
    let Some(path) = std::env::var_os("PATH") else { return false };
    for dir in std::env::split_paths(&path) {
        if dir.join(program).is_file() {
            return true;
        }
    }
    false
}

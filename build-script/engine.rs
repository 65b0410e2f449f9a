//! The whole build of the engine, as the proc-macro's build script and the
//! expander's (tools/norvane-expand) run it: the plan for the target and the
//! compiler, the engine's sources as one unity unit and, for the expander,
//! the sources of its own as one more; compiled, archived into one library,
//! and linked with the C++ runtime the plan names.

use crate::env::{cargo_var, cfg_var, fail, Vars};
use crate::{compile, link, plan};
use std::ffi::{OsStr, OsString};
use std::fs;
use std::path::{Path, PathBuf};

const OPT_VAR: &str = "NORVANE_MACROS_ENGINE_OPT";

/// What one package builds.
pub struct Build<'a> {
    /// The checkout's root, above `engine/`.
    pub root: &'a Path,
    /// Sources compiled beside the engine as a unit of their own, relative to
    /// `engine/` (which is on the include path then), and the lines put
    /// before them in that unit. None for the proc-macro.
    pub extra: &'a [&'a str],
    pub extra_prelude: &'a str,
}

pub fn build(build: &Build<'_>) {
    let out_dir = PathBuf::from(cargo_var("OUT_DIR"));
    let target = cargo_var("TARGET");
    let host = cargo_var("HOST");
    let arch = cfg_var("CARGO_CFG_TARGET_ARCH");
    let vendor = cfg_var("CARGO_CFG_TARGET_VENDOR");
    let os = cfg_var("CARGO_CFG_TARGET_OS");
    let target_env = cfg_var("CARGO_CFG_TARGET_ENV");
    let mut crt_static = false;
    if let Ok(features) = std::env::var("CARGO_CFG_TARGET_FEATURE") {
        for feature in features.split(',') {
            crt_static |= feature == "crt-static";
        }
    }

    let engine = build.root.join("engine");
    let src_root = engine.join("src");
    // Everything the build reads: its own code, and the engine's headers
    // and sources (and the tools', for the expander).
    println!("cargo:rerun-if-changed={}", build.root.join("build-script").display());
    println!("cargo:rerun-if-changed={}", engine.join("include").display());
    println!("cargo:rerun-if-changed={}", src_root.display());
    if !build.extra.is_empty() {
        println!("cargo:rerun-if-changed={}", engine.join("tools").display());
    }

    let vars = Vars { kind: if host == target { "HOST" } else { "TARGET" }, target: target.clone() };
    let opt = opt_level(&vars);
    let mut include_dirs = Vec::new();
    include_dirs.push(engine.join("include").into_os_string());
    include_dirs.push(src_root.clone().into_os_string());
    if !build.extra.is_empty() {
        include_dirs.push(engine.clone().into_os_string());
    }
    let prefix_maps = [(build.root.as_os_str().to_owned(), ".")];
    let probe = OsString::from("engine-probe.cpp");
    if let Err(e) = fs::write(out_dir.join(&probe), plan::PROBE) {
        fail(format_args!("cannot write {}: {e}", out_dir.join(&probe).display()));
    }
    let lookup = |name: &str| vars.lookup(name);
    let on_path = |program: &str| found_on_path(program);
    let is_file = |value: &OsStr| Path::new(value).is_file();
    let preprocess = |program: &OsStr, args: &[OsString]| compile::preprocess(program, args, &probe, &out_dir);
    let inputs = plan::Inputs {
        target: &target,
        host: &host,
        arch: &arch,
        vendor: &vendor,
        os: &os,
        env: &target_env,
        var: &lookup,
        on_path: &on_path,
        is_file: &is_file,
        preprocess: &preprocess,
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
    compile::unit_dirs(&out_dir);
    let ext = plan.object_extension;
    let mut units = Vec::new();
    units.push(compile::unit(&out_dir, "0", &src_root, &sources, "", ext));
    if !build.extra.is_empty() {
        let mut extra = Vec::new();
        for source in build.extra {
            extra.push(engine.join(source));
        }
        units.push(compile::unit(&out_dir, "extra", &engine, &extra, build.extra_prelude, ext));
    }
    // One after the other, on the one job Cargo gave the script.
    let mut objects: Vec<OsString> = Vec::new();
    for unit in units {
        compile::compile(&plan, &out_dir, &unit);
        objects.push(unit.object);
    }
    link::archive(&plan, &out_dir, &objects);
    link::link(&plan, &out_dir);
}

fn opt_level(vars: &Vars) -> String {
    let Some(value) = vars.var(OPT_VAR) else { return "g".into() };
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

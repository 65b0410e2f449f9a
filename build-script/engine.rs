//! The whole build of the engine, as the proc-macro's build script and the
//! expander's (tools/norvane-expand) run it: the plan for the target, the
//! engine's sources as its unity units, and, for the expander, the sources of
//! its own as one more unit; all compiled, archived into one library, and
//! linked with the C++ runtime the plan names.

use crate::env::{cargo_var, fail, Env};
use crate::{compile, link, plan};
use std::ffi::OsString;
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
    /// With the checks of `debug_handler` and `debug_middleware`: the
    /// proc-macro's feature `debug-checks`. Without it the engine is built
    /// without the sources under `DEBUG_CHECKS_DIR` and knows no attribute.
    pub debug_checks: bool,
}

/// The sources of the attributes' checks, under `engine/src/`.
const DEBUG_CHECKS_DIR: &str = "debug_handler";

pub fn build(build: &Build<'_>) {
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

    let env = Env { kind: if host == target { "HOST" } else { "TARGET" }, target: target.clone() };
    let opt = opt_level(&env);
    let mut include_dirs = Vec::new();
    include_dirs.push(engine.join("include").into_os_string());
    include_dirs.push(src_root.clone().into_os_string());
    if !build.extra.is_empty() {
        include_dirs.push(engine.clone().into_os_string());
    }
    let prefix_maps = [(build.root.as_os_str().to_owned(), ".")];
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

    let mut sources = compile::find_sources(&src_root);
    let mut prelude = "#define NVM_DEBUG_CHECKS 1\n";
    if !build.debug_checks {
        let checks = src_root.join(DEBUG_CHECKS_DIR);
        let mut kept = Vec::with_capacity(sources.len());
        for source in sources {
            if !source.starts_with(&checks) {
                kept.push(source);
            }
        }
        sources = kept;
        prelude = "";
    }
    if sources.is_empty() {
        fail(format_args!("no .cpp file under {}", src_root.display()));
    }
    let level = compile::probe_level(&plan, &out_dir);
    let mut units = compile::plan_units(&src_root, &out_dir, &sources, prelude, plan.object_extension);
    if !build.extra.is_empty() {
        let mut extra = Vec::new();
        for source in build.extra {
            extra.push(engine.join(source));
        }
        units.push(compile::unit(&out_dir, "extra", &engine, &extra, build.extra_prelude, plan.object_extension));
    }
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

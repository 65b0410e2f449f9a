//! The whole build of the engine, as the proc-macro's build script and the
//! expander's (tools/norvane-expand) run it: the plan for the target and the
//! compiler, the engine's sources as one unity unit and, for the expander,
//! the sources of its own as one more; compiled, archived into one library,
//! and linked with the C++ runtime the plan names.

use crate::env::{cargo_var, fail, Vars};
use crate::plan::{cat, next_part, trim, Answer, Machine};
use crate::{compile, link, plan};
use std::fs;

const OPT_VAR: &str = "NORVANE_MACROS_ENGINE_OPT";

/// What one package builds.
pub struct Build<'a> {
    /// The checkout's root, above `engine/`.
    pub root: &'a str,
    /// Sources compiled beside the engine as a unit of their own, relative to
    /// `engine/` (which is on the include path then), and the lines put
    /// before them in that unit. None for the proc-macro.
    pub extra: &'a [&'a str],
    pub extra_prelude: &'a str,
    /// With the checks of `debug_handler` and `debug_middleware`: the
    /// proc-macro's feature `debug-checks`. Without it the engine is built
    /// without its sources under `engine/src/debug_handler` and knows no
    /// attribute.
    pub debug_checks: bool,
}

/// The machine as the plan asks it: the user's variables, `PATH`, files,
/// and the compiler run on the probe in `OUT_DIR`.
struct Host<'a> {
    vars: Vars,
    out_dir: &'a str,
}

/// The probe's file, in `OUT_DIR`.
const PROBE_FILE: &str = "engine-probe.cpp";

impl Machine for Host<'_> {
    fn var(&self, base: &str) -> Option<(String, String)> {
        self.vars.lookup(base)
    }

    fn on_path(&self, program: &str) -> bool {
        // Not a variable of the build's: where the compiler is found, not
        // what is built.
        let Ok(path) = std::env::var("PATH") else { return false };
        let mut at = 0;
        while let Some(dir) = next_part(&path, if cfg!(windows) { b';' } else { b':' }, &mut at) {
            if !dir.is_empty() && compile::is_file(&cat(&[dir, "/", program])) {
                return true;
            }
        }
        false
    }

    fn is_file(&self, value: &str) -> bool {
        compile::is_file(value)
    }

    fn preprocess(&self, program: &str, args: &[String]) -> Answer {
        compile::preprocess(program, args, PROBE_FILE, self.out_dir)
    }
}

pub fn build(build: &Build<'_>) {
    let out_dir = cargo_var("OUT_DIR", false);
    let target = cargo_var("TARGET", false);
    let host = cargo_var("HOST", false);
    let mut crt_static = false;
    let features = cargo_var("CARGO_CFG_TARGET_FEATURE", true);
    let mut at = 0;
    while let Some(feature) = next_part(&features, b',', &mut at) {
        crt_static |= matches!(feature, "crt-static");
    }

    let root = build.root;
    // Everything the build reads: its own code, and the engine's headers
    // and sources (and the tools', for the expander).
    println!("cargo:rerun-if-changed={root}/build-script");
    println!("cargo:rerun-if-changed={root}/engine/include");
    println!("cargo:rerun-if-changed={root}/engine/src");
    println!("cargo:rerun-if-changed={root}/engine/unity.cpp");
    if !build.extra.is_empty() {
        println!("cargo:rerun-if-changed={root}/engine/tools");
    }

    let vars = Vars { kind: if host == target { "HOST" } else { "TARGET" }, target: target.clone() };
    let opt = opt_level(&vars);
    let mut include_dirs = Vec::new();
    include_dirs.push(cat(&[root, "/engine/include"]));
    include_dirs.push(cat(&[root, "/engine/src"]));
    if !build.extra.is_empty() {
        include_dirs.push(cat(&[root, "/engine"]));
    }
    let machine = Host { vars, out_dir: &out_dir };
    if let Err(e) = fs::write(cat(&[&out_dir, "/", PROBE_FILE]), plan::PROBE) {
        fail(format_args!("cannot write {out_dir}/{PROBE_FILE}: {e}"));
    }
    let inputs = plan::Inputs {
        target: &target,
        host: &host,
        arch: &cargo_var("CARGO_CFG_TARGET_ARCH", false),
        vendor: &cargo_var("CARGO_CFG_TARGET_VENDOR", true),
        os: &cargo_var("CARGO_CFG_TARGET_OS", false),
        env: &cargo_var("CARGO_CFG_TARGET_ENV", true),
        machine: &machine,
        opt: &opt,
        crt_static,
        debug_checks: build.debug_checks,
        include_dirs: &include_dirs,
        checkout: root,
    };
    let plan = match plan::plan(&inputs) {
        Ok(plan) => plan,
        Err(message) => fail(format_args!("{message}")),
    };

    compile::fresh_dir(&out_dir, "engine-obj");
    let ext = plan.object_extension;
    let mut objects = Vec::new();
    // The engine is one unit whatever the machine (docs/ARCHITECTURE.md,
    // "Building and linking", says why); the units are compiled one after
    // the other, on the one job Cargo gave the script.
    let mut unit =
        compile::Unit { source: cat(&[root, "/engine/unity.cpp"]), object: cat(&["engine-obj/unity.", ext]) };
    compile::compile(&plan, &out_dir, &unit);
    objects.push(unit.object);
    if !build.extra.is_empty() {
        compile::fresh_dir(&out_dir, "engine-unity");
        unit = compile::unit(&out_dir, "extra", build.extra, build.extra_prelude, ext);
        compile::compile(&plan, &out_dir, &unit);
        objects.push(unit.object);
    }
    link::archive(&plan, &out_dir, &objects);
    link::link(&plan, &out_dir);
}

fn opt_level(vars: &Vars) -> String {
    let Some(value) = vars.var(OPT_VAR) else { return "g".into() };
    let value = trim(&value);
    if value.is_empty() {
        return "g".into();
    }
    if !matches!(value, "0" | "1" | "2" | "3" | "s" | "z" | "g") {
        fail(format_args!("{OPT_VAR}={value:?}: expected one of 0 1 2 3 s z g"));
    }
    value.to_owned()
}

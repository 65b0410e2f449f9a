//! The build script's inputs: what Cargo sets, and the user's variables,
//! looked up the way build scripts conventionally do.

use std::env;
use std::ffi::OsString;
use std::process;

/// A variable that Cargo sets for build scripts. `rerun-if-env-changed` is
/// meaningless for these (Cargo compares its own environment), so they are
/// read directly.
pub fn cargo_var(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| fail(format_args!("Cargo did not set {name}")))
}

/// Reads user variables, telling Cargo about each one looked at.
pub struct Env {
    /// `HOST` when building for the machine that builds, else `TARGET`.
    pub kind: &'static str,
    pub target: String,
}

impl Env {
    pub fn var(&self, name: &str) -> Option<OsString> {
        println!("cargo:rerun-if-env-changed={name}");
        env::var_os(name)
    }

    /// The first that is set of `<base>_<target>`,
    /// `<base>_<target_with_underscores>`, `HOST_<base>` (`TARGET_<base>` when
    /// cross-compiling) and `<base>`: its name and value. A name without a
    /// target form (`RUSTC_WRAPPER`, `MACOSX_DEPLOYMENT_TARGET`) is read as it is.
    pub fn lookup(&self, base: &str) -> Option<(String, OsString)> {
        if !matches!(base, "CXX" | "CXXFLAGS" | "AR" | "CXXSTDLIB") {
            return self.var(base).map(|v| (base.to_owned(), v));
        }
        let underscored = self.target.replace('-', "_");
        let mut names = vec![format!("{base}_{}", self.target)];
        if underscored != self.target {
            names.push(format!("{base}_{underscored}"));
        }
        names.push(format!("{}_{base}", self.kind));
        names.push(base.to_owned());
        names.into_iter().find_map(|name| self.var(&name).map(|v| (name, v)))
    }
}

pub fn fail(message: std::fmt::Arguments<'_>) -> ! {
    eprintln!("norvane-macros build: {message}");
    process::exit(1);
}

//! The build script's inputs: what Cargo sets, and the user's variables,
//! looked up the way build scripts conventionally do.

use std::env;
use std::ffi::OsString;
use std::process;

/// A variable that Cargo sets for build scripts. `rerun-if-env-changed` is
/// meaningless for these (Cargo compares its own environment), so they are
/// read directly.
pub fn cargo_var(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) => fail(format_args!("Cargo did not set {name}")),
    }
}

/// A part of the target's description (`CARGO_CFG_TARGET_OS`, ...), empty
/// where the target has none of it.
pub fn cfg_var(name: &str) -> String {
    let mut value = String::new();
    if let Ok(set) = env::var(name) {
        value = set;
    }
    value
}

/// Reads user variables, telling Cargo about each one looked at.
pub struct Vars {
    /// `HOST` when building for the machine that builds, else `TARGET`.
    pub kind: &'static str,
    pub target: String,
}

impl Vars {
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
            return match self.var(base) {
                Some(value) => Some((base.to_owned(), value)),
                None => None,
            };
        }
        let mut underscored = String::with_capacity(self.target.len());
        for ch in self.target.chars() {
            underscored.push(if ch == '-' { '_' } else { ch });
        }
        let mut names = Vec::with_capacity(4);
        names.push(format!("{base}_{}", self.target));
        if underscored != self.target {
            names.push(format!("{base}_{underscored}"));
        }
        names.push(format!("{}_{base}", self.kind));
        names.push(base.to_owned());
        for name in names {
            if let Some(value) = self.var(&name) {
                return Some((name, value));
            }
        }
        None
    }
}

pub fn fail(message: std::fmt::Arguments<'_>) -> ! {
    eprintln!("norvane-macros build: {message}");
    process::exit(1);
}

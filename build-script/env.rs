//! The build script's inputs: what Cargo sets, and the user's variables,
//! looked up the way build scripts conventionally do.

use crate::plan::{cat, next_part};
use std::env;
use std::process;

/// A variable that Cargo sets for build scripts. `rerun-if-env-changed` is
/// meaningless for these (Cargo compares its own environment), so they are
/// read directly. `optional`: a part of the target's description that may be
/// missing (`CARGO_CFG_TARGET_ENV`), read as empty.
pub fn cargo_var(name: &str, optional: bool) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) if optional => String::new(),
        Err(_) => fail(format_args!("Cargo did not set {name}")),
    }
}

/// Reads user variables, telling Cargo about each one looked at.
pub struct Vars {
    /// `HOST` when building for the machine that builds, else `TARGET`.
    pub kind: &'static str,
    pub target: String,
}

impl Vars {
    /// The variable `name`, if it is set. Its value is taken as text: a
    /// value that is not UTF-8 stops the build.
    pub fn var(&self, name: &str) -> Option<String> {
        println!("cargo:rerun-if-env-changed={name}");
        match env::var(name) {
            Ok(value) => Some(value),
            Err(env::VarError::NotPresent) => None,
            Err(env::VarError::NotUnicode(_)) => fail(format_args!("{name} is not valid UTF-8")),
        }
    }

    /// The first that is set of `<base>_<target>`,
    /// `<base>_<target_with_underscores>`, `HOST_<base>` (`TARGET_<base>` when
    /// cross-compiling) and `<base>`: its name and value. A name without a
    /// target form (`RUSTC_WRAPPER`, `MACOSX_DEPLOYMENT_TARGET`) is read as it is.
    pub fn lookup(&self, base: &str) -> Option<(String, String)> {
        if !matches!(base, "CXX" | "CXXFLAGS" | "AR" | "CXXSTDLIB") {
            return match self.var(base) {
                Some(value) => Some((base.to_owned(), value)),
                None => None,
            };
        }
        let mut underscored = String::new();
        let mut at = 0;
        while let Some(part) = next_part(&self.target, b'-', &mut at) {
            underscored.push_str(part);
            underscored.push('_');
        }
        underscored.truncate(self.target.len());
        let mut form = 0;
        while form < 4 {
            let name = match form {
                0 => cat(&[base, "_", &self.target]),
                1 if underscored == self.target => {
                    form += 1;
                    continue;
                }
                1 => cat(&[base, "_", &underscored]),
                2 => cat(&[self.kind, "_", base]),
                _ => base.to_owned(),
            };
            if let Some(value) = self.var(&name) {
                return Some((name, value));
            }
            form += 1;
        }
        None
    }
}

pub fn fail(message: std::fmt::Arguments<'_>) -> ! {
    eprintln!("norvane-macros build: {message}");
    process::exit(1);
}

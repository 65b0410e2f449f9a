//! Archiving the engine and linking it, with the C++ runtime the plan names,
//! into the proc-macro.

use crate::compile::command;
use crate::env::fail;
use crate::plan::{Link, Plan};
use std::ffi::{OsStr, OsString};
use std::fs;
use std::io;
use std::path::{Path, PathBuf};

/// Archives the objects (in the units' order, which is fixed) into
/// `OUT_DIR/<library file>`.
pub fn archive(plan: &Plan, out_dir: &Path, objects: &[OsString]) {
    let lib = out_dir.join(&plan.library_file);
    match fs::remove_file(&lib) {
        Ok(()) => {}
        Err(e) if e.kind() == io::ErrorKind::NotFound => {}
        Err(e) => fail(format_args!("cannot remove {}: {e}", lib.display())),
    }
    let ar = &plan.archiver;
    let mut command = command(&ar.program, &[&plan.archive_args(lib.as_os_str(), objects)]);
    command.current_dir(out_dir);
    for (name, value) in ar.env {
        command.env(name, value);
    }
    let result = command.output();
    match result {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(format_args!(
            "{:?} (from {}) failed to archive the engine ({}):\n{}{}",
            ar.program,
            ar.origin,
            out.status,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr).trim_end()
        )),
        Err(e) => fail(format_args!(
            "could not run the archiver {:?} (from {}): {e}; choose one with AR",
            ar.program, ar.origin
        )),
    }
}

/// Tells Cargo to link the engine and what the plan links with it.
pub fn link(plan: &Plan, out_dir: &Path) {
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", crate::plan::LIB_NAME);
    for step in &plan.link {
        match step {
            Link::Search { file, required } => {
                if let Some(dir) = library_dir(plan, file, *required) {
                    println!("cargo:rustc-link-search=native={}", dir.display());
                }
            }
            Link::Lib(lib) => println!("cargo:rustc-link-lib={lib}"),
            Link::Arg(arg) => println!("cargo:rustc-link-arg={arg}"),
        }
    }
}

/// The directory of a library file the compiler finds; a compiler that
/// finds none prints the bare name.
fn library_dir(plan: &Plan, file: &str, required: bool) -> Option<PathBuf> {
    let cxx = &plan.compiler;
    let query = format!("-print-file-name={file}");
    let result = command(&cxx.program, &[&cxx.args, &plan.user_flags]).arg(OsStr::new(&query)).output();
    let answer = match result {
        Ok(out) if out.status.success() => String::from_utf8_lossy(&out.stdout).trim().to_owned(),
        Ok(out) => fail(format_args!(
            "{:?} {query} failed ({}):\n{}",
            cxx.program,
            out.status,
            String::from_utf8_lossy(&out.stderr).trim_end()
        )),
        Err(e) => fail(format_args!("could not run the C++ compiler {:?}: {e}", cxx.program)),
    };
    let path = PathBuf::from(&answer);
    match path.parent() {
        Some(dir) if path.is_absolute() && path.is_file() => Some(dir.to_owned()),
        _ if !required => None,
        _ => fail(format_args!(
            "{file}, of the C++ standard library, was not found ({:?} {query} answered {answer:?}); \
             install it (Debian: libstdc++-<version>-dev of the compiler, or libc++-<version>-dev and \
             libc++abi-<version>-dev), or name another library with CXXSTDLIB",
            cxx.program
        )),
    }
}

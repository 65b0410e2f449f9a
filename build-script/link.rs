//! Archiving the engine and linking it, with the C++ runtime the plan names,
//! into the proc-macro.

use crate::compile::{command, is_file, text};
use crate::env::fail;
use crate::plan::{cat, trim, Link, Plan};
use std::fs;

/// Archives the objects (in the units' order, which is fixed) into
/// `OUT_DIR/<library file>`.
pub fn archive(plan: &Plan, out_dir: &str, objects: &[String]) {
    // The archiver adds to an archive it finds: make it anew.
    let lib = cat(&[out_dir, "/", &plan.library_file]);
    if let Err(e) = fs::remove_file(&lib) {
        if is_file(&lib) {
            fail(format_args!("cannot remove {lib}: {e}"));
        }
    }
    let ar = &plan.archiver;
    let mut command = command(&ar.program, &[&plan.archive_args(&plan.library_file, objects)]);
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
            text(out.stdout),
            trim(&text(out.stderr))
        )),
        Err(e) => fail(format_args!(
            "could not run the archiver {:?} (from {}): {e}; choose one with AR",
            ar.program, ar.origin
        )),
    }
}

/// Tells Cargo to link the engine and what the plan links with it.
pub fn link(plan: &Plan, out_dir: &str) {
    println!("cargo:rustc-link-search=native={out_dir}");
    println!("cargo:rustc-link-lib=static={}", crate::plan::LIB_NAME);
    for step in &plan.link {
        match step {
            Link::Search { file, required } => {
                if let Some(dir) = library_dir(plan, file, *required) {
                    println!("cargo:rustc-link-search=native={dir}");
                }
            }
            Link::Lib(lib) => println!("cargo:rustc-link-lib={lib}"),
            Link::Arg(arg) => println!("cargo:rustc-link-arg={arg}"),
        }
    }
}

/// The directory of a library file the compiler finds; a compiler that
/// finds none prints the bare name.
fn library_dir(plan: &Plan, file: &str, required: bool) -> Option<String> {
    let cxx = &plan.compiler;
    let query = [cat(&["-print-file-name=", file])];
    let result = command(&cxx.program, &[&cxx.args, &plan.user_flags, &query]).output();
    let answer = match result {
        Ok(out) if out.status.success() => trim(&text(out.stdout)).to_owned(),
        Ok(out) => {
            fail(format_args!("{:?} {} failed ({}):\n{}", cxx.program, query[0], out.status, trim(&text(out.stderr))))
        }
        Err(e) => fail(format_args!("could not run the C++ compiler {:?}: {e}", cxx.program)),
    };
    // An absolute path to a file: its directory.
    let path = std::path::Path::new(&answer);
    let dir = match path.parent() {
        Some(dir) if path.is_absolute() && path.is_file() => dir.to_str(),
        _ => None,
    };
    match dir {
        Some(dir) => Some(dir.to_owned()),
        _ if !required => None,
        _ => fail(format_args!(
            "{file}, of the C++ standard library, was not found ({:?} {} answered {answer:?}); \
             install it (Debian: libstdc++-<version>-dev of the compiler, or libc++-<version>-dev and \
             libc++abi-<version>-dev), or name another library with CXXSTDLIB",
            cxx.program, query[0]
        )),
    }
}

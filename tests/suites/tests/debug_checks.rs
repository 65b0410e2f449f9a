//! `#[debug_handler]` and `#[debug_middleware]` with the feature
//! `debug-checks`, against the proc-macro built with it:
//!
//! - tests/debug_checks/every_build: what the attributes refuse themselves,
//!   reported in every build;
//! - tests/debug_checks/lints: the compiler's lints, which the checks leave
//!   as they were, in every build (a crate of their own: rustc lints only a
//!   crate without errors);
//! - tests/debug_checks/debug_only: what the compiler reports at the tokens
//!   the checks are written for, in debug builds; in release builds, where no
//!   check is compiled, the same functions build;
//! - tests/debug_checks/serve.rs: handlers and middleware of every shape,
//!   and items that are no functions, build and serve in both.
//!
//! The cases are annotated as those of tests/compile_fail are. A release
//! build is a crate compiled with `-C debug-assertions=off`, which is what
//! `--release` turns off.

mod support;

use std::process::Command;

use support::cases::check_cases;

const RELEASE: &[&str] = &["-C", "debug-assertions=off"];

#[test]
fn faults_are_reported_at_their_tokens() {
    let built = support::built_with_checks();
    let report = check_cases("debug_checks/every_build", "2021", built, &[])
        + &check_cases("debug_checks/debug_only", "2021", built, &[])
        + &check_cases("debug_checks/every_build", "2021", built, RELEASE)
        + &check_cases("debug_checks/lints", "2021", built, &[])
        + &check_cases("debug_checks/lints", "2021", built, RELEASE);
    assert!(report.is_empty(), "expectations not met:\n{report}");
}

#[test]
fn release_builds_compile_no_checks() {
    let built = support::built_with_checks();
    let dir = support::scratch_dir("debug_checks_release");
    let mut lib = String::new();
    for case in support::cases::case_files(&support::root().join("tests/debug_checks/debug_only")) {
        let stem = case.file_stem().unwrap().to_str().unwrap().to_owned();
        lib += &format!("#[path = {:?}]\nmod {stem};\n", case.display().to_string());
    }
    std::fs::write(dir.join("lib.rs"), lib).unwrap();
    let mut rustc = built.rustc(&dir.join("lib.rs"), "2021", &dir);
    let output = support::run(rustc.args(RELEASE));
    assert!(output.status.success(), "{}", String::from_utf8_lossy(&output.stderr));
}

#[test]
fn checked_handlers_and_middleware_build_and_serve() {
    let built = support::built_with_checks();
    let source = support::root().join("tests/debug_checks/serve.rs");
    for (name, flags) in [("debug", &[][..]), ("release", RELEASE)] {
        let dir = support::scratch_dir(&format!("debug_checks_serve_{name}"));
        let exe = dir.join("serve");
        let mut rustc = built.rustc_with_crates("2021");
        rustc.args(["--test", "--crate-name", "serve"]).arg("-o").arg(&exe).args(flags).arg(&source);
        let output = support::run(&mut rustc);
        assert!(output.status.success(), "{name}: {}", String::from_utf8_lossy(&output.stderr));
        let run = support::run(&mut Command::new(&exe));
        assert!(run.status.success(), "{name}: {}", String::from_utf8_lossy(&run.stdout));
    }
}

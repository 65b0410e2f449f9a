//! Shared by the integration tests that run rustc themselves: finds the
//! proc-macro and the stand-in framework that cargo built for this test run,
//! and compiles small crates against them.

#![allow(dead_code)]

pub mod cases;
pub mod json;
pub mod markdown;

use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::Mutex;

use json::Json;

/// What the crates compiled by these tests link against.
#[derive(Clone)]
pub struct Built {
    /// The proc-macro library, `libnorvane_macros-*.so`.
    pub macros: PathBuf,
    /// The stand-in framework, `libnorvane-*.rlib`.
    pub norvane: PathBuf,
    /// Its extra package, `libnorvane_extra-*.rlib`.
    pub norvane_extra: PathBuf,
    /// The run-pass crate of edition 2015, `libnorvane_tests_edition2015-*.rlib`,
    /// a library whose macro the run-pass crates of later editions invoke.
    pub edition2015: PathBuf,
    /// Where their own dependencies are, for `-L dependency=`.
    pub deps: PathBuf,
}

/// The artifacts, looked up once per test binary.
pub fn built() -> &'static Built {
    static BUILT: Mutex<Option<&'static Built>> = Mutex::new(None);
    let mut built = BUILT.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
    if let Some(found) = *built {
        return found;
    }
    let found = Box::leak(Box::new(find_built()));
    *built = Some(found);
    found
}

/// The same, with the feature `debug-checks` of the stand-in, and so of the
/// proc-macro. They are built in a target directory of their own
/// (`<target>/debug-checks`): the libraries cargo copies beside its deps
/// directory have one name whatever the features, so the two builds would
/// take turns in one file.
pub fn built_with_checks() -> &'static Built {
    static BUILT: Mutex<Option<&'static Built>> = Mutex::new(None);
    let mut built = BUILT.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
    if let Some(found) = *built {
        return found;
    }
    let (profile_dir, target_dir) = target_of_this_test();
    let checks_dir = target_dir.join("debug-checks");
    let found = Box::leak(Box::new(build(&["--features", "norvane/debug-checks"], &checks_dir, &profile_dir)));
    *built = Some(found);
    found
}

/// The profile's directory of this test binary and the target directory:
/// the binary is target/<profile dir>/deps/<name>-<hash>.
fn target_of_this_test() -> (PathBuf, PathBuf) {
    let exe = std::env::current_exe().expect("current_exe");
    let profile_dir = exe.parent().and_then(Path::parent).expect("target/<profile>/deps").to_path_buf();
    let target_dir = profile_dir.parent().expect("target dir").to_path_buf();
    (profile_dir, target_dir)
}

/// `cargo build` of this repository's packages with `args` into
/// `target_dir`, in the profile of `profile_dir`; its JSON messages.
fn cargo_build(args: &[&str], target_dir: &Path, profile_dir: &Path) -> String {
    let mut cargo = Command::new(std::env::var_os("CARGO").unwrap_or_else(|| env!("CARGO").into()));
    cargo
        .args(["build", "--quiet", "--message-format=json"])
        .args(args)
        .arg("--manifest-path")
        .arg(Path::new(env!("CARGO_MANIFEST_DIR")).join("Cargo.toml"))
        .arg("--target-dir")
        .arg(target_dir);
    match profile_dir.file_name().and_then(|n| n.to_str()) {
        Some("debug") => {}
        Some("release") => {
            cargo.arg("--release");
        }
        Some(other) => {
            cargo.args(["--profile", other]);
        }
        None => {}
    }
    let output = cargo.output().expect("running cargo");
    assert!(output.status.success(), "cargo build failed:\n{}", String::from_utf8_lossy(&output.stderr));
    String::from_utf8_lossy(&output.stdout).into_owned()
}

/// The libraries cargo names in its messages, by target name: the
/// proc-macro itself, the rlib of every other crate.
fn artifacts(messages: &str) -> std::collections::HashMap<String, PathBuf> {
    let mut found = std::collections::HashMap::new();
    for line in messages.lines() {
        let Ok(message) = Json::parse(line) else { continue };
        if message.get("reason").str() != Some("compiler-artifact") {
            continue;
        }
        let Some(name) = message.get("target").get("name").str() else { continue };
        let mut files = message.get("filenames").array().iter().filter_map(Json::str).map(PathBuf::from);
        let library = match name {
            "norvane_macros" => files.find(|f| !has_extension(f, "d")),
            _ => files.find(|f| has_extension(f, "rlib")),
        };
        if let Some(library) = library {
            found.insert(name.to_owned(), library);
        }
    }
    found
}

/// Asks cargo rather than guessing from file names: after `cargo test` has
/// built both packages, `cargo build` of them is a no-op whose JSON messages
/// name the exact files, even when the deps directory holds stale variants.
fn find_built() -> Built {
    let (profile_dir, target_dir) = target_of_this_test();
    build(&[], &target_dir, &profile_dir)
}

/// The proc-macro and the stand-ins built into `target_dir` with `features`.
fn build(features: &[&str], target_dir: &Path, profile_dir: &Path) -> Built {
    let mut args =
        vec!["-p", "norvane-macros", "-p", "norvane", "-p", "norvane_extra", "-p", "norvane-tests-edition2015"];
    args.extend_from_slice(features);
    let mut found = artifacts(&cargo_build(&args, target_dir, profile_dir));
    let macros = found.remove("norvane_macros").expect("cargo named no norvane_macros library");
    let norvane = found.remove("norvane").expect("cargo named no norvane rlib");
    let norvane_extra = found.remove("norvane_extra").expect("cargo named no norvane_extra rlib");
    let edition2015 = found.remove("norvane_tests_edition2015").expect("cargo named no norvane_tests_edition2015 rlib");
    // cargo names the copies it puts beside the deps directory; their own
    // dependencies are in it.
    let deps = target_dir.join(profile_dir.file_name().expect("a profile directory")).join("deps");
    Built { macros, norvane, norvane_extra, edition2015, deps }
}

pub fn has_extension(path: &Path, extension: &str) -> bool {
    path.extension().map_or(false, |e| e == extension)
}

impl Built {
    /// A rustc command that type-checks the library crate at `root` against
    /// the macros, the stand-in and the run-pass crate of edition 2015,
    /// writing diagnostics as JSON to stderr.
    /// Warnings are off so that stderr holds only errors and what the macros
    /// print. `NORVANE_MACROS_DEBUG` is removed from the environment.
    pub fn rustc(&self, root: &Path, edition: &str, out_dir: &Path) -> Command {
        let mut rustc = self.linked_rustc(edition);
        rustc
            .args(["--crate-type", "lib", "--emit=metadata", "--error-format=json"])
            .args(["-A", "warnings"])
            .arg("--out-dir")
            .arg(out_dir)
            .arg(root);
        rustc
    }

    /// A rustc command of `edition` with the macros and the stand-ins for
    /// its crate to use, and `NORVANE_MACROS_DEBUG` removed from the
    /// environment; what it compiles is the caller's to add.
    pub fn linked_rustc(&self, edition: &str) -> Command {
        let mut rustc = Command::new(std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into()));
        rustc
            .args(["--edition", edition])
            .arg("--extern")
            .arg(format!("norvane_macros={}", self.macros.display()))
            .arg("--extern")
            .arg(format!("norvane={}", self.norvane.display()))
            .arg("--extern")
            .arg(format!("norvane_extra={}", self.norvane_extra.display()))
            .arg("--extern")
            .arg(format!("norvane_tests_edition2015={}", self.edition2015.display()))
            .arg("-L")
            .arg(format!("dependency={}", self.deps.display()))
            .env_remove("NORVANE_MACROS_DEBUG");
        rustc
    }
}

/// A fresh, empty directory for one test's files.
pub fn scratch_dir(name: &str) -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("norvane-macros").join(name);
    let _ = std::fs::remove_dir_all(&dir);
    std::fs::create_dir_all(&dir).expect("creating a scratch directory");
    dir
}

/// One error or warning as rustc reports it, located by its first primary span.
#[derive(Debug, Clone)]
pub struct Diagnostic {
    pub level: String,
    pub message: String,
    /// The span as `(file, line, column, end line, end column)`; columns count
    /// characters from 1 and the end is exclusive.
    pub span: Option<(String, usize, usize, usize, usize)>,
    /// rustc's human-readable rendering.
    pub rendered: String,
}

/// Parses one line of rustc's `--error-format=json` output.
pub fn parse_diagnostic(line: &str) -> Option<Diagnostic> {
    let value = Json::parse(line).ok()?;
    if value.get("$message_type").str() != Some("diagnostic") {
        return None;
    }
    let span = value.get("spans").array().iter().find(|s| s.get("is_primary").bool() == Some(true)).map(|s| {
        let n = |key: &str| s.get(key).num().unwrap_or(0.0) as usize;
        let file = s.get("file_name").str().unwrap_or("").to_owned();
        (file, n("line_start"), n("column_start"), n("line_end"), n("column_end"))
    });
    Some(Diagnostic {
        level: value.get("level").str()?.to_owned(),
        message: value.get("message").str()?.to_owned(),
        span,
        rendered: value.get("rendered").str().unwrap_or("").to_owned(),
    })
}

/// Runs `command` and returns its output, panicking if it could not start.
pub fn run(command: &mut Command) -> Output {
    command.output().unwrap_or_else(|e| panic!("running {command:?}: {e}"))
}

/// Writes `source` as `<scratch>/<name>/lib.rs`, compiles it as edition 2021
/// with `NORVANE_MACROS_DEBUG` set to the empty string or absent, and returns
/// rustc's output.
pub fn compile_source(name: &str, source: &str, debug: bool) -> Output {
    compile_source_with(built(), name, source, debug)
}

/// `compile_source` against `built`.
pub fn compile_source_with(built: &Built, name: &str, source: &str, debug: bool) -> Output {
    let dir = scratch_dir(name);
    let root = dir.join("lib.rs");
    std::fs::write(&root, source).expect("writing a crate");
    let mut rustc = built.rustc(&root, "2021", &dir);
    if debug {
        rustc.env("NORVANE_MACROS_DEBUG", "");
    }
    run(&mut rustc)
}

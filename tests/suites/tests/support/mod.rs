//! Shared by the integration tests that run rustc themselves: finds the
//! proc-macro and the stand-in framework that cargo built for this test run,
//! and compiles small crates against them.

#![allow(dead_code)]

pub mod cases;
pub mod json;
pub mod markdown;

use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::{Mutex, OnceLock};

use json::Json;

/// The repository's root: the macro crate's package, whose files these
/// suites read (this package is `tests/suites` in it).
pub fn root() -> &'static Path {
    static ROOT: OnceLock<PathBuf> = OnceLock::new();
    ROOT.get_or_init(|| {
        let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
        root.canonicalize().unwrap_or_else(|e| panic!("{}: {e}", root.display()))
    })
}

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
    let found = Box::leak(Box::new(find_built(&[], None)));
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
    let found = Box::leak(Box::new(find_built(&["--features", "norvane/debug-checks"], Some("debug-checks"))));
    *built = Some(found);
    found
}

/// The compiler-artifact messages of `cargo build` of `packages`, into the
/// target directory and profile of this test binary. Asks cargo rather than
/// guessing from file names: after `cargo test` has built the packages,
/// `cargo build` of them is a no-op whose JSON messages name the exact
/// files, even when the deps directory holds stale variants.
fn cargo_build(packages: &[&str]) -> Vec<Json> {
    cargo_build_with(packages, &[], None)
}

/// This binary's profile directory and target directory: it is
/// target/<profile dir>/deps/<name>-<hash>.
fn profile_and_target() -> (PathBuf, PathBuf) {
    let exe = std::env::current_exe().expect("current_exe");
    let profile_dir = exe.parent().and_then(Path::parent).expect("target/<profile>/deps");
    (profile_dir.to_path_buf(), profile_dir.parent().expect("target dir").to_path_buf())
}

/// `cargo_build` with more arguments (`--features ...`), into the directory
/// `subdir` of the target directory when one is given.
fn cargo_build_with(packages: &[&str], args: &[&str], subdir: Option<&str>) -> Vec<Json> {
    let (profile_dir, mut target_dir) = profile_and_target();
    if let Some(subdir) = subdir {
        target_dir = target_dir.join(subdir);
    }
    let mut cargo = Command::new(std::env::var_os("CARGO").unwrap_or_else(|| env!("CARGO").into()));
    cargo.args(["build", "--quiet", "--message-format=json"]).args(args);
    for package in packages {
        cargo.args(["-p", package]);
    }
    cargo.arg("--manifest-path").arg(root().join("Cargo.toml")).arg("--target-dir").arg(&target_dir);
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
    String::from_utf8_lossy(&output.stdout)
        .lines()
        .filter_map(|line| Json::parse(line).ok())
        .filter(|message| message.get("reason").str() == Some("compiler-artifact"))
        .collect()
}

/// The command-line expander that cargo builds (tools/norvane-expand).
pub fn expander() -> PathBuf {
    cargo_build(&["norvane-expand"])
        .iter()
        .find_map(|message| message.get("executable").str().map(PathBuf::from))
        .expect("cargo named no norvane-expand executable")
}

/// The proc-macro and the crates beside it, built with `args`, into `subdir`
/// of the target directory when one is given.
fn find_built(args: &[&str], subdir: Option<&str>) -> Built {
    let (mut macros, mut norvane, mut norvane_extra, mut edition2015) = (None, None, None, None);
    let packages = ["norvane-macros", "norvane", "norvane_extra", "norvane-tests-edition2015"];
    for message in cargo_build_with(&packages, args, subdir) {
        let files = message.get("filenames").array().iter().filter_map(Json::str).map(PathBuf::from);
        match message.get("target").get("name").str() {
            Some("norvane_macros") => macros = files.into_iter().find(|f| !has_extension(f, "d")),
            Some("norvane") => norvane = files.into_iter().find(|f| has_extension(f, "rlib")),
            Some("norvane_extra") => norvane_extra = files.into_iter().find(|f| has_extension(f, "rlib")),
            Some("norvane_tests_edition2015") => edition2015 = files.into_iter().find(|f| has_extension(f, "rlib")),
            _ => {}
        }
    }
    let macros = macros.expect("cargo named no norvane_macros library");
    let norvane = norvane.expect("cargo named no norvane rlib");
    let norvane_extra = norvane_extra.expect("cargo named no norvane_extra rlib");
    let edition2015 = edition2015.expect("cargo named no norvane_tests_edition2015 rlib");
    // cargo names the copies it puts beside the deps directory; their own
    // dependencies are in it.
    let (profile_dir, target_dir) = profile_and_target();
    let profile = profile_dir.file_name().expect("a profile directory");
    let deps = subdir.map_or(target_dir.clone(), |d| target_dir.join(d)).join(profile).join("deps");
    Built { macros, norvane, norvane_extra, edition2015, deps }
}

pub fn has_extension(path: &Path, extension: &str) -> bool {
    path.extension().is_some_and(|e| e == extension)
}

impl Built {
    /// A rustc command of `edition` that sees the macros, the stand-ins and
    /// the run-pass crate of edition 2015 as extern crates, with `NORVANE_MACROS_DEBUG` removed from the
    /// environment; the caller adds what to build.
    pub fn rustc_with_crates(&self, edition: &str) -> Command {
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

    /// A rustc command that type-checks the library crate at `root` against
    /// the macros, the stand-in and the run-pass crate of edition 2015,
    /// writing diagnostics as JSON to stderr.
    /// Warnings are off so that stderr holds only errors and what the macros
    /// print.
    pub fn rustc(&self, root: &Path, edition: &str, out_dir: &Path) -> Command {
        let mut rustc = self.rustc_with_crates(edition);
        rustc
            .args(["--crate-type", "lib", "--emit=metadata", "--error-format=json"])
            .args(["-A", "warnings"])
            .arg("--out-dir")
            .arg(out_dir)
            .arg(root);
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

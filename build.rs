//! Compiles the C++ engine into a static library and links it, together with
//! a static copy of the C++ standard library, into the proc-macro.
//!
//! The proc-macro is a shared object that rustc loads into its own process,
//! where rustc's LLVM already uses a C++ runtime. So the engine brings its own
//! runtime, linked statically, and exports none of it: no C++ symbol of ours
//! can bind to rustc's, nor rustc's to ours.
//!
//! Environment (looked up the way build scripts conventionally do; for each
//! `VAR` the first non-empty of `VAR_<target>`, `VAR_<target_with_underscores>`,
//! `HOST_VAR` (`TARGET_VAR` when cross-compiling), `VAR`):
//! - `CXX`: the C++ compiler, default `c++`. A value that is not a path to a
//!   file is split at whitespace into a program and leading arguments
//!   (`ccache g++`).
//! - `CXXFLAGS`: extra flags, split at whitespace, placed after ours.
//! - `AR`: the archiver, default `ar`.
//! - `NORVANE_MACROS_ENGINE_OPT` (this one alone, no prefixes): the engine's
//!   optimisation level, one of `0 1 2 3 s z g`, default `1`. Cargo builds
//!   proc-macros unoptimised, and the engine would be ten times slower so;
//!   `-O1` keeps it within a third of `-O2` (a few microseconds a derive)
//!   and compiles it about a fifth faster, which every clean build pays.

use std::env;
use std::ffi::{OsStr, OsString};
use std::fmt::Write as _;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output};
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

const LIB_NAME: &str = "norvane_engine";
const OPT_VAR: &str = "NORVANE_MACROS_ENGINE_OPT";

fn main() {
    // Variables that Cargo sets for build scripts. `rerun-if-env-changed` is
    // meaningless for them (Cargo compares its own environment), so they are
    // read directly; every variable a user sets is read through `Env`.
    let manifest_dir = PathBuf::from(cargo_var("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(cargo_var("OUT_DIR"));
    let target = cargo_var("TARGET");
    let host = cargo_var("HOST");
    let jobs = cargo_var("NUM_JOBS").parse::<usize>().unwrap_or(1).max(1);

    println!("cargo:rerun-if-changed=build.rs");
    // Everything the build reads below the engine: headers and sources.
    println!("cargo:rerun-if-changed=engine/include");
    println!("cargo:rerun-if-changed=engine/src");

    let env = Env { kind: if host == target { "HOST" } else { "TARGET" }, target };
    let cxx = env.tool("CXX", "c++");
    let ar = env.tool("AR", "ar");
    let user_flags = env.flags("CXXFLAGS");
    let opt = env.opt_level();

    let engine = manifest_dir.join("engine");
    let src_root = engine.join("src");
    let sources = find_sources(&src_root);
    if sources.is_empty() {
        fail(format_args!("no .cpp file under {}", src_root.display()));
    }

    let mut flags: Vec<OsString> = [
        "-std=c++23",
        "-fPIC",
        "-fvisibility=hidden",
        "-fvisibility-inlines-hidden",
        "-ffunction-sections",
        "-fdata-sections",
        // The proc-macro is loaded with dlopen: no static TLS.
        "-ftls-model=global-dynamic",
        "-DNDEBUG",
    ]
    .iter()
    .map(OsString::from)
    .collect();
    flags.push(format!("-O{opt}").into());
    // Objects that do not depend on where the checkout or the target dir is.
    // The last matching map applies, and OUT_DIR is often inside the checkout.
    flags.push(prefix_map(&manifest_dir, "."));
    flags.push(prefix_map(&out_dir, "out"));
    flags.push(include_flag(&engine.join("include")));
    flags.push(include_flag(&src_root));
    flags.extend(user_flags.values.iter().cloned());

    let obj_dir = out_dir.join("engine-obj");
    let unity_dir = out_dir.join("engine-unity");
    for dir in [&obj_dir, &unity_dir] {
        let _ = fs::remove_dir_all(dir);
        mkdir(dir);
    }
    let units = plan_units(&src_root, &unity_dir, &obj_dir, &sources);
    compile_all(&cxx, &user_flags, &flags, &units, jobs);

    let lib = out_dir.join(format!("lib{LIB_NAME}.a"));
    archive(&ar, &lib, &units);

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIB_NAME}");
    link_cxx_runtime(&cxx, &user_flags);
    // Symbols of static archives stay inside the proc-macro.
    println!("cargo:rustc-link-arg=-Wl,--exclude-libs,ALL");
    // A symbol the engine lacks fails the link here, instead of loading as
    // "can't find crate" or binding to a symbol of the compiler's process.
    println!("cargo:rustc-link-arg=-Wl,-z,defs");
}

fn cargo_var(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| fail(format_args!("Cargo did not set {name}")))
}

/// Reads user variables, telling Cargo about each one looked at.
struct Env {
    kind: &'static str,
    target: String,
}

struct Tool {
    program: OsString,
    args: Vec<OsString>,
    /// The variable it came from, for messages.
    origin: String,
}

struct Flags {
    values: Vec<OsString>,
    origin: Option<String>,
}

impl Env {
    fn var(&self, name: &str) -> Option<OsString> {
        println!("cargo:rerun-if-env-changed={name}");
        env::var_os(name).filter(|v| !v.to_string_lossy().trim().is_empty())
    }

    /// The first non-empty of the conventional names for `base`.
    fn lookup(&self, base: &str) -> Option<(String, OsString)> {
        let underscored = self.target.replace('-', "_");
        let mut names = vec![format!("{base}_{}", self.target)];
        if underscored != self.target {
            names.push(format!("{base}_{underscored}"));
        }
        names.push(format!("{}_{base}", self.kind));
        names.push(base.to_owned());
        names.into_iter().find_map(|name| self.var(&name).map(|v| (name, v)))
    }

    fn tool(&self, base: &str, default: &str) -> Tool {
        let Some((origin, value)) = self.lookup(base) else {
            return Tool { program: default.into(), args: Vec::new(), origin: "the default".into() };
        };
        if Path::new(&value).is_file() {
            return Tool { program: value, args: Vec::new(), origin };
        }
        let mut words = split(&value).into_iter();
        let program = words.next().unwrap_or_else(|| default.into());
        Tool { program, args: words.collect(), origin }
    }

    fn flags(&self, base: &str) -> Flags {
        match self.lookup(base) {
            Some((origin, value)) => Flags { values: split(&value), origin: Some(origin) },
            None => Flags { values: Vec::new(), origin: None },
        }
    }

    fn opt_level(&self) -> String {
        let Some(value) = self.var(OPT_VAR) else { return "1".into() };
        let value = value.to_string_lossy().trim().to_owned();
        if !["0", "1", "2", "3", "s", "z", "g"].contains(&value.as_str()) {
            fail(format_args!("{OPT_VAR}={value:?}: expected one of 0 1 2 3 s z g"));
        }
        value
    }
}

/// Whitespace-separated words; a value that is not UTF-8 is one word.
fn split(value: &OsStr) -> Vec<OsString> {
    match value.to_str() {
        Some(s) => s.split_whitespace().map(OsString::from).collect(),
        None => vec![value.to_owned()],
    }
}

fn prefix_map(dir: &Path, to: &str) -> OsString {
    let mut flag = OsString::from("-ffile-prefix-map=");
    flag.push(dir);
    flag.push("=");
    flag.push(to);
    flag
}

fn include_flag(dir: &Path) -> OsString {
    let mut flag = OsString::from("-I");
    flag.push(dir);
    flag
}

/// Every `.cpp` file below `root`, as `GLOB_RECURSE` in `engine/CMakeLists.txt` lists them:
/// symbolic links to files count, symbolic links to directories are not
/// entered. Sorted, so that the build does not depend on directory order.
fn find_sources(root: &Path) -> Vec<PathBuf> {
    fn walk(dir: &Path, out: &mut Vec<PathBuf>) {
        let entries = fs::read_dir(dir).unwrap_or_else(|e| fail(format_args!("cannot read {}: {e}", dir.display())));
        for entry in entries {
            let entry = entry.unwrap_or_else(|e| fail(format_args!("cannot read {}: {e}", dir.display())));
            let path = entry.path();
            let kind = entry.file_type().unwrap_or_else(|e| fail(format_args!("cannot stat {}: {e}", path.display())));
            if kind.is_dir() {
                walk(&path, out);
            } else if path.extension() == Some(OsStr::new("cpp")) && path.is_file() {
                out.push(path);
            }
        }
    }
    let mut out = Vec::new();
    walk(root, &mut out);
    out.sort();
    out
}

struct Unit {
    source: PathBuf,
    object: PathBuf,
}

/// How many translation units the engine is compiled as. Every source parses
/// the same standard headers and instantiates the same templates, which is
/// most of its compile time, so the sources are compiled a few at a time, as
/// unity units that `#include` them; two keep both cores of a small machine
/// busy. The engine keeps file-local names distinct across files, and the
/// CMake build checks that all sources compile as one unit.
const UNITY_UNITS: usize = 2;

/// Splits the sources into `UNITY_UNITS` units of about equal size and writes
/// one `unity_<k>.cpp` per unit into `unity_dir`. The split depends only on
/// the sources, so every build of one tree compiles the same units.
fn plan_units(src_root: &Path, unity_dir: &Path, obj_dir: &Path, sources: &[PathBuf]) -> Vec<Unit> {
    let mut by_size: Vec<(u64, &PathBuf)> =
        sources.iter().map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s)).collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let count = UNITY_UNITS.min(sources.len());
    let mut groups: Vec<(u64, Vec<&PathBuf>)> = vec![(0, Vec::new()); count];
    for (size, source) in by_size {
        let lightest = groups.iter_mut().min_by_key(|g| g.0).expect("at least one unit");
        lightest.0 += size;
        lightest.1.push(source);
    }
    groups
        .into_iter()
        .enumerate()
        .map(|(k, (_, mut members))| {
            members.sort();
            let mut text = String::from("// Generated by build.rs: one translation unit of the engine.\n");
            for member in members {
                let rel = member.strip_prefix(src_root).unwrap_or(member);
                // Relative to the include path, so nothing of the checkout's place is compiled in.
                text.push_str(&format!("#include \"{}\"\n", rel.to_string_lossy().replace('\\', "/")));
            }
            let source = unity_dir.join(format!("unity_{k}.cpp"));
            if let Err(e) = fs::write(&source, text) {
                fail(format_args!("cannot write {}: {e}", source.display()));
            }
            Unit { source, object: obj_dir.join(format!("unity_{k}.o")) }
        })
        .collect()
}

fn compile_all(cxx: &Tool, user_flags: &Flags, flags: &[OsString], units: &[Unit], jobs: usize) {
    let next = AtomicUsize::new(0);
    let failed = AtomicBool::new(false);
    let results: Mutex<Vec<(usize, io::Result<Output>)>> = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs.min(units.len()) {
            scope.spawn(|| loop {
                // After a failure, finish what runs but start nothing new.
                if failed.load(Ordering::Relaxed) {
                    break;
                }
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(unit) = units.get(i) else { break };
                let result = Command::new(&cxx.program)
                    .args(&cxx.args)
                    .args(flags)
                    .arg("-c")
                    .arg(&unit.source)
                    .arg("-o")
                    .arg(&unit.object)
                    .output();
                if !matches!(&result, Ok(out) if out.status.success()) {
                    failed.store(true, Ordering::Relaxed);
                }
                results.lock().unwrap_or_else(std::sync::PoisonError::into_inner).push((i, result));
            });
        }
    });

    let mut results = results.into_inner().unwrap_or_else(std::sync::PoisonError::into_inner);
    results.sort_by_key(|(i, _)| *i);
    let mut report = String::new();
    for (i, result) in &results {
        let unit = &units[*i];
        match result {
            Ok(out) if out.status.success() => {
                // Warnings land in the build script's log (`cargo build -vv`).
                io::Write::write_all(&mut io::stderr(), &out.stderr).ok();
            }
            Ok(out) => {
                let _ = writeln!(
                    report,
                    "error: compiling {} failed ({})\n{}",
                    unit.source.display(),
                    out.status,
                    String::from_utf8_lossy(&out.stderr).trim_end()
                );
            }
            Err(e) => {
                let _ = writeln!(report, "error: could not run the C++ compiler {:?}: {e}", cxx.program);
                break;
            }
        }
    }
    if !report.is_empty() {
        let words = |words: &mut dyn Iterator<Item = &OsString>| {
            words.map(|w| w.to_string_lossy().into_owned()).collect::<Vec<_>>().join(" ")
        };
        let compiler = words(&mut std::iter::once(&cxx.program).chain(&cxx.args));
        let origin = match &user_flags.origin {
            Some(var) => format!("the last {} from {var}", user_flags.values.len()),
            None => "no CXXFLAGS set".to_owned(),
        };
        fail(format_args!(
            "{report}\ncompiler: {compiler} (from {})\nflags: {} ({origin})\n\
             The engine needs a C++23 compiler: choose it with CXX, add flags with CXXFLAGS.",
            cxx.origin,
            words(&mut flags.iter()),
        ));
    }
}

/// A deterministic archive: `D` zeroes timestamps and owners, and the
/// members come in sorted order.
fn archive(ar: &Tool, lib: &Path, units: &[Unit]) {
    match fs::remove_file(lib) {
        Ok(()) => {}
        Err(e) if e.kind() == io::ErrorKind::NotFound => {}
        Err(e) => fail(format_args!("cannot remove {}: {e}", lib.display())),
    }
    let result =
        Command::new(&ar.program).args(&ar.args).arg("crsD").arg(lib).args(units.iter().map(|u| &u.object)).output();
    match result {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(format_args!(
            "{:?} (from {}) failed to archive the engine ({}):\n{}",
            ar.program,
            ar.origin,
            out.status,
            String::from_utf8_lossy(&out.stderr).trim_end()
        )),
        Err(e) => fail(format_args!(
            "could not run the archiver {:?} (from {}): {e}; choose one with AR",
            ar.program, ar.origin
        )),
    }
}

/// Links the C++ standard library statically. `-bundle`: it is linked where
/// the proc-macro is linked, never copied into an rlib nor linked whole.
/// The unwinder stays the shared `libgcc_s` that Rust's std links anyway, so
/// the process has one unwinder.
fn link_cxx_runtime(cxx: &Tool, user_flags: &Flags) {
    let result = Command::new(&cxx.program)
        .args(&cxx.args)
        .args(&user_flags.values)
        .arg("-print-file-name=libstdc++.a")
        .output();
    let answer = match result {
        Ok(out) if out.status.success() => String::from_utf8_lossy(&out.stdout).trim().to_owned(),
        Ok(out) => fail(format_args!(
            "{:?} -print-file-name=libstdc++.a failed ({}):\n{}",
            cxx.program,
            out.status,
            String::from_utf8_lossy(&out.stderr).trim_end()
        )),
        Err(e) => fail(format_args!("could not run the C++ compiler {:?}: {e}", cxx.program)),
    };
    let archive = PathBuf::from(&answer);
    // A compiler that does not find the file prints its bare name.
    let dir = match archive.parent() {
        Some(dir) if archive.is_absolute() && archive.is_file() => dir.to_owned(),
        _ => fail(format_args!(
            "the static C++ standard library was not found ({:?} -print-file-name=libstdc++.a \
             answered {answer:?}); install it (Debian: the libstdc++-<version>-dev package \
             of the compiler)",
            cxx.program
        )),
    };
    println!("cargo:rustc-link-search=native={}", dir.display());
    println!("cargo:rustc-link-lib=static:-bundle=stdc++");
    // Parts of the library refer to `__cxa_pure_virtual` weakly, and a weak
    // reference does not pull the definition out of the archive: the symbol
    // would stay undefined and bind to whatever C++ runtime the process has.
    println!("cargo:rustc-link-arg=-Wl,--undefined=__cxa_pure_virtual");
}

fn mkdir(dir: &Path) {
    fs::create_dir_all(dir).unwrap_or_else(|e| fail(format_args!("cannot create {}: {e}", dir.display())));
}

fn fail(message: std::fmt::Arguments<'_>) -> ! {
    eprintln!("norvane-macros build: {message}");
    process::exit(1);
}

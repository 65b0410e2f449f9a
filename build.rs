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
//!   optimisation level, one of `0 1 2 3 s z g`, default `g`. Cargo builds
//!   proc-macros unoptimised, and the engine would be ten times slower so;
//!   `-Og` costs 1.5 times `-O1`'s time a derive (5 to 12 microseconds, a few
//!   percent of what rustc spends on the derive) and compiles it a fifth
//!   faster on two cores, which every clean build pays.

use std::env;
use std::ffi::{OsStr, OsString};
use std::fmt::Write as _;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::thread;
use std::time::Duration;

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
    let units = plan_units(&src_root, &unity_dir, &obj_dir, &sources, jobs.min(MAX_UNITS));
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
        let Some(value) = self.var(OPT_VAR) else { return "g".into() };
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

/// The most translation units the engine is compiled as. Every source parses
/// the same standard headers and instantiates the same templates, which is
/// most of its compile time, so the sources are compiled a few at a time, as
/// unity units that `#include` them: as many units as the build may run
/// compilers at once (`NUM_JOBS`, Cargo's `-j`), since each unit parses the
/// headers anew, and no more than this, past which the largest source bounds
/// the time anyway. The objects depend on the split, so builds with the
/// same `-j` are identical byte for byte. The engine keeps file-local names
/// distinct across files, and the CMake build checks that all sources compile
/// as one unit.
const MAX_UNITS: usize = 6;

/// Splits the sources into `count` units of about equal size and writes
/// one `unity_<k>.cpp` per unit into `unity_dir`. The split depends only on
/// the sources, so every build of one tree compiles the same units.
fn plan_units(src_root: &Path, unity_dir: &Path, obj_dir: &Path, sources: &[PathBuf], count: usize) -> Vec<Unit> {
    let mut by_size: Vec<(u64, &PathBuf)> =
        sources.iter().map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s)).collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let count = count.clamp(1, sources.len());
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

/// What became of one unit's compilation: the compiler's exit status and its
/// diagnostics, or the error of starting it.
type Outcome = io::Result<(process::ExitStatus, Vec<u8>)>;

/// Compiles the units, up to `jobs` at a time. The first compiler runs on the
/// token that Cargo gave this build script; each further one takes a token
/// from Cargo's jobserver and returns it when it exits, so that the engine
/// shares the machine with whatever else Cargo builds meanwhile. Without a
/// jobserver, `jobs` compilers run at once.
fn compile_all(cxx: &Tool, user_flags: &Flags, flags: &[OsString], units: &[Unit], jobs: usize) {
    struct Running {
        unit: usize,
        child: process::Child,
        log: PathBuf,
        token: Option<u8>,
    }
    let jobserver = Jobserver::from_env();
    let mut outcomes: Vec<Option<Outcome>> = units.iter().map(|_| None).collect();
    let mut running: Vec<Running> = Vec::new();
    let mut own_token_free = true;
    let mut next = 0;
    let mut failed = false;
    loop {
        // After a failure, finish what runs but start nothing new.
        while !failed && next < units.len() && running.len() < jobs {
            let token = if own_token_free {
                None
            } else {
                match &jobserver {
                    Some(js) => match js.try_acquire() {
                        Some(token) => Some(token),
                        None => break,
                    },
                    None => None,
                }
            };
            let unit = &units[next];
            let log = unit.object.with_extension("log");
            let started = fs::File::create(&log).and_then(|stderr| {
                Command::new(&cxx.program)
                    .args(&cxx.args)
                    .args(flags)
                    .arg("-c")
                    .arg(&unit.source)
                    .arg("-o")
                    .arg(&unit.object)
                    .stdin(process::Stdio::null())
                    .stdout(process::Stdio::null())
                    .stderr(stderr)
                    .spawn()
            });
            match started {
                Ok(child) => {
                    own_token_free &= token.is_some();
                    running.push(Running { unit: next, child, log, token });
                }
                Err(e) => {
                    if let (Some(js), Some(token)) = (&jobserver, token) {
                        js.release(token);
                    }
                    outcomes[next] = Some(Err(e));
                    failed = true;
                }
            }
            next += 1;
        }
        if running.is_empty() {
            break;
        }
        thread::sleep(Duration::from_millis(5));
        let mut i = 0;
        while i < running.len() {
            let status = match running[i].child.try_wait() {
                Ok(None) => {
                    i += 1;
                    continue;
                }
                Ok(Some(status)) => Ok(status),
                Err(e) => Err(e),
            };
            let done = running.swap_remove(i);
            match (&jobserver, done.token) {
                (Some(js), Some(token)) => js.release(token),
                _ => own_token_free = true,
            }
            let outcome = status.and_then(|status| Ok((status, fs::read(&done.log)?)));
            failed |= !matches!(&outcome, Ok((status, _)) if status.success());
            outcomes[done.unit] = Some(outcome);
        }
    }

    let mut report = String::new();
    for (unit, outcome) in units.iter().zip(&outcomes) {
        match outcome {
            None => {}
            Some(Ok((status, stderr))) if status.success() => {
                // Warnings land in the build script's log (`cargo build -vv`).
                io::Write::write_all(&mut io::stderr(), stderr).ok();
            }
            Some(Ok((status, stderr))) => {
                let _ = writeln!(
                    report,
                    "error: compiling {} failed ({status})\n{}",
                    unit.source.display(),
                    String::from_utf8_lossy(stderr).trim_end()
                );
            }
            Some(Err(e)) => {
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

/// A client of Cargo's jobserver (the protocol of GNU make): a pipe or a
/// named FIFO that holds one byte per free job slot.
struct Jobserver {
    read: fs::File,
    write: fs::File,
}

impl Jobserver {
    /// The jobserver that `CARGO_MAKEFLAGS` names, if it is usable. The read
    /// end is opened anew, non-blocking: a token is taken only when one is
    /// free, and the descriptor that other processes share is left as it is.
    fn from_env() -> Option<Jobserver> {
        let flags = env::var("CARGO_MAKEFLAGS").ok()?;
        let auth = flags
            .split_whitespace()
            .rev()
            .find_map(|w| w.strip_prefix("--jobserver-auth=").or_else(|| w.strip_prefix("--jobserver-fds=")))?;
        let (read, write) = match auth.strip_prefix("fifo:") {
            Some(path) => (PathBuf::from(path), PathBuf::from(path)),
            None => {
                let (r, w) = auth.split_once(',')?;
                let fd = |s: &str| s.parse::<u32>().ok().map(|fd| PathBuf::from(format!("/proc/self/fd/{fd}")));
                (fd(r)?, fd(w)?)
            }
        };
        Self::open(&read, &write)
    }

    #[cfg(unix)]
    fn open(read: &Path, write: &Path) -> Option<Jobserver> {
        use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
        // The value of O_NONBLOCK where it is known; the standard library does not name it.
        let linux_value = cfg!(all(
            target_os = "linux",
            any(
                target_arch = "x86_64",
                target_arch = "x86",
                target_arch = "aarch64",
                target_arch = "arm",
                target_arch = "riscv64"
            )
        ));
        let nonblocking = if linux_value { 0o4000 } else { return None };
        let read = fs::OpenOptions::new().read(true).custom_flags(nonblocking).open(read).ok()?;
        let write = fs::OpenOptions::new().write(true).custom_flags(nonblocking).open(write).ok()?;
        // Descriptor numbers inherited without their descriptors may name anything.
        for file in [&read, &write] {
            if !file.metadata().ok()?.file_type().is_fifo() {
                return None;
            }
        }
        Some(Jobserver { read, write })
    }

    #[cfg(not(unix))]
    fn open(_read: &Path, _write: &Path) -> Option<Jobserver> {
        None
    }

    fn try_acquire(&self) -> Option<u8> {
        let mut token = [0u8];
        match io::Read::read(&mut (&self.read), &mut token) {
            Ok(1) => Some(token[0]),
            _ => None,
        }
    }

    fn release(&self, token: u8) {
        // A pipe with room for every token it ever held does not refuse one.
        let _ = io::Write::write_all(&mut (&self.write), &[token]);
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

//! Compiling the engine: its sources, the units they are compiled as, the
//! language level the compiler takes, and the compilers run in parallel.

use crate::env::fail;
use crate::jobserver::Jobserver;
use crate::plan::{Plan, NEEDS};
use std::ffi::{OsStr, OsString};
use std::fmt::Write as _;
use std::fs;
use std::io;
use std::mem::ManuallyDrop;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::thread;
use std::time::Duration;

/// Every `.cpp` file below `root`, as `GLOB_RECURSE` in
/// `engine/CMakeLists.txt` lists them: symbolic links to files count, symbolic
/// links to directories are not entered. Sorted, so that the build does not
/// depend on directory order.
pub fn find_sources(root: &Path) -> Vec<PathBuf> {
    fn walk(dir: &Path, out: &mut Vec<PathBuf>) {
        let entries = match fs::read_dir(dir) {
            Ok(entries) => entries,
            Err(e) => fail(format_args!("cannot read {}: {e}", dir.display())),
        };
        for entry in entries {
            let entry = match entry {
                Ok(entry) => entry,
                Err(e) => fail(format_args!("cannot read {}: {e}", dir.display())),
            };
            let path = entry.path();
            let kind = match entry.file_type() {
                Ok(kind) => kind,
                Err(e) => fail(format_args!("cannot stat {}: {e}", path.display())),
            };
            if kind.is_dir() {
                walk(&path, out);
            } else if path.extension() == Some(OsStr::new("cpp")) && path.is_file() {
                out.push(path);
            }
        }
    }
    let mut out = Vec::new();
    walk(root, &mut out);
    // An insertion sort: see `sort`.
    let mut i = 1;
    while i < out.len() {
        let mut j = i;
        while j > 0 && out[j] < out[j - 1] {
            out.swap(j, j - 1);
            j -= 1;
        }
        i += 1;
    }
    out
}

/// `0, 1, ..., n - 1`.
fn indices(n: usize) -> Vec<usize> {
    let mut list = Vec::with_capacity(n);
    while list.len() < n {
        list.push(list.len());
    }
    list
}

/// Sorts indices, stably, by `before`. The lists are a few dozen long, and
/// the build script compiles unoptimised in every clean build: an insertion
/// sort over plain indices costs a fraction of the standard library's sorts,
/// instantiated for each element type. (The loops here and below are
/// `while` loops for the same reason: each kind of iterator the script uses
/// is code of the standard library compiled into it.)
fn sort(list: &mut [usize], before: &dyn Fn(usize, usize) -> bool) {
    let mut i = 1;
    while i < list.len() {
        let mut j = i;
        while j > 0 && before(list[j], list[j - 1]) {
            list.swap(j, j - 1);
            j -= 1;
        }
        i += 1;
    }
}

/// One translation unit, its paths relative to `OUT_DIR`, where the
/// compilers run: nothing of the target directory's place enters their
/// command lines, so that a compiler cache finds the units of one target
/// directory from another's.
pub struct Unit {
    pub source: OsString,
    pub object: OsString,
}

/// How many translation units the engine is compiled as, whatever the
/// machine. Every source parses the same standard headers and instantiates
/// the same templates, so the sources are compiled as unity units that
/// `#include` them, and each unit pays for those again. Since the engine
/// stopped instantiating its templates and containers per node, template and
/// call site, what the units share is most of what each costs: a second unit
/// adds half the CPU of the whole for an eighth less wall time on many cores,
/// and on two cores, or in a service's build where other crates share the
/// cores, that CPU is what a user waits for (see docs/PERFORMANCE.md). So it
/// is one. The count is fixed, not taken from `NUM_JOBS`, so that every
/// machine builds the same objects. (The engine keeps file-local names
/// distinct across files, and the CMake build checks that all sources compile
/// as one unit.)
pub const UNITS: usize = 1;

/// Splits the sources into `UNITS` units of about equal size, largest first
/// into the lightest, and writes one `unity_<k>.cpp` per unit, each starting
/// with `prelude`, into `OUT_DIR/engine-unity`. The split depends only on the
/// sources.
pub fn plan_units(
    src_root: &Path,
    out_dir: &Path,
    sources: &[PathBuf],
    prelude: &str,
    object_extension: &str,
) -> Vec<Unit> {
    let mut sizes = Vec::with_capacity(sources.len());
    for source in sources {
        sizes.push(match fs::metadata(source) {
            Ok(meta) => meta.len(),
            Err(_) => 0,
        });
    }
    let mut by_size = indices(sources.len());
    sort(&mut by_size, &|a, b| sizes[a] > sizes[b] || (sizes[a] == sizes[b] && sources[a] < sources[b]));
    let count = UNITS.min(sources.len()).max(1);
    let mut loads: Vec<u64> = Vec::with_capacity(count);
    let mut groups: Vec<Vec<usize>> = Vec::with_capacity(count);
    while groups.len() < count {
        loads.push(0);
        groups.push(Vec::new());
    }
    for &source in &by_size {
        let mut lightest = 0;
        let mut k = 1;
        while k < count {
            if loads[k] < loads[lightest] {
                lightest = k;
            }
            k += 1;
        }
        loads[lightest] += sizes[source];
        groups[lightest].push(source);
    }
    let dirs: &[&str] = &["engine-unity", "engine-obj"];
    for dir in dirs {
        let dir = out_dir.join(dir);
        let _ = fs::remove_dir_all(&dir);
        if let Err(e) = fs::create_dir_all(&dir) {
            fail(format_args!("cannot create {}: {e}", dir.display()));
        }
    }
    let mut units = Vec::new();
    for members in &mut groups {
        sort(members, &|a, b| sources[a] < sources[b]);
        let mut paths = Vec::with_capacity(members.len());
        for &member in members.iter() {
            paths.push(sources[member].clone());
        }
        units.push(unit(out_dir, &units.len().to_string(), src_root, &paths, prelude, object_extension));
    }
    units
}

/// Writes `OUT_DIR/engine-unity/unity_<name>.cpp`, a translation unit that
/// holds `prelude` and `#include`s `members` by their paths relative to
/// `root`, which is on the include path. `plan_units` makes the directories.
pub fn unit(
    out_dir: &Path,
    name: &str,
    root: &Path,
    members: &[PathBuf],
    prelude: &str,
    object_extension: &str,
) -> Unit {
    let mut text = String::from("// Generated by build.rs: one translation unit of the engine.\n");
    text.push_str(prelude);
    for member in members {
        let rel = member.strip_prefix(root).unwrap_or(member);
        // Relative to the include path, so nothing of the checkout's place is compiled in.
        text.push_str("#include \"");
        for ch in rel.to_string_lossy().chars() {
            text.push(if ch == '\\' { '/' } else { ch });
        }
        text.push_str("\"\n");
    }
    let source = format!("engine-unity/unity_{name}.cpp");
    if let Err(e) = fs::write(out_dir.join(&source), text) {
        fail(format_args!("cannot write {}: {e}", out_dir.join(&source).display()));
    }
    Unit { source: source.into(), object: format!("engine-obj/unity_{name}.{object_extension}").into() }
}

/// `program` with the words of `lists` as its arguments. Every command of
/// the build script is made here, with arguments of one type: each type an
/// argument is given as would instantiate the standard library's builders
/// anew, in a script that compiles unoptimised in every clean build. The
/// commands are never dropped (the script runs a handful and exits), which
/// keeps the code that drops one, and the map of variables it holds, out of
/// the script.
pub fn command(program: &OsStr, lists: &[&[OsString]]) -> ManuallyDrop<Command> {
    let mut command = ManuallyDrop::new(Command::new(program));
    for list in lists {
        for word in *list {
            command.arg(word.as_os_str());
        }
    }
    command
}

/// Words joined by spaces, for messages.
fn words(out: &mut String, words: &[OsString]) {
    for w in words {
        word(out, w);
    }
}

fn word(out: &mut String, word: &OsStr) {
    if !out.is_empty() {
        out.push(' ');
    }
    out.push_str(&word.to_string_lossy());
}

/// The compiler's command as `CXX` gave it, for messages.
fn compiler_words(plan: &Plan) -> String {
    let compiler = &plan.compiler;
    let mut out = String::new();
    if let Some(wrapper) = &compiler.wrapper {
        word(&mut out, wrapper);
    }
    word(&mut out, &compiler.program);
    words(&mut out, &compiler.args);
    out
}

/// The first of the plan's language levels that the compiler takes, tried
/// on an empty source.
pub fn probe_level(plan: &Plan, out_dir: &Path) -> &'static str {
    let &[only] = plan.levels else {
        let probe = out_dir.join("engine-probe.cpp");
        if let Err(e) = fs::write(&probe, "") {
            fail(format_args!("cannot write {}: {e}", probe.display()));
        }
        let mut refusals = String::new();
        for &level in plan.levels {
            let args = plan.probe_args(level, probe.as_os_str());
            match command(&plan.compiler.program, &[&args]).stdin(process::Stdio::null()).output() {
                Ok(out) if out.status.success() => return level,
                Ok(out) => {
                    let _ = writeln!(refusals, "{level}: {}", String::from_utf8_lossy(&out.stderr).trim_end());
                }
                Err(e) => fail(format_args!(
                    "could not run the C++ compiler {:?} (from {}): {e}\n{NEEDS}",
                    plan.compiler.program, plan.compiler.origin
                )),
            }
        }
        fail(format_args!(
            "the C++ compiler {} (from {}) takes no language level we can use:\n{}\n{NEEDS}",
            compiler_words(plan),
            plan.compiler.origin,
            refusals.trim_end()
        ))
    };
    only
}

/// How long the loop below sleeps between looks at the running compilers.
const POLL: Duration = Duration::from_millis(5);

/// What became of one unit's compilation: the compiler's exit status and its
/// diagnostics, or the error of starting it.
type Outcome = io::Result<(process::ExitStatus, Vec<u8>)>;

/// Compiles the units in `out_dir`, up to `jobs` at a time. The first
/// compiler runs on the token that Cargo gave this build script; each further
/// one takes a token from Cargo's jobserver and returns it when it exits, so
/// that the engine shares the machine with whatever else Cargo builds
/// meanwhile. Without a jobserver, `jobs` compilers run at once.
pub fn compile_all(plan: &Plan, level: &str, out_dir: &Path, units: &[Unit], jobs: usize) {
    struct Running {
        unit: usize,
        child: process::Child,
        log: PathBuf,
        token: Option<u8>,
    }
    let compiler = &plan.compiler;
    // A wrapper runs the compiler: the compiler is its first argument.
    let mut leading = Vec::new();
    let program = match &compiler.wrapper {
        Some(wrapper) => {
            leading.push(compiler.program.clone());
            wrapper
        }
        None => &compiler.program,
    };
    let jobserver = Jobserver::from_env();
    let mut outcomes: Vec<Option<Outcome>> = Vec::with_capacity(units.len());
    for _ in units {
        outcomes.push(None);
    }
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
            let log = out_dir.join(&unit.object).with_extension("log");
            let started = match fs::File::create(&log) {
                Ok(stderr) => command(program, &[&leading, &plan.compile_args(level, &unit.source, &unit.object)])
                    .current_dir(out_dir)
                    .stdin(process::Stdio::null())
                    .stdout(process::Stdio::null())
                    .stderr(stderr)
                    .spawn(),
                Err(e) => Err(e),
            };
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
        thread::sleep(POLL);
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
            let outcome = match status {
                Ok(status) => match fs::read(&done.log) {
                    Ok(stderr) => Ok((status, stderr)),
                    Err(e) => Err(e),
                },
                Err(e) => Err(e),
            };
            failed |= !matches!(&outcome, Ok((status, _)) if status.success());
            outcomes[done.unit] = Some(outcome);
        }
    }

    let mut report = String::new();
    let mut i = 0;
    while i < units.len() {
        let (unit, outcome) = (&units[i], &outcomes[i]);
        i += 1;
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
                    out_dir.join(&unit.source).display(),
                    String::from_utf8_lossy(stderr).trim_end()
                );
            }
            Some(Err(e)) => {
                let _ = writeln!(report, "error: could not run {:?}: {e}", program);
                break;
            }
        }
    }
    if !report.is_empty() {
        let origin = match &plan.user_flags_origin {
            Some(var) => format!("the last {} from {var}", plan.user_flags.len()),
            None => "no CXXFLAGS set".to_owned(),
        };
        let mut flags = String::from(level);
        words(&mut flags, &plan.flags);
        words(&mut flags, &plan.user_flags);
        fail(format_args!(
            "{report}\ncompiler: {} (from {})\nflags: {flags} ({origin})\n{NEEDS}",
            compiler_words(plan),
            compiler.origin,
        ));
    }
}

//! The proc-macro shared object is loaded into rustc, whose LLVM brings its
//! own C++ runtime. Ours must be linked in statically and kept private: the
//! object may neither offer C++ symbols to the process nor take them from it,
//! may not depend on a shared C++ runtime, and may not use static TLS (it is
//! loaded with dlopen).
#![cfg(target_os = "linux")]

mod support;

use std::path::Path;
use std::process::Command;

/// Runs a tool; `None` when it is not installed.
fn run(tool: &str, args: &[&str], object: &Path) -> Option<String> {
    let out = match Command::new(tool).args(args).arg(object).output() {
        Ok(out) => out,
        Err(e) if e.kind() == std::io::ErrorKind::NotFound => return None,
        Err(e) => panic!("cannot run {tool}: {e}"),
    };
    assert!(
        out.status.success(),
        "{tool} {args:?} {} failed: {}",
        object.display(),
        String::from_utf8_lossy(&out.stderr)
    );
    Some(String::from_utf8(out.stdout).expect("tool output is UTF-8"))
}

/// `nm -D` lines `[address] type name[@version]` as (type, name, version).
fn dynamic_symbols(nm_output: &str) -> Vec<(char, String, String)> {
    nm_output
        .lines()
        .filter_map(|line| {
            let mut words = line.split_whitespace().rev();
            let symbol = words.next()?;
            let kind = words.next()?.chars().next()?;
            let (name, version) = match symbol.split_once('@') {
                Some((name, version)) => (name, version.trim_start_matches('@')),
                None => (symbol, ""),
            };
            Some((kind, name.to_owned(), version.to_owned()))
        })
        .collect()
}

/// Symbols that Rust code defines: v0 and legacy manglings, and the two
/// unmangled symbols rustc exports from every proc-macro.
fn is_rust(name: &str) -> bool {
    let legacy = name.starts_with("_ZN") && name.len() > 20 && {
        let tail = &name.as_bytes()[name.len() - 20..];
        tail.starts_with(b"17h") && tail.ends_with(b"E") && tail[3..19].iter().all(u8::is_ascii_hexdigit)
    };
    name.starts_with("_R")
        || legacy
        || name.starts_with("__rustc_proc_macro_decls_")
        || name.starts_with("rust_metadata_")
}

/// Symbols of a C++ runtime: any C++ mangling (which covers operator new,
/// type infos and vtables), and the ABI's unmangled entry points.
fn is_cxx(name: &str) -> bool {
    (name.starts_with("_Z") && !is_rust(name)) || name.starts_with("__cxa_") || name.starts_with("__gxx_")
}

#[test]
fn proc_macro_keeps_its_cxx_runtime_private() {
    // The exact file cargo built for this run, not a guess among hashes.
    let object = &support::built().macros;
    println!("checking {}", object.display());
    let Some(defined) = run("nm", &["-D", "--defined-only"], object) else {
        println!("note: nm is not installed; link hygiene not checked");
        return;
    };
    let undefined = run("nm", &["-D", "--undefined-only"], object).expect("nm");
    let dynamic = run("readelf", &["-d", "-W"], object).expect("readelf is needed beside nm");
    let mut faults = Vec::new();

    // Everything exported beyond what rustc exports came out of the static
    // archives: C++ runtime, engine ABI, anything.
    let exported: Vec<String> = dynamic_symbols(&defined)
        .into_iter()
        .filter(|(_, name, _)| !is_rust(name))
        .map(|(kind, name, _)| format!("{kind} {name}"))
        .collect();
    if !exported.is_empty() {
        faults.push(format!("exports symbols of its static archives:\n  {}", exported.join("\n  ")));
    }

    // A C++ symbol left undefined binds to whatever runtime the process has.
    // glibc's own `__cxa_*` (atexit, finalize, thread_atexit_impl) are fine.
    let imported: Vec<String> = dynamic_symbols(&undefined)
        .into_iter()
        .filter(|(_, name, version)| is_cxx(name) && !version.starts_with("GLIBC_"))
        .map(|(kind, name, version)| match version.as_str() {
            "" => format!("{kind} {name} (unversioned)"),
            _ => format!("{kind} {name}@{version}"),
        })
        .collect();
    if !imported.is_empty() {
        faults.push(format!("imports C++ runtime symbols:\n  {}", imported.join("\n  ")));
    }

    let shared_runtimes: Vec<&str> = dynamic
        .lines()
        .filter(|line| line.contains("(NEEDED)"))
        .filter(|line| ["libstdc++", "libc++", "libsupc++"].iter().any(|lib| line.contains(lib)))
        .collect();
    if !shared_runtimes.is_empty() {
        faults.push(format!("depends on a shared C++ runtime:\n  {}", shared_runtimes.join("\n  ")));
    }

    let static_tls: Vec<&str> =
        dynamic.lines().filter(|line| line.contains("(FLAGS)") && line.contains("STATIC_TLS")).collect();
    if !static_tls.is_empty() {
        faults.push(format!("uses static TLS, which dlopen cannot always provide:\n  {}", static_tls.join("\n  ")));
    }

    assert!(faults.is_empty(), "{}:\n{}", object.display(), faults.join("\n"));
}

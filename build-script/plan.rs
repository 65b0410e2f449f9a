//! What to run for a target, decided from the target, the environment and
//! what the compiler says of itself: the compiler with its flags and its
//! language level, the archiver, and the lines that link the engine and its
//! C++ runtime. Nothing here runs a program or reads the environment itself
//! (the caller answers through `Inputs`), so that the plan of every target
//! and compiler can be checked on any machine.

use std::ffi::{OsStr, OsString};
use std::path::Path;

/// What the plan is made from. `arch`, `vendor`, `os` and `env` are Cargo's
/// `CARGO_CFG_TARGET_*`; `target` and `host` the triples, which only name a
/// cross toolchain's programs. `var` answers the user's variables, already
/// looked up under their target forms (`CXX_<target>`, `HOST_CXX`, ...): the
/// variable found and its value, which may be empty; `on_path` tells whether
/// a program is found on `PATH`; `is_file` whether a value names a file;
/// `preprocess` runs a compiler with arguments on the probe (`PROBE`).
pub struct Inputs<'a> {
    pub target: &'a str,
    pub host: &'a str,
    pub arch: &'a str,
    pub vendor: &'a str,
    pub os: &'a str,
    pub env: &'a str,
    pub var: &'a dyn Fn(&str) -> Option<(String, OsString)>,
    pub on_path: &'a dyn Fn(&str) -> bool,
    pub is_file: &'a dyn Fn(&OsStr) -> bool,
    pub preprocess: &'a dyn Fn(&OsStr, &[OsString]) -> Answer,
    /// The engine's optimisation level, one of `0 1 2 3 s z g`.
    pub opt: &'a str,
    /// The target is built with a static C runtime (`crt-static`).
    pub crt_static: bool,
    pub include_dirs: &'a [OsString],
    /// `-ffile-prefix-map`'s `FROM=TO` pairs, where the compiler takes them.
    pub prefix_maps: &'a [(OsString, &'a str)],
}

/// What a run of the compiler on the probe gave.
pub enum Answer {
    /// It succeeded: its standard output.
    Output(String),
    /// It failed: its error output.
    Refused(String),
    /// It could not be started: why.
    NotRun(String),
}

/// The source the compiler preprocesses to say which compiler it is. Each
/// compiler prints one of the words, which `family` reads back.
pub const PROBE: &str = "#if defined(__clang__)\nnvm_family_clang\n#elif defined(_MSC_VER)\nnvm_family_msvc\n\
                         #elif defined(__GNUC__)\nnvm_family_gcc\n#else\nnvm_family_other\n#endif\n";

/// The compiler, as its probe says: clang (with either command line), GCC,
/// MSVC's `cl.exe`, or another that takes one of the two command lines.
#[derive(Clone, Copy, PartialEq)]
pub enum Family {
    Clang,
    Gcc,
    Msvc,
    Other,
}

/// The command line styles the engine is compiled with.
#[derive(Clone, Copy, PartialEq)]
pub enum Style {
    /// GCC and Clang, MinGW's and Apple's included.
    Gnu,
    /// MSVC's `cl.exe` and `clang-cl`.
    Msvc,
}

/// The operating systems the plan tells apart, from `CARGO_CFG_TARGET_OS`;
/// every system of Apple's (`CARGO_CFG_TARGET_VENDOR`) is `Apple`.
#[derive(Clone, Copy, PartialEq)]
enum Os {
    Linux,
    Apple,
    Windows,
    FreeBsd,
    OpenBsd,
    NetBsd,
    DragonFly,
    Other,
}

/// The environments the plan tells apart, from `CARGO_CFG_TARGET_ENV`.
#[derive(Clone, Copy, PartialEq)]
enum Env {
    Gnu,
    Msvc,
    Other,
}

pub struct Compiler {
    /// A caching or distributing wrapper run in front of the compiler.
    pub wrapper: Option<OsString>,
    pub program: OsString,
    /// Words that followed the program in `CXX`.
    pub args: Vec<OsString>,
    /// The variable the compiler came from, for messages.
    pub origin: String,
    pub family: Family,
    pub style: Style,
}

pub struct Archiver {
    pub program: OsString,
    pub args: Vec<OsString>,
    pub origin: String,
    pub style: Style,
    /// The operation and modifiers of a Unix archiver.
    pub mode: &'static str,
    /// Variables set for the archiver's run.
    pub env: &'static [(&'static str, &'static str)],
}

/// One step of linking the engine into the proc-macro.
pub enum Link {
    /// Ask the compiler where this library file is (`-print-file-name`) and
    /// add its directory to the search path; `required`: fail if it is not
    /// found.
    Search { file: String, required: bool },
    /// `cargo:rustc-link-lib=...`
    Lib(String),
    /// `cargo:rustc-link-arg=...`
    Arg(String),
}

pub struct Plan {
    pub compiler: Compiler,
    /// The language level flag, the first of the style's that the compiler
    /// took.
    pub level: &'static str,
    /// Our flags, before the user's.
    pub flags: Vec<OsString>,
    pub user_flags: Vec<OsString>,
    pub user_flags_origin: Option<String>,
    pub object_extension: &'static str,
    pub archiver: Archiver,
    pub library_file: String,
    pub link: Vec<Link>,
}

pub const LIB_NAME: &str = "norvane_engine";

/// Programs that run the compiler named after them, for caching or
/// distributed compilation.
const WRAPPERS: &[&str] = &["ccache", "sccache", "distcc", "icecc", "cachepot", "buildcache"];

/// What a user needs, one line per platform, for the message that no usable
/// compiler was found.
pub const NEEDS: &str = "The engine needs a C++23 compiler:\n\
    - macOS: Xcode's command line tools (`xcode-select --install`);\n\
    - Windows, MSVC targets: Visual Studio Build Tools with the C++ workload, and build from a \
      Developer Command Prompt (or set CXX);\n\
    - Windows, GNU targets: MinGW-w64 with g++ 12 or later;\n\
    - Linux and the BSDs: g++ 12 or later; clang 16 or later, with libstdc++ 12 or later (the \
      default) or libc++ 16 or later (CXXFLAGS=-stdlib=libc++).\n\
    Choose the compiler with CXX, add flags with CXXFLAGS, name its standard library with CXXSTDLIB.";

/// The command lines and language levels the probe tries, in order. A
/// compiler for an MSVC target is asked in cl's style first, and in GCC's
/// style if it refuses that (clang's GNU driver does); clang 16 and Apple
/// clang 15 name C++23 `c++2b`.
const MSVC_PROBES: &[(Style, &str)] =
    &[(Style::Msvc, "/std:c++latest"), (Style::Gnu, "-std=c++23"), (Style::Gnu, "-std=c++2b")];
const GNU_PROBES: &[(Style, &str)] = &[(Style::Gnu, "-std=c++23"), (Style::Gnu, "-std=c++2b")];

/// What the plan reads of the target.
struct Target<'a> {
    os: Os,
    env: Env,
    /// `-arch`'s name of the architecture, for Apple's compilers.
    apple_arch: &'a str,
    /// The prefix of a cross toolchain's programs (`x86_64-w64-mingw32-`),
    /// where a conventional one exists.
    cross_prefix: Option<String>,
}

impl<'a> Target<'a> {
    fn of(input: &Inputs<'a>) -> Target<'a> {
        let os = match input.os {
            _ if input.vendor == "apple" => Os::Apple,
            "linux" => Os::Linux,
            "windows" => Os::Windows,
            "freebsd" => Os::FreeBsd,
            "openbsd" => Os::OpenBsd,
            "netbsd" => Os::NetBsd,
            "dragonfly" => Os::DragonFly,
            _ => Os::Other,
        };
        let env = match input.env {
            "gnu" => Env::Gnu,
            "msvc" => Env::Msvc,
            _ => Env::Other,
        };
        // Cross toolchains are named after the triple: its architecture as
        // GNU names it and, on Linux, its last part (`gnueabihf`, `musl`).
        let triple = input.target;
        let mut parts = triple.split('-');
        let arch = parts.next().unwrap_or(triple);
        let mut last = arch;
        for part in parts {
            last = part;
        }
        let gnu_arch = match arch {
            a if a.starts_with("armv7") || a.starts_with("thumbv7") || a == "armv6" || a == "armv5te" => "arm",
            "riscv64gc" => "riscv64",
            a => a,
        };
        let cross_prefix = if triple == input.host {
            None
        } else if os == Os::Windows && env == Env::Gnu {
            Some(format!("{gnu_arch}-w64-mingw32-"))
        } else if os == Os::Linux {
            Some(format!("{gnu_arch}-linux-{last}-"))
        } else {
            None
        };
        let apple_arch = if input.arch == "aarch64" { "arm64" } else { input.arch };
        Target { os, env, apple_arch, cross_prefix }
    }

    /// The C++ standard library the platform's compiler uses by default.
    fn default_stdlib(&self) -> Option<&'static str> {
        match self.os {
            _ if self.env == Env::Msvc => None,
            Os::Apple | Os::FreeBsd | Os::OpenBsd => Some("c++"),
            _ => Some("stdc++"),
        }
    }

    /// Whether the target links with a GNU linker that takes
    /// `--exclude-libs`.
    fn elf(&self) -> bool {
        matches!(self.os, Os::Linux | Os::FreeBsd | Os::OpenBsd | Os::NetBsd | Os::DragonFly)
    }
}

/// Whether `list` holds `name`.
fn listed(list: &[&str], name: &str) -> bool {
    for entry in list {
        if **entry == *name {
            return true;
        }
    }
    false
}

/// The file name without directory and extension (`.exe`), in lower case.
fn stem(program: &OsStr) -> String {
    Path::new(program).file_stem().unwrap_or(program).to_string_lossy().to_ascii_lowercase()
}

/// Whitespace-separated words, as `split_whitespace` finds them; a value
/// that is not UTF-8 is one word.
pub fn split(value: &OsStr) -> Vec<OsString> {
    let mut list = Vec::new();
    let Some(text) = value.to_str() else {
        list.push(value.to_owned());
        return list;
    };
    let mut start = None;
    for (at, ch) in text.char_indices() {
        match (ch.is_whitespace(), start) {
            (true, Some(from)) => {
                list.push(OsString::from(&text[from..at]));
                start = None;
            }
            (false, None) => start = Some(at),
            _ => {}
        }
    }
    if let Some(from) = start {
        list.push(OsString::from(&text[from..]));
    }
    list
}

/// A variable that is set to something other than blanks.
fn set(input: &Inputs<'_>, base: &str) -> Option<(String, OsString)> {
    match (input.var)(base) {
        Some((name, value)) if !value.to_string_lossy().trim().is_empty() => Some((name, value)),
        _ => None,
    }
}

/// A tool from its variable: a value that names a file is the program alone;
/// any other is split at whitespace into a program and leading arguments.
fn tool(input: &Inputs<'_>, base: &str, default: &str) -> (OsString, Vec<OsString>, String) {
    let Some((origin, value)) = set(input, base) else {
        return (default.into(), Vec::new(), "the default".into());
    };
    if (input.is_file)(&value) {
        return (value, Vec::new(), origin);
    }
    let mut words = split(&value);
    let program = if words.is_empty() { default.into() } else { words.remove(0) };
    (program, words, origin)
}

/// The family word that the preprocessed probe holds.
fn family(preprocessed: &str) -> Option<Family> {
    for line in preprocessed.lines() {
        match line.trim() {
            "nvm_family_clang" => return Some(Family::Clang),
            "nvm_family_gcc" => return Some(Family::Gcc),
            "nvm_family_msvc" => return Some(Family::Msvc),
            "nvm_family_other" => return Some(Family::Other),
            _ => {}
        }
    }
    None
}

/// The arguments that preprocess the probe in `style` at `level`, after the
/// program and before the probe's file. The wrapper is not run for it:
/// there is nothing to cache.
fn probe_args(args: &[OsString], style: Style, level: &str, user_flags: &[OsString]) -> Vec<OsString> {
    let mut list = Vec::new();
    extend(&mut list, args);
    if style == Style::Msvc {
        list.push("/nologo".into());
    }
    list.push(level.into());
    extend(&mut list, user_flags);
    list.push(if style == Style::Msvc { "/EP" } else { "-E" }.into());
    list
}

/// The compiler `CXX` (or the target's default) names, with the style,
/// level and family its probe gives.
fn compiler(
    input: &Inputs<'_>,
    target: &Target<'_>,
    user_flags: &[OsString],
) -> Result<(Compiler, &'static str), String> {
    let default = match (&target.cross_prefix, target.env) {
        (_, Env::Msvc) => "cl.exe".to_owned(),
        (Some(prefix), _) => format!("{prefix}g++"),
        (None, _) => "c++".to_owned(),
    };
    let (mut program, mut args, origin) = tool(input, "CXX", &default);
    if origin == "the default" && target.env == Env::Msvc && !(input.on_path)("cl.exe") {
        return Err("cl.exe, MSVC's C++ compiler, was not found on PATH: install Visual Studio Build Tools \
                    with the C++ workload and build from a Developer Command Prompt (or its \
                    vcvars64.bat), or name a compiler with CXX"
            .to_owned());
    }
    let mut wrapper = None;
    if listed(WRAPPERS, &stem(&program)) && !args.is_empty() {
        let compiler = args.remove(0);
        wrapper = Some(program);
        program = compiler;
    } else if let Some((_, rustc_wrapper)) = set(input, "RUSTC_WRAPPER") {
        // A wrapper that caches rustc's compiles caches ours the same way.
        if listed(&["sccache", "cachepot"], &stem(&rustc_wrapper)) {
            wrapper = Some(rustc_wrapper);
        }
    }
    let mut compiler = Compiler { wrapper, program, args, origin, family: Family::Other, style: Style::Gnu };
    let probes = if target.env == Env::Msvc { MSVC_PROBES } else { GNU_PROBES };
    let mut refusals = String::new();
    for &(style, level) in probes {
        let args = probe_args(&compiler.args, style, level, user_flags);
        let refusal = match (input.preprocess)(&compiler.program, &args) {
            Answer::Output(text) => match family(&text) {
                Some(family) => {
                    compiler.family = family;
                    compiler.style = style;
                    return Ok((compiler, level));
                }
                None => "it preprocessed the probe into no compiler's name".to_owned(),
            },
            Answer::Refused(stderr) => stderr,
            Answer::NotRun(error) => {
                return Err(format!(
                    "could not run the C++ compiler {:?} (from {}): {error}\n{NEEDS}",
                    compiler.program, compiler.origin
                ))
            }
        };
        refusals.push_str(level);
        refusals.push_str(": ");
        refusals.push_str(refusal.trim_end());
        refusals.push('\n');
    }
    Err(format!(
        "the C++ compiler {} (from {}) takes no language level we can use:\n{refusals}{NEEDS}",
        compiler.words(),
        compiler.origin
    ))
}

impl Compiler {
    /// The compiler's command as `CXX` gave it, for messages.
    pub fn words(&self) -> String {
        let mut out = String::new();
        if let Some(wrapper) = &self.wrapper {
            word(&mut out, wrapper);
        }
        word(&mut out, &self.program);
        for arg in &self.args {
            word(&mut out, arg);
        }
        out
    }
}

/// Appends a word to a line of words, for messages.
pub fn word(out: &mut String, word: &OsStr) {
    if !out.is_empty() {
        out.push(' ');
    }
    out.push_str(&word.to_string_lossy());
}

fn archiver(input: &Inputs<'_>, target: &Target<'_>) -> Archiver {
    let default = match (&target.cross_prefix, target.env) {
        (_, Env::Msvc) => "lib.exe".to_owned(),
        (Some(prefix), _) => format!("{prefix}ar"),
        (None, _) => "ar".to_owned(),
    };
    let (program, args, origin) = tool(input, "AR", &default);
    let name = stem(&program);
    let style = if name == "lib" || name == "llvm-lib" { Style::Msvc } else { Style::Gnu };
    // `D` zeroes timestamps and owners. Apple's ar has no such modifier but
    // zeroes dates when told so; OpenBSD's is too old for it.
    let apple = target.os == Os::Apple;
    let env: &[_] = if apple { &[("ZERO_AR_DATE", "1")] } else { &[] };
    let mode = if apple || target.os == Os::OpenBsd { "crs" } else { "crsD" };
    Archiver { program, args, origin, style, mode, env }
}

/// Appends words to a command line. (Loops rather than iterator adapters:
/// the build script compiles unoptimised in every clean build.)
fn push(list: &mut Vec<OsString>, words: &[&str]) {
    for word in words {
        list.push(OsString::from(word));
    }
}

/// Appends copies of words to a command line.
fn extend(list: &mut Vec<OsString>, words: &[OsString]) {
    for word in words {
        list.push(word.clone());
    }
}

fn flags(input: &Inputs<'_>, target: &Target<'_>, style: Style, stdlib_flag: Option<&str>) -> Vec<OsString> {
    if style == Style::Msvc {
        let opt = match input.opt {
            "0" => "/Od",
            "2" | "3" => "/O2",
            _ => "/O1",
        };
        let runtime = if input.crt_static { "/MT" } else { "/MD" };
        let mut flags = Vec::new();
        // The engine throws nothing and asks no type at run time: without
        // exception handling (no /EHsc, and the standard library's headers
        // told so) and without RTTI it compiles cheaper.
        push(
            &mut flags,
            &[
                "/GR-",
                "/D_HAS_EXCEPTIONS=0",
                runtime,
                "/nologo",
                "/utf-8",
                "/permissive-",
                "/Zc:__cplusplus",
                "/DNDEBUG",
                opt,
            ],
        );
        for dir in input.include_dirs {
            let mut flag = OsString::from("/I");
            flag.push(dir);
            flags.push(flag);
        }
        return flags;
    }
    let mut flags = Vec::new();
    // Without exceptions and RTTI, as with MSVC above.
    push(
        &mut flags,
        &[
            "-fvisibility=hidden",
            "-fvisibility-inlines-hidden",
            "-ffunction-sections",
            "-fdata-sections",
            "-fno-exceptions",
            "-fno-rtti",
            "-DNDEBUG",
        ],
    );
    if target.os != Os::Windows {
        // The proc-macro is a shared object loaded with dlopen: position
        // independent, and no static TLS.
        push(&mut flags, &["-fPIC", "-ftls-model=global-dynamic"]);
    }
    flags.push(format!("-O{}", input.opt).into());
    if target.os == Os::Apple {
        push(&mut flags, &["-arch", target.apple_arch]);
        if let Some((_, version)) = set(input, "MACOSX_DEPLOYMENT_TARGET") {
            let mut flag = OsString::from("-mmacosx-version-min=");
            flag.push(version);
            flags.push(flag);
        }
    }
    if let Some(flag) = stdlib_flag {
        flags.push(flag.into());
    }
    // Objects that do not depend on where the checkout is.
    for (from, to) in input.prefix_maps {
        let mut flag = OsString::from("-ffile-prefix-map=");
        flag.push(from);
        flag.push("=");
        flag.push(to);
        flags.push(flag);
    }
    for dir in input.include_dirs {
        let mut flag = OsString::from("-I");
        flag.push(dir);
        flags.push(flag);
    }
    flags
}

/// How the C++ standard library `name` is linked.
fn runtime_links(target: &Target<'_>, name: &str) -> Vec<Link> {
    // Pushed one by one, as everywhere here: each length of `vec![...]` is
    // an instance of the standard library's code of its own.
    let mut links = Vec::new();
    if name == "stdc++" && target.os == Os::Windows {
        // MinGW's runtime DLLs are not on a Windows machine: link them in.
        links.push(search("libstdc++.a".into(), true));
        links.push(Link::Lib("static:-bundle=stdc++".into()));
        links.push(search("libwinpthread.a".into(), true));
        links.push(Link::Lib("static:-bundle=winpthread".into()));
        links.push(Link::Arg("-static-libgcc".into()));
        return links;
    }
    let linux = target.os == Os::Linux;
    if linux && (name == "stdc++" || name == "c++") {
        // rustc has a C++ runtime of its own in the process: ours is linked
        // statically and hidden, so that neither binds to the other's.
        // `-bundle`: linked where the proc-macro is linked, never copied into
        // an rlib. Parts of the library refer to `__cxa_pure_virtual` weakly,
        // and a weak reference does not pull the definition out of the
        // archive: it would stay undefined and bind to the process's.
        links.push(search(format!("lib{name}.a"), true));
        links.push(Link::Lib(format!("static:-bundle={name}")));
        if name == "c++" {
            // libc++ keeps its ABI layer (exceptions, type infos) apart.
            links.push(search("libc++abi.a".into(), true));
            links.push(Link::Lib("static:-bundle=c++abi".into()));
        }
        links.push(Link::Arg("-Wl,--undefined=__cxa_pure_virtual".into()));
        return links;
    }
    // Any other library is linked as the platform ships it: shared, and
    // found where the compiler finds it.
    if linux {
        links.push(search(format!("lib{name}.so"), false));
    }
    links.push(Link::Lib(format!("dylib={name}")));
    links
}

fn search(file: String, required: bool) -> Link {
    Link::Search { file, required }
}

pub fn plan(input: &Inputs<'_>) -> Result<Plan, String> {
    let target = Target::of(input);
    let (user_flags, user_flags_origin) = match set(input, "CXXFLAGS") {
        Some((origin, value)) => (split(&value), Some(origin)),
        None => (Vec::new(), None),
    };
    let (compiler, level) = compiler(input, &target, &user_flags)?;
    let mut user_stdlib = None;
    for flag in &user_flags {
        if let Some(name) = flag.to_str().unwrap_or("").strip_prefix("-stdlib=lib") {
            user_stdlib = Some(name.to_owned());
            break;
        }
    }
    // CXXSTDLIB names the library to link, empty: none. Unset, it follows
    // the user's `-stdlib=`, else the platform's.
    let stdlib: Option<String> = match (input.var)("CXXSTDLIB") {
        Some((_, value)) => match value.to_string_lossy().trim() {
            "" => None,
            name => Some(name.to_owned()),
        },
        None => match (&user_stdlib, target.default_stdlib()) {
            (Some(name), _) => Some(name.clone()),
            (None, Some(name)) => Some(name.to_owned()),
            (None, None) => None,
        },
    };
    // Compile against the headers of the library that is linked, where the
    // compiler is told so by a flag: clang's GNU driver, when libc++ is
    // asked for and the user's flags do not choose.
    let clang = compiler.family == Family::Clang && compiler.style == Style::Gnu;
    let stdlib_flag = match stdlib.as_deref() {
        Some("c++") if clang && user_stdlib.is_none() => Some("-stdlib=libc++"),
        _ => None,
    };
    let flags = flags(input, &target, compiler.style, stdlib_flag);

    let mut link = match stdlib.as_deref() {
        Some(name) => runtime_links(&target, name),
        None => Vec::new(),
    };
    if target.elf() {
        // Symbols of static archives stay inside the proc-macro.
        link.push(Link::Arg("-Wl,--exclude-libs,ALL".into()));
    }
    if target.os == Os::Linux {
        // A symbol the engine lacks fails the link here, instead of loading
        // as "can't find crate" or binding to a symbol of the compiler's
        // process. (The BSDs define `environ` in the executable's startup
        // code, which `-z defs` cannot see.)
        link.push(Link::Arg("-Wl,-z,defs".into()));
    }

    let archiver = archiver(input, &target);
    let library_file =
        if archiver.style == Style::Msvc { format!("{LIB_NAME}.lib") } else { format!("lib{LIB_NAME}.a") };
    Ok(Plan {
        object_extension: if compiler.style == Style::Msvc { "obj" } else { "o" },
        compiler,
        level,
        flags,
        user_flags,
        user_flags_origin,
        archiver,
        library_file,
        link,
    })
}

impl Plan {
    /// The compiler's arguments for one unit, after the wrapper and the
    /// program: the user's words from `CXX`, the level, ours, the user's
    /// flags, the source and the object.
    pub fn compile_args(&self, source: &OsStr, object: &OsStr) -> Vec<OsString> {
        let mut args = Vec::new();
        extend(&mut args, &self.compiler.args);
        args.push(self.level.into());
        extend(&mut args, &self.flags);
        extend(&mut args, &self.user_flags);
        match self.compiler.style {
            Style::Gnu => {
                args.push("-c".into());
                args.push(source.to_owned());
                args.push("-o".into());
                args.push(object.to_owned());
            }
            Style::Msvc => {
                args.push("/c".into());
                args.push(source.to_owned());
                let mut out = OsString::from("/Fo");
                out.push(object);
                args.push(out);
            }
        }
        args
    }

    /// The archiver's arguments for the library and its members.
    pub fn archive_args(&self, library: &OsStr, objects: &[OsString]) -> Vec<OsString> {
        let mut args = Vec::new();
        extend(&mut args, &self.archiver.args);
        match self.archiver.style {
            Style::Msvc => {
                args.push("/nologo".into());
                let mut out = OsString::from("/OUT:");
                out.push(library);
                args.push(out);
            }
            Style::Gnu => {
                args.push(self.archiver.mode.into());
                args.push(library.to_owned());
            }
        }
        extend(&mut args, objects);
        args
    }
}

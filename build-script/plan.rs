//! What to run for a target, decided from the target and the environment
//! alone: the compiler with its flags, the language levels to try, the
//! archiver, and the lines that link the engine and its C++ runtime. Nothing
//! here runs a program or reads the environment itself, so that the plan of
//! every target can be checked on any machine.

use std::ffi::{OsStr, OsString};
use std::path::Path;

/// What the plan is made from. `var` answers the user's variables, already
/// looked up under their target forms (`CXX_<target>`, `HOST_CXX`, ...): the
/// variable found and its value, which may be empty; `on_path` tells whether
/// a program is found on `PATH`; `is_file` whether a value names a file.
pub struct Inputs<'a> {
    pub target: &'a str,
    pub host: &'a str,
    pub var: &'a dyn Fn(&str) -> Option<(String, OsString)>,
    pub on_path: &'a dyn Fn(&str) -> bool,
    pub is_file: &'a dyn Fn(&OsStr) -> bool,
    /// The engine's optimisation level, one of `0 1 2 3 s z g`.
    pub opt: &'a str,
    /// The target is built with a static C runtime (`crt-static`).
    pub crt_static: bool,
    pub include_dirs: &'a [OsString],
    /// `-ffile-prefix-map`'s `FROM=TO` pairs, where the compiler takes them.
    pub prefix_maps: &'a [(OsString, &'a str)],
}

/// The command line styles the engine is compiled with.
#[derive(Clone, Copy, PartialEq)]
pub enum Style {
    /// GCC and Clang, MinGW's and Apple's included.
    Gnu,
    /// MSVC's `cl.exe` and `clang-cl`.
    Msvc,
}

pub struct Compiler {
    /// A caching or distributing wrapper run in front of the compiler.
    pub wrapper: Option<OsString>,
    pub program: OsString,
    /// Words that followed the program in `CXX`.
    pub args: Vec<OsString>,
    /// The variable the compiler came from, for messages.
    pub origin: String,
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
    /// The language level flags to try, in order; the first one the compiler
    /// takes is used.
    pub levels: &'static [&'static str],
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

/// The parts of a target triple the plan looks at.
struct Target<'a> {
    arch: &'a str,
    apple: bool,
    windows: bool,
    msvc: bool,
    linux: bool,
    bsd: bool,
    openbsd: bool,
    netbsd: bool,
    /// The prefix of a cross toolchain's programs (`x86_64-w64-mingw32-`),
    /// where a conventional one exists.
    cross_prefix: Option<String>,
}

impl<'a> Target<'a> {
    fn parse(triple: &'a str, host: &str) -> Target<'a> {
        let arch = triple.split('-').next().unwrap_or(triple);
        // Matched by whole parts, not by substring search: the build script
        // compiles unoptimised in every clean build, and stays small.
        let windows = has_word(triple, '-', "windows");
        let linux = has_word(triple, '-', "linux");
        let mut env = "";
        for part in triple.split('-') {
            env = part;
        }
        let gnu_arch = match arch {
            a if a.starts_with("armv7") || a.starts_with("thumbv7") || a == "armv6" || a == "armv5te" => "arm",
            "riscv64gc" => "riscv64",
            a => a,
        };
        let cross_prefix = if triple == host {
            None
        } else if windows && triple.ends_with("-gnu") {
            Some(format!("{gnu_arch}-w64-mingw32-"))
        } else if linux {
            Some(format!("{gnu_arch}-linux-{env}-"))
        } else {
            None
        };
        Target {
            arch,
            apple: has_word(triple, '-', "apple"),
            windows,
            msvc: triple.ends_with("-msvc"),
            linux,
            bsd: has_word(triple, '-', "freebsd")
                || has_word(triple, '-', "openbsd")
                || has_word(triple, '-', "netbsd")
                || has_word(triple, '-', "dragonfly"),
            openbsd: has_word(triple, '-', "openbsd"),
            netbsd: has_word(triple, '-', "netbsd"),
            cross_prefix,
        }
    }

    /// The C++ standard library the platform's compiler uses by default.
    fn default_stdlib(&self) -> Option<&'static str> {
        if self.msvc {
            None
        } else if self.apple || (self.bsd && !self.netbsd) {
            Some("c++")
        } else {
            Some("stdc++")
        }
    }
}

/// Whether `part` is one of the `separator`-separated words of `text`.
/// (Loops rather than iterator adapters, here and below: each adapter with
/// a closure is instantiated anew in the build script, which compiles
/// unoptimised in every clean build.)
fn has_word(text: &str, separator: char, part: &str) -> bool {
    for word in text.split(separator) {
        if word == part {
            return true;
        }
    }
    false
}

/// The words of `text` that whitespace separates, as `split_whitespace`
/// finds them.
pub fn words(text: &str) -> Vec<&str> {
    let mut words = Vec::new();
    let mut start = None;
    for (at, ch) in text.char_indices() {
        match (ch.is_whitespace(), start) {
            (true, Some(from)) => {
                words.push(&text[from..at]);
                start = None;
            }
            (false, None) => start = Some(at),
            _ => {}
        }
    }
    if let Some(from) = start {
        words.push(&text[from..]);
    }
    words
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

/// Whitespace-separated words; a value that is not UTF-8 is one word.
pub fn split(value: &OsStr) -> Vec<OsString> {
    let mut list = Vec::new();
    match value.to_str() {
        Some(s) => {
            for word in words(s) {
                list.push(OsString::from(word));
            }
        }
        None => list.push(value.to_owned()),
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

fn compiler(input: &Inputs<'_>, target: &Target<'_>) -> Result<Compiler, String> {
    let default = match (&target.cross_prefix, target.msvc) {
        (_, true) => "cl.exe".to_owned(),
        (Some(prefix), false) => format!("{prefix}g++"),
        (None, false) => "c++".to_owned(),
    };
    let (mut program, mut args, origin) = tool(input, "CXX", &default);
    if origin == "the default" && target.msvc && !(input.on_path)("cl.exe") {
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
    let name = stem(&program);
    let style = if name == "cl" || name.ends_with("clang-cl") { Style::Msvc } else { Style::Gnu };
    Ok(Compiler { wrapper, program, args, origin, style })
}

fn archiver(input: &Inputs<'_>, target: &Target<'_>) -> Archiver {
    let default = match (&target.cross_prefix, target.msvc) {
        (_, true) => "lib.exe".to_owned(),
        (Some(prefix), false) => format!("{prefix}ar"),
        (None, false) => "ar".to_owned(),
    };
    let (program, args, origin) = tool(input, "AR", &default);
    let name = stem(&program);
    let style = if name == "lib" || name == "llvm-lib" { Style::Msvc } else { Style::Gnu };
    // `D` zeroes timestamps and owners. Apple's ar has no such modifier but
    // zeroes dates when told so; OpenBSD's is too old for it.
    let env: &[_] = if target.apple { &[("ZERO_AR_DATE", "1")] } else { &[] };
    let mode = if target.apple || target.openbsd { "crs" } else { "crsD" };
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
    if !target.windows {
        // The proc-macro is a shared object loaded with dlopen: position
        // independent, and no static TLS.
        push(&mut flags, &["-fPIC", "-ftls-model=global-dynamic"]);
    }
    flags.push(format!("-O{}", input.opt).into());
    if target.apple {
        let arch = match target.arch {
            "aarch64" => "arm64",
            a => a,
        };
        push(&mut flags, &["-arch", arch]);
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
    if name == "stdc++" && target.windows {
        // MinGW's runtime DLLs are not on a Windows machine: link them in.
        links.push(search("libstdc++.a".into(), true));
        links.push(Link::Lib("static:-bundle=stdc++".into()));
        links.push(search("libwinpthread.a".into(), true));
        links.push(Link::Lib("static:-bundle=winpthread".into()));
        links.push(Link::Arg("-static-libgcc".into()));
        return links;
    }
    if target.linux && (name == "stdc++" || name == "c++") {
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
    if target.linux {
        links.push(search(format!("lib{name}.so"), false));
    }
    links.push(Link::Lib(format!("dylib={name}")));
    links
}

fn search(file: String, required: bool) -> Link {
    Link::Search { file, required }
}

pub fn plan(input: &Inputs<'_>) -> Result<Plan, String> {
    let target = Target::parse(input.target, input.host);
    let compiler = compiler(input, &target)?;
    let (user_flags, user_flags_origin) = match set(input, "CXXFLAGS") {
        Some((origin, value)) => (split(&value), Some(origin)),
        None => (Vec::new(), None),
    };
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
    // compiler is told so by a flag: Apple's clang, and clang elsewhere when
    // libc++ is asked for.
    let mut clang = target.apple;
    for word in stem(&compiler.program).split('-') {
        clang |= word.starts_with("clang");
    }
    let stdlib_flag = match stdlib.as_deref() {
        _ if user_stdlib.is_some() || compiler.style == Style::Msvc => None,
        Some("c++") if clang => Some("-stdlib=libc++"),
        _ => None,
    };
    let levels: &[_] = match compiler.style {
        Style::Msvc => &["/std:c++latest"],
        Style::Gnu => &["-std=c++23", "-std=c++2b"],
    };
    let flags = flags(input, &target, compiler.style, stdlib_flag);

    let mut link = match stdlib.as_deref() {
        Some(name) => runtime_links(&target, name),
        None => Vec::new(),
    };
    if target.linux || target.bsd {
        // Symbols of static archives stay inside the proc-macro.
        link.push(Link::Arg("-Wl,--exclude-libs,ALL".into()));
    }
    if target.linux {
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
        levels,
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
    pub fn compile_args(&self, level: &str, source: &OsStr, object: &OsStr) -> Vec<OsString> {
        let mut args = Vec::new();
        extend(&mut args, &self.compiler.args);
        args.push(level.into());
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

    /// The arguments that check that the compiler takes `level`, on an empty
    /// source. The wrapper is not run for it: there is nothing to cache.
    pub fn probe_args(&self, level: &str, source: &OsStr) -> Vec<OsString> {
        let mut args = Vec::new();
        extend(&mut args, &self.compiler.args);
        args.push(level.into());
        extend(&mut args, &self.user_flags);
        match self.compiler.style {
            Style::Gnu => push(&mut args, &["-fsyntax-only", "-x", "c++"]),
            Style::Msvc => push(&mut args, &["/nologo", "/Zs", "/TP"]),
        }
        args.push(source.to_owned());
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

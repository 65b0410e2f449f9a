//! What to run for a target, decided from the target, the environment and
//! what the compiler says of itself: the compiler with its flags and its
//! language level, the archiver, and the lines that link the engine and its
//! C++ runtime. Nothing here runs a program or reads the environment itself
//! (the caller answers through `Inputs`), so that the plan of every target
//! and compiler can be checked on any machine.

/// What the plan is made from. `arch`, `vendor`, `os` and `env` are Cargo's
/// `CARGO_CFG_TARGET_*`; `target` and `host` the triples, which only name a
/// cross toolchain's programs.
pub struct Inputs<'a> {
    pub target: &'a str,
    pub host: &'a str,
    pub arch: &'a str,
    pub vendor: &'a str,
    pub os: &'a str,
    pub env: &'a str,
    /// What the plan asks of the machine.
    pub machine: &'a dyn Machine,
    /// The engine's optimisation level, one of `0 1 2 3 s z g`.
    pub opt: &'a str,
    /// The target is built with a static C runtime (`crt-static`).
    pub crt_static: bool,
    /// The engine is built with the attributes' checks (`NVM_DEBUG_CHECKS`).
    pub debug_checks: bool,
    pub include_dirs: &'a [String],
    /// The checkout's root, which `-ffile-prefix-map` maps to `.` where the
    /// compiler takes it.
    pub checkout: &'a str,
}

/// The questions the plan asks of the machine, which the build script
/// answers and the plan's test makes up.
pub trait Machine {
    /// The user's variable `base`, looked up under its target forms
    /// (`CXX_<target>`, `HOST_CXX`, ...): the variable found and its value,
    /// which may be empty.
    fn var(&self, base: &str) -> Option<(String, String)>;
    /// Whether `program` is found on `PATH`.
    fn on_path(&self, program: &str) -> bool;
    /// Whether `value` names a file.
    fn is_file(&self, value: &str) -> bool;
    /// `program` run with `args` on the probe (`PROBE`).
    fn preprocess(&self, program: &str, args: &[String]) -> Answer;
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
pub enum Family {
    Clang,
    Gcc,
    Msvc,
    Other,
}

/// The command line styles the engine is compiled with.
pub enum Style {
    /// GCC and Clang, MinGW's and Apple's included.
    Gnu,
    /// MSVC's `cl.exe` and `clang-cl`.
    Msvc,
}

/// The operating systems the plan tells apart, from `CARGO_CFG_TARGET_OS`;
/// every system of Apple's (`CARGO_CFG_TARGET_VENDOR`) is `Apple`.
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
enum Env {
    Gnu,
    Msvc,
    Other,
}

pub struct Compiler {
    /// A caching or distributing wrapper run in front of the compiler.
    pub wrapper: Option<String>,
    pub program: String,
    /// Words that followed the program in `CXX`.
    pub args: Vec<String>,
    /// The variable the compiler came from, for messages.
    pub origin: String,
    pub family: Family,
    pub style: Style,
}

pub struct Archiver {
    pub program: String,
    pub args: Vec<String>,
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
    pub flags: Vec<String>,
    pub user_flags: Vec<String>,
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

/// The command line and language level of the probe's run `n`, from 0,
/// while there is one. A compiler for an MSVC target is asked in cl's style
/// first, and in GCC's style if it refuses that (clang's GNU driver does);
/// clang 16 and Apple clang 15 name C++23 `c++2b`.
fn probe(target: &Target<'_>, mut n: usize) -> Option<(Style, &'static str)> {
    if matches!(target.env, Env::Msvc) {
        if n == 0 {
            return Some((Style::Msvc, "/std:c++latest"));
        }
        n -= 1;
    }
    match n {
        0 => Some((Style::Gnu, "-std=c++23")),
        1 => Some((Style::Gnu, "-std=c++2b")),
        _ => None,
    }
}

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
            _ if matches!(input.vendor, "apple") => Os::Apple,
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
        let mut at = 0;
        let arch = match next_part(triple, b'-', &mut at) {
            Some(arch) => arch,
            None => triple,
        };
        let mut last = arch;
        while let Some(part) = next_part(triple, b'-', &mut at) {
            last = part;
        }
        let gnu_arch = match arch {
            a if starts(a, "armv7") || starts(a, "thumbv7") => "arm",
            "armv6" | "armv5te" => "arm",
            "riscv64gc" => "riscv64",
            a => a,
        };
        let cross_prefix = if *triple == *input.host {
            None
        } else if matches!((&os, &env), (Os::Windows, Env::Gnu)) {
            Some(cat(&[gnu_arch, "-w64-mingw32-"]))
        } else if matches!(os, Os::Linux) {
            Some(cat(&[gnu_arch, "-linux-", last, "-"]))
        } else {
            None
        };
        let apple_arch = if matches!(input.arch, "aarch64") { "arm64" } else { input.arch };
        Target { os, env, apple_arch, cross_prefix }
    }

    /// The C++ standard library the platform's compiler uses by default.
    fn default_stdlib(&self) -> Option<&'static str> {
        match self.os {
            _ if matches!(self.env, Env::Msvc) => None,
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
fn stem(program: &str) -> String {
    let bytes = program.as_bytes();
    let (mut start, mut end) = (0, bytes.len());
    let mut at = 0;
    while at < bytes.len() {
        match bytes[at] {
            b'/' | b'\\' => (start, end) = (at + 1, bytes.len()),
            b'.' if at > start => end = at,
            _ => {}
        }
        at += 1;
    }
    program[start..end].to_ascii_lowercase()
}

/// The words of `text` that ASCII whitespace separates, as
/// `split_ascii_whitespace` finds them.
pub fn split(text: &str) -> Vec<String> {
    let bytes = text.as_bytes();
    let mut list = Vec::new();
    let mut at = 0;
    while at < bytes.len() {
        if bytes[at].is_ascii_whitespace() {
            at += 1;
            continue;
        }
        let start = at;
        while at < bytes.len() && !bytes[at].is_ascii_whitespace() {
            at += 1;
        }
        list.push(text[start..at].to_owned());
    }
    list
}

/// `text` without the ASCII whitespace around it.
pub fn trim(text: &str) -> &str {
    let bytes = text.as_bytes();
    let (mut start, mut end) = (0, bytes.len());
    while start < end && bytes[start].is_ascii_whitespace() {
        start += 1;
    }
    while end > start && bytes[end - 1].is_ascii_whitespace() {
        end -= 1;
    }
    &text[start..end]
}

/// Whether `text` starts with `prefix`.
pub fn starts(text: &str, prefix: &str) -> bool {
    match text.split_at_checked(prefix.len()) {
        Some((head, _)) => *head == *prefix,
        None => false,
    }
}

/// What follows `prefix` in `text`, if `text` starts with it.
pub fn after<'a>(text: &'a str, prefix: &str) -> Option<&'a str> {
    match text.split_at_checked(prefix.len()) {
        Some((head, rest)) if *head == *prefix => Some(rest),
        _ => None,
    }
}

/// The part of `text` from `*at` to the next `separator` or the end, as
/// `split` finds them one by one, moving `*at` past it; None after the
/// last.
pub fn next_part<'a>(text: &'a str, separator: u8, at: &mut usize) -> Option<&'a str> {
    let bytes = text.as_bytes();
    let start = *at;
    if start > bytes.len() {
        return None;
    }
    let mut end = start;
    while end < bytes.len() && bytes[end] != separator {
        end += 1;
    }
    *at = end + 1;
    Some(&text[start..end])
}

/// The parts joined. Every string of the build script that is not a
/// message is made so, rather than with `format!`.
pub fn cat(parts: &[&str]) -> String {
    let mut out = String::new();
    for part in parts {
        out.push_str(part);
    }
    out
}

/// A variable that is set to something other than blanks.
fn set(input: &Inputs<'_>, base: &str) -> Option<(String, String)> {
    match input.machine.var(base) {
        Some((name, value)) if !trim(&value).is_empty() => Some((name, value)),
        _ => None,
    }
}

/// A tool from its variable: a value that names a file is the program alone;
/// any other is split at whitespace into a program and leading arguments.
fn tool(input: &Inputs<'_>, base: &str, default: &str) -> (String, Vec<String>, String) {
    let Some((origin, value)) = set(input, base) else {
        return (default.into(), Vec::new(), "the default".into());
    };
    if input.machine.is_file(&value) {
        return (value, Vec::new(), origin);
    }
    let mut words = split(&value);
    let program = if words.is_empty() { default.into() } else { words.remove(0) };
    (program, words, origin)
}

/// The family word that the preprocessed probe holds, alone on its line.
fn family(preprocessed: &str) -> Option<Family> {
    let mut at = 0;
    while let Some(line) = next_part(preprocessed, b'\n', &mut at) {
        match trim(line) {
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
fn probe_args(args: &[String], style: &Style, level: &str, user_flags: &[String]) -> Vec<String> {
    let mut list = Vec::new();
    extend(&mut list, args);
    let msvc = matches!(style, Style::Msvc);
    if msvc {
        list.push("/nologo".into());
    }
    list.push(level.into());
    extend(&mut list, user_flags);
    list.push(if msvc { "/EP" } else { "-E" }.into());
    list
}

/// The compiler `CXX` (or the target's default) names, with the style,
/// level and family its probe gives.
fn compiler(
    input: &Inputs<'_>,
    target: &Target<'_>,
    user_flags: &[String],
) -> Result<(Compiler, &'static str), String> {
    let default = match (&target.cross_prefix, &target.env) {
        (_, Env::Msvc) => "cl.exe".to_owned(),
        (Some(prefix), _) => cat(&[prefix, "g++"]),
        (None, _) => "c++".to_owned(),
    };
    let (mut program, mut args, origin) = tool(input, "CXX", &default);
    if origin == "the default" && matches!(target.env, Env::Msvc) && !input.machine.on_path("cl.exe") {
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
    let mut refusals = String::new();
    let mut n = 0;
    while let Some((style, level)) = probe(target, n) {
        n += 1;
        let args = probe_args(&compiler.args, &style, level, user_flags);
        let refusal = match input.machine.preprocess(&compiler.program, &args) {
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
                return Err(cat(&[
                    "could not run the C++ compiler \"",
                    &compiler.program,
                    "\" (from ",
                    &compiler.origin,
                    "): ",
                    &error,
                    "\n",
                    NEEDS,
                ]))
            }
        };
        refusals.push_str(level);
        refusals.push_str(": ");
        refusals.push_str(trim(&refusal));
        refusals.push('\n');
    }
    Err(cat(&[
        "the C++ compiler ",
        &compiler.words(),
        " (from ",
        &compiler.origin,
        ") takes no language level we can use:\n",
        &refusals,
        NEEDS,
    ]))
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
pub fn word(out: &mut String, word: &str) {
    if !out.is_empty() {
        out.push(' ');
    }
    out.push_str(word);
}

fn archiver(input: &Inputs<'_>, target: &Target<'_>) -> Archiver {
    let default = match (&target.cross_prefix, &target.env) {
        (_, Env::Msvc) => "lib.exe".to_owned(),
        (Some(prefix), _) => cat(&[prefix, "ar"]),
        (None, _) => "ar".to_owned(),
    };
    let (program, args, origin) = tool(input, "AR", &default);
    let name = stem(&program);
    let style = if name == "lib" || name == "llvm-lib" { Style::Msvc } else { Style::Gnu };
    // `D` zeroes timestamps and owners. Apple's ar has no such modifier but
    // zeroes dates when told so; OpenBSD's is too old for it.
    let apple = matches!(target.os, Os::Apple);
    let env: &[_] = if apple { &[("ZERO_AR_DATE", "1")] } else { &[] };
    let mode = if apple || matches!(target.os, Os::OpenBsd) { "crs" } else { "crsD" };
    Archiver { program, args, origin, style, mode, env }
}

/// Appends words to a command line.
fn push(list: &mut Vec<String>, words: &[&str]) {
    for word in words {
        list.push((*word).to_owned());
    }
}

/// Appends copies of words to a command line.
fn extend(list: &mut Vec<String>, words: &[String]) {
    for word in words {
        list.push(word.clone());
    }
}

fn flags(input: &Inputs<'_>, target: &Target<'_>, style: &Style, stdlib_flag: Option<&str>) -> Vec<String> {
    if matches!(style, Style::Msvc) {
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
        if input.debug_checks {
            flags.push("/DNVM_DEBUG_CHECKS=1".into());
        }
        for dir in input.include_dirs {
            flags.push(cat(&["/I", dir]));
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
    if input.debug_checks {
        flags.push("-DNVM_DEBUG_CHECKS=1".into());
    }
    if !matches!(target.os, Os::Windows) {
        // The proc-macro is a shared object loaded with dlopen: position
        // independent, and no static TLS.
        push(&mut flags, &["-fPIC", "-ftls-model=global-dynamic"]);
    }
    flags.push(cat(&["-O", input.opt]));
    if matches!(target.os, Os::Apple) {
        push(&mut flags, &["-arch", target.apple_arch]);
        if let Some((_, version)) = set(input, "MACOSX_DEPLOYMENT_TARGET") {
            flags.push(cat(&["-mmacosx-version-min=", &version]));
        }
    }
    if let Some(flag) = stdlib_flag {
        flags.push(flag.into());
    }
    // Objects that do not depend on where the checkout is.
    flags.push(cat(&["-ffile-prefix-map=", input.checkout, "=."]));
    for dir in input.include_dirs {
        flags.push(cat(&["-I", dir]));
    }
    flags
}

/// How the C++ standard library `name` is linked.
fn runtime_links(target: &Target<'_>, name: &str) -> Vec<Link> {
    // Pushed one by one, as everywhere here: each length of `vec![...]` is
    // an instance of the standard library's code of its own.
    let mut links = Vec::new();
    if matches!((name, &target.os), ("stdc++", Os::Windows)) {
        // MinGW's runtime DLLs are not on a Windows machine: link them in.
        links.push(search("libstdc++.a".into(), true));
        links.push(Link::Lib("static:-bundle=stdc++".into()));
        links.push(search("libwinpthread.a".into(), true));
        links.push(Link::Lib("static:-bundle=winpthread".into()));
        links.push(Link::Arg("-static-libgcc".into()));
        return links;
    }
    let linux = matches!(target.os, Os::Linux);
    if linux && matches!(name, "stdc++" | "c++") {
        // rustc has a C++ runtime of its own in the process: ours is linked
        // statically and hidden, so that neither binds to the other's.
        // `-bundle`: linked where the proc-macro is linked, never copied into
        // an rlib. Parts of the library refer to `__cxa_pure_virtual` weakly,
        // and a weak reference does not pull the definition out of the
        // archive: it would stay undefined and bind to the process's.
        links.push(search(cat(&["lib", name, ".a"]), true));
        links.push(Link::Lib(cat(&["static:-bundle=", name])));
        if matches!(name, "c++") {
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
        links.push(search(cat(&["lib", name, ".so"]), false));
    }
    links.push(Link::Lib(cat(&["dylib=", name])));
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
        if let Some(name) = after(flag, "-stdlib=lib") {
            user_stdlib = Some(name.to_owned());
            break;
        }
    }
    // CXXSTDLIB names the library to link, empty: none. Unset, it follows
    // the user's `-stdlib=`, else the platform's.
    let stdlib: Option<String> = match input.machine.var("CXXSTDLIB") {
        Some((_, value)) => match trim(&value) {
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
    let clang = matches!((&compiler.family, &compiler.style), (Family::Clang, Style::Gnu));
    let stdlib_flag = match (&stdlib, &user_stdlib) {
        (Some(name), None) if clang && name == "c++" => Some("-stdlib=libc++"),
        _ => None,
    };
    let flags = flags(input, &target, &compiler.style, stdlib_flag);

    let mut link = match &stdlib {
        Some(name) => runtime_links(&target, name),
        None => Vec::new(),
    };
    if target.elf() {
        // Symbols of static archives stay inside the proc-macro.
        link.push(Link::Arg("-Wl,--exclude-libs,ALL".into()));
    }
    if matches!(target.os, Os::Linux) {
        // A symbol the engine lacks fails the link here, instead of loading
        // as "can't find crate" or binding to a symbol of the compiler's
        // process. (The BSDs define `environ` in the executable's startup
        // code, which `-z defs` cannot see.)
        link.push(Link::Arg("-Wl,-z,defs".into()));
    }

    let archiver = archiver(input, &target);
    let library_file =
        if matches!(archiver.style, Style::Msvc) { cat(&[LIB_NAME, ".lib"]) } else { cat(&["lib", LIB_NAME, ".a"]) };
    Ok(Plan {
        object_extension: if matches!(compiler.style, Style::Msvc) { "obj" } else { "o" },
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
    /// The program that compiles one unit, and its arguments: a wrapper's
    /// first is the compiler; then the user's words from `CXX`, the level,
    /// ours, the user's flags, the source and the object.
    pub fn compile_command(&self, source: &str, object: &str) -> (&str, Vec<String>) {
        let compiler = &self.compiler;
        let mut args = Vec::new();
        let program = match &compiler.wrapper {
            Some(wrapper) => {
                args.push(compiler.program.clone());
                wrapper
            }
            None => &compiler.program,
        };
        extend(&mut args, &compiler.args);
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
                args.push(cat(&["/Fo", object]));
            }
        }
        (program, args)
    }

    /// The archiver's arguments for the library and its members.
    pub fn archive_args(&self, library: &str, objects: &[String]) -> Vec<String> {
        let mut args = Vec::new();
        extend(&mut args, &self.archiver.args);
        match self.archiver.style {
            Style::Msvc => {
                args.push("/nologo".into());
                args.push(cat(&["/OUT:", library]));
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

//! The build script's toolchain plan for each kind of target, checked on any
//! machine: the probes of the compiler and its command line, the archiver's
//! command line and the link lines, as the environment and the compiler's
//! answers to the probe choose them.

// The cases are tables of tuples.
#![allow(clippy::type_complexity)]

#[allow(dead_code)]
#[path = "../build-script/plan.rs"]
mod plan;

use plan::{Answer, Inputs, Link};
use std::cell::RefCell;

const LINUX: &str = "x86_64-unknown-linux-gnu";

/// Cargo's `CARGO_CFG_TARGET_ARCH`, `_VENDOR`, `_OS` and `_ENV` of the
/// triples below.
fn cfg(triple: &str) -> (&'static str, &'static str, &'static str, &'static str) {
    match triple {
        "x86_64-unknown-linux-gnu" => ("x86_64", "unknown", "linux", "gnu"),
        "aarch64-unknown-linux-gnu" => ("aarch64", "unknown", "linux", "gnu"),
        "armv7-unknown-linux-gnueabihf" => ("arm", "unknown", "linux", "gnu"),
        "x86_64-unknown-linux-musl" => ("x86_64", "unknown", "linux", "musl"),
        "aarch64-apple-darwin" => ("aarch64", "apple", "macos", ""),
        "x86_64-apple-darwin" => ("x86_64", "apple", "macos", ""),
        "x86_64-pc-windows-msvc" => ("x86_64", "pc", "windows", "msvc"),
        "x86_64-pc-windows-gnu" => ("x86_64", "pc", "windows", "gnu"),
        "x86_64-unknown-freebsd" => ("x86_64", "unknown", "freebsd", ""),
        "x86_64-unknown-openbsd" => ("x86_64", "unknown", "openbsd", ""),
        "x86_64-unknown-netbsd" => ("x86_64", "unknown", "netbsd", ""),
        "x86_64-unknown-dragonfly" => ("x86_64", "unknown", "dragonfly", ""),
        _ => panic!("no cfg for {triple}"),
    }
}

/// A machine made up for a case: the variables `vars`, the programs
/// `on_path`, files under `/usr/bin/`, and a compiler that answers the probe
/// as `family` says (the word it preprocesses the probe into: `clang`, `gcc`
/// or `msvc`) and fails on any of the arguments `refuses` (`not run`: it
/// cannot be started). Each probe run is written down.
struct Fake<'a> {
    vars: &'a [(&'a str, &'a str)],
    on_path: &'a [&'a str],
    family: String,
    refuses: Vec<&'a str>,
    probes: RefCell<Vec<String>>,
}

impl plan::Machine for Fake<'_> {
    fn var(&self, base: &str) -> Option<(String, String)> {
        self.vars.iter().find(|(n, _)| *n == base).map(|(n, v)| (n.to_string(), v.to_string()))
    }

    fn on_path(&self, program: &str) -> bool {
        self.on_path.contains(&program)
    }

    fn is_file(&self, value: &str) -> bool {
        value.starts_with("/usr/bin/")
    }

    fn preprocess(&self, program: &str, args: &[String]) -> Answer {
        self.probes.borrow_mut().push(format!("probe: {program} {} p.cpp", args.join(" ")));
        if self.refuses.contains(&"not run") {
            return Answer::NotRun("No such file or directory".into());
        }
        match args.iter().find(|a| self.refuses.contains(&a.as_str())) {
            Some(arg) => Answer::Refused(format!("error: unknown argument '{arg}'\n")),
            None => Answer::Output(format!("# 1 \"p.cpp\"\n\n  nvm_family_{}\n", self.family)),
        }
    }
}

/// The plan for `target` built on `host` with the variables `vars`, where
/// the programs `on_path` are found, rendered one line per decision, after a
/// line for each probe run. Four names among `vars` are not variables:
/// `crt-static`, a feature of the target, `debug-checks`, the crate's
/// feature, and the compiler's answers to the probe, `family` (by default
/// that of the target's usual compiler) and `refuses` (see `Fake`).
fn render(target: &str, host: &str, vars: &[(&str, &str)], on_path: &[&str]) -> Result<String, String> {
    let (arch, vendor, os, env) = cfg(target);
    let usual = match (vendor, env) {
        ("apple", _) => "clang",
        (_, "msvc") => "msvc",
        _ => "gcc",
    };
    let answer = |name: &'static str| vars.iter().filter(move |(n, _)| *n == name).map(|(_, v)| *v);
    let machine = Fake {
        vars,
        on_path,
        family: answer("family").next().unwrap_or(usual).to_owned(),
        refuses: answer("refuses").collect(),
        probes: RefCell::new(Vec::new()),
    };
    let include_dirs = ["/pkg/engine/include".to_owned()];
    let inputs = Inputs {
        target,
        host,
        arch,
        vendor,
        os,
        env,
        machine: &machine,
        opt: "g",
        crt_static: answer("crt-static").next().is_some(),
        debug_checks: answer("debug-checks").next().is_some(),
        include_dirs: &include_dirs,
        checkout: "/pkg",
    };
    let plan = plan::plan(&inputs)?;
    let object = format!("u.{}", plan.object_extension);
    let (program, args) = plan.compile_command("u.cpp", &object);
    let links: Vec<String> = plan
        .link
        .iter()
        .map(|step| match step {
            Link::Search { file, required: true } => format!("search {file}"),
            Link::Search { file, required: false } => format!("search? {file}"),
            Link::Lib(lib) => format!("lib {lib}"),
            Link::Arg(arg) => format!("arg {arg}"),
        })
        .collect();
    let env: Vec<String> = plan.archiver.env.iter().map(|(k, v)| format!("{k}={v} ")).collect();
    Ok(format!(
        "{}\ncompile: {program} {}\narchive: {}{} {}\nlink: {}",
        machine.probes.borrow().join("\n"),
        args.join(" "),
        env.concat(),
        plan.archiver.program,
        plan.archive_args(&plan.library_file, std::slice::from_ref(&object)).join(" "),
        links.join(", "),
    ))
}

const GNU_FLAGS: &str =
    "-fvisibility=hidden -fvisibility-inlines-hidden -ffunction-sections -fdata-sections -fno-exceptions -fno-rtti -DNDEBUG";
const ELF_FLAGS: &str = "-fPIC -ftls-model=global-dynamic -Og";
const PATHS: &str = "-ffile-prefix-map=/pkg=. -I/pkg/engine/include";
const STATIC_STDCXX: &str =
    "search libstdc++.a, lib static:-bundle=stdc++, arg -Wl,--undefined=__cxa_pure_virtual, arg -Wl,--exclude-libs,ALL, arg -Wl,-z,defs";
const MSVC_FLAGS: &str =
    "/GR- /D_HAS_EXCEPTIONS=0 /MD /nologo /utf-8 /permissive- /Zc:__cplusplus /DNDEBUG /O1 /I/pkg/engine/include";

#[test]
fn each_target_gets_its_platforms_toolchain() {
    let cases: &[(&str, &str, &[(&str, &str)], String)] = &[
        (
            LINUX,
            LINUX,
            &[],
            format!(
                "probe: c++ -std=c++23 -E p.cpp\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: ar crsD libnorvane_engine.a u.o\n\
                 link: {STATIC_STDCXX}"
            ),
        ),
        (
            // Cross to another GNU/Linux: the cross toolchain's programs.
            "aarch64-unknown-linux-gnu",
            LINUX,
            &[],
            format!(
                "probe: aarch64-linux-gnu-g++ -std=c++23 -E p.cpp\n\
                 compile: aarch64-linux-gnu-g++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: aarch64-linux-gnu-ar crsD libnorvane_engine.a u.o\n\
                 link: {STATIC_STDCXX}"
            ),
        ),
        (
            "x86_64-unknown-linux-musl",
            LINUX,
            &[],
            format!(
                "probe: x86_64-linux-musl-g++ -std=c++23 -E p.cpp\n\
                 compile: x86_64-linux-musl-g++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: x86_64-linux-musl-ar crsD libnorvane_engine.a u.o\n\
                 link: {STATIC_STDCXX}"
            ),
        ),
        (
            "aarch64-apple-darwin",
            "aarch64-apple-darwin",
            &[("MACOSX_DEPLOYMENT_TARGET", "11.0")],
            format!(
                "probe: c++ -std=c++23 -E p.cpp\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} -arch arm64 -mmacosx-version-min=11.0 \
                 -stdlib=libc++ {PATHS} -c u.cpp -o u.o\n\
                 archive: ZERO_AR_DATE=1 ar crs libnorvane_engine.a u.o\n\
                 link: lib dylib=c++"
            ),
        ),
        (
            // Cross from Apple silicon: the same compiler, told the arch.
            "x86_64-apple-darwin",
            "aarch64-apple-darwin",
            &[],
            format!(
                "probe: c++ -std=c++23 -E p.cpp\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} -arch x86_64 -stdlib=libc++ {PATHS} -c u.cpp -o u.o\n\
                 archive: ZERO_AR_DATE=1 ar crs libnorvane_engine.a u.o\n\
                 link: lib dylib=c++"
            ),
        ),
        (
            "x86_64-pc-windows-msvc",
            "x86_64-pc-windows-msvc",
            &[],
            format!(
                "probe: cl.exe /nologo /std:c++latest /EP p.cpp\n\
                 compile: cl.exe /std:c++latest {MSVC_FLAGS} /c u.cpp /Fou.obj\n\
                 archive: lib.exe /nologo /OUT:norvane_engine.lib u.obj\n\
                 link: "
            ),
        ),
        (
            // A static C runtime, the attributes' checks, and clang's MSVC
            // driver with LLVM's archiver.
            "x86_64-pc-windows-msvc",
            "x86_64-pc-windows-msvc",
            &[("crt-static", ""), ("debug-checks", ""), ("CXX", "clang-cl"), ("family", "clang"), ("AR", "llvm-lib")],
            format!(
                "probe: clang-cl /nologo /std:c++latest /EP p.cpp\n\
                 compile: clang-cl /std:c++latest {} /c u.cpp /Fou.obj\n\
                 archive: llvm-lib /nologo /OUT:norvane_engine.lib u.obj\n\
                 link: ",
                MSVC_FLAGS.replace("/MD", "/MT").replace("/O1", "/O1 /DNVM_DEBUG_CHECKS=1")
            ),
        ),
        (
            "x86_64-pc-windows-gnu",
            LINUX,
            &[],
            format!(
                "probe: x86_64-w64-mingw32-g++ -std=c++23 -E p.cpp\n\
                 compile: x86_64-w64-mingw32-g++ -std=c++23 {GNU_FLAGS} -Og {PATHS} -c u.cpp -o u.o\n\
                 archive: x86_64-w64-mingw32-ar crsD libnorvane_engine.a u.o\n\
                 link: search libstdc++.a, lib static:-bundle=stdc++, search libwinpthread.a, \
                 lib static:-bundle=winpthread, arg -static-libgcc"
            ),
        ),
        (
            // clang's GNU driver for an MSVC target refuses cl's command
            // line: it gets GCC's, and no C++ library of its own.
            "x86_64-pc-windows-msvc",
            "x86_64-pc-windows-msvc",
            &[("CXX", "clang++"), ("family", "clang"), ("refuses", "/nologo")],
            format!(
                "probe: clang++ /nologo /std:c++latest /EP p.cpp\n\
                 probe: clang++ -std=c++23 -E p.cpp\n\
                 compile: clang++ -std=c++23 {GNU_FLAGS} -Og {PATHS} -c u.cpp -o u.o\n\
                 archive: lib.exe /nologo /OUT:norvane_engine.lib u.o\n\
                 link: "
            ),
        ),
        (
            "x86_64-unknown-freebsd",
            "x86_64-unknown-freebsd",
            &[],
            format!(
                "probe: c++ -std=c++23 -E p.cpp\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: ar crsD libnorvane_engine.a u.o\n\
                 link: lib dylib=c++, arg -Wl,--exclude-libs,ALL"
            ),
        ),
        (
            "x86_64-unknown-openbsd",
            "x86_64-unknown-openbsd",
            &[],
            format!(
                "probe: c++ -std=c++23 -E p.cpp\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: ar crs libnorvane_engine.a u.o\n\
                 link: lib dylib=c++, arg -Wl,--exclude-libs,ALL"
            ),
        ),
        (
            // Cross to 32-bit Arm: the toolchain of the triple's ABI.
            "armv7-unknown-linux-gnueabihf",
            LINUX,
            &[],
            format!(
                "probe: arm-linux-gnueabihf-g++ -std=c++23 -E p.cpp\n\
                 compile: arm-linux-gnueabihf-g++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: arm-linux-gnueabihf-ar crsD libnorvane_engine.a u.o\n\
                 link: {STATIC_STDCXX}"
            ),
        ),
        (
            "x86_64-unknown-dragonfly",
            "x86_64-unknown-dragonfly",
            &[],
            format!(
                "probe: c++ -std=c++23 -E p.cpp\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: ar crsD libnorvane_engine.a u.o\n\
                 link: lib dylib=stdc++, arg -Wl,--exclude-libs,ALL"
            ),
        ),
        (
            "x86_64-unknown-netbsd",
            "x86_64-unknown-netbsd",
            &[],
            format!(
                "probe: c++ -std=c++23 -E p.cpp\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 archive: ar crsD libnorvane_engine.a u.o\n\
                 link: lib dylib=stdc++, arg -Wl,--exclude-libs,ALL"
            ),
        ),
    ];
    for (target, host, vars, expected) in cases {
        let on_path: &[&str] = if target.ends_with("msvc") { &["cl.exe"] } else { &[] };
        let plan = render(target, host, vars, on_path).unwrap_or_else(|e| panic!("{target}: {e}"));
        assert_eq!(plan, *expected, "{target} on {host} with {vars:?}");
    }
}

/// The host's plan as the variables change it: wrappers, the standard
/// library, the user's flags.
#[test]
fn variables_choose_wrapper_compiler_and_standard_library() {
    let libcxx = "search libc++.a, lib static:-bundle=c++, search libc++abi.a, lib static:-bundle=c++abi, \
                  arg -Wl,--undefined=__cxa_pure_virtual, arg -Wl,--exclude-libs,ALL, arg -Wl,-z,defs";
    let cases: &[(&[(&str, &str)], &str, &str)] = &[
        // (variables, start of the compile line, link line)
        (&[("CXX", "ccache g++")], "compile: ccache g++ -std=c++23 -fvisibility=hidden", STATIC_STDCXX),
        // A cache named by RUSTC_WRAPPER wraps the compiler too; another
        // wrapper of rustc's does not.
        (
            &[("CXX", "clang++-19"), ("RUSTC_WRAPPER", "/usr/bin/sccache")],
            "compile: /usr/bin/sccache clang++-19 -std=c++23",
            STATIC_STDCXX,
        ),
        (&[("RUSTC_WRAPPER", "/opt/rustc-logger")], "compile: c++ -std=c++23", STATIC_STDCXX),
        // A wrapper in CXX is not wrapped again.
        (&[("CXX", "ccache g++"), ("RUSTC_WRAPPER", "sccache")], "compile: ccache g++ -std=c++23", STATIC_STDCXX),
        // A path to a file is the program, whatever it holds; other words
        // after the program lead its arguments.
        (&[("CXX", "/usr/bin/my c++")], "compile: /usr/bin/my c++ -std=c++23", STATIC_STDCXX),
        (
            &[("CXX", "clang++-19 --target=x86_64-linux-gnu")],
            "compile: clang++-19 --target=x86_64-linux-gnu -std=c++23",
            STATIC_STDCXX,
        ),
        // libc++ asked for by the user's flag, or by CXXSTDLIB, which then
        // tells clang to compile against it, whatever its name; clang 16
        // names C++23 `c++2b`.
        (
            &[("CXX", "clang++-16"), ("family", "clang"), ("refuses", "-std=c++23"), ("CXXFLAGS", "-stdlib=libc++")],
            "compile: clang++-16 -std=c++2b",
            libcxx,
        ),
        (&[("CXX", "clang++-16"), ("family", "clang"), ("CXXSTDLIB", "c++")], "compile: clang++-16 -std=c++23", libcxx),
        (&[("family", "clang"), ("CXXSTDLIB", "c++")], "compile: c++ -std=c++23", libcxx),
        // Empty: link no C++ library.
        (&[("CXXSTDLIB", "")], "compile: c++", "arg -Wl,--exclude-libs,ALL, arg -Wl,-z,defs"),
        (&[("CXXSTDLIB", "  ")], "compile: c++", "arg -Wl,--exclude-libs,ALL, arg -Wl,-z,defs"),
        // Blank tools and flags count as unset.
        (&[("CXX", " "), ("CXXFLAGS", "")], "compile: c++ -std=c++23", STATIC_STDCXX),
    ];
    for (vars, compile, link) in cases {
        let plan = render(LINUX, LINUX, vars, &[]).unwrap();
        let line = |prefix: &str| plan.lines().find(|l| l.starts_with(prefix)).unwrap().to_owned();
        assert!(line("compile:").starts_with(compile), "{vars:?}:\n{plan}");
        assert_eq!(line("link:"), format!("link: {link}"), "{vars:?}");
    }

    // The user's flags come after ours, in the probe too; `-stdlib=libc++`
    // is added only where the user did not choose, and only for clang.
    let clang16 = [("CXX", "clang++-16"), ("family", "clang"), ("refuses", "-std=c++23")];
    let plan = render(LINUX, LINUX, &[&clang16[..], &[("CXXFLAGS", "-stdlib=libc++ -g")]].concat(), &[]).unwrap();
    assert!(plan.contains("-I/pkg/engine/include -stdlib=libc++ -g -c u.cpp -o u.o"), "{plan}");
    assert!(
        plan.starts_with(
            "probe: clang++-16 -std=c++23 -stdlib=libc++ -g -E p.cpp\n\
             probe: clang++-16 -std=c++2b -stdlib=libc++ -g -E p.cpp\n"
        ),
        "{plan}"
    );
    assert_eq!(plan.matches("-stdlib=").count(), 3, "{plan}");
    let plan = render(LINUX, LINUX, &[&clang16[..], &[("CXXSTDLIB", "c++")]].concat(), &[]).unwrap();
    assert!(plan.contains("-Og -stdlib=libc++ -ffile-prefix-map"), "{plan}");
    // The feature debug-checks defines NVM_DEBUG_CHECKS for the engine.
    let plan = render(LINUX, LINUX, &[("debug-checks", "")], &[]).unwrap();
    assert!(plan.contains("-DNDEBUG -DNVM_DEBUG_CHECKS=1 -fPIC"), "{plan}");
    assert!(!render(LINUX, LINUX, &[], &[]).unwrap().contains("NVM_DEBUG_CHECKS"));
    // GCC takes no -stdlib, whatever its name: CXXSTDLIB=c++ with it is the
    // user's to pair.
    for cxx in ["g++", "clang++"] {
        let plan = render(LINUX, LINUX, &[("CXX", cxx), ("family", "gcc"), ("CXXSTDLIB", "c++")], &[]).unwrap();
        assert!(!plan.contains("-stdlib"), "{plan}");
    }
}

/// A compiler that cannot be run, takes neither level, or preprocesses the
/// probe into nothing it names stops the build with what it answered.
#[test]
fn a_compiler_the_probe_cannot_use_says_why() {
    let cases: &[(&[(&str, &str)], &[&str])] = &[
        (
            &[("CXX", "ccache clang++-15"), ("refuses", "-std=c++23"), ("refuses", "-std=c++2b")],
            &["the C++ compiler ccache clang++-15 (from CXX) takes no language level we can use:\n\
                 -std=c++23: error: unknown argument '-std=c++23'\n\
                 -std=c++2b: error: unknown argument '-std=c++2b'\n\
                 The engine needs a C++23 compiler:"],
        ),
        (&[("family", "none")], &["-std=c++23: it preprocessed the probe into no compiler's name\n"]),
        (&[("CXX", "g++-12"), ("refuses", "not run")], &["could not run the C++ compiler \"g++-12\" (from CXX): "]),
    ];
    for (vars, expected) in cases {
        let error = render(LINUX, LINUX, vars, &[]).unwrap_err();
        for part in *expected {
            assert!(error.contains(part), "{vars:?}:\n{error}");
        }
    }
}

#[test]
fn msvc_without_cl_says_what_to_install() {
    let error = render("x86_64-pc-windows-msvc", "x86_64-pc-windows-msvc", &[], &[]).unwrap_err();
    assert!(error.contains("cl.exe") && error.contains("Visual Studio Build Tools with the C++ workload"), "{error}");
    // A compiler named by CXX is not looked for.
    assert!(render("x86_64-pc-windows-msvc", "x86_64-pc-windows-msvc", &[("CXX", "clang-cl")], &[]).is_ok());
}

/// `CXX` and `CXXFLAGS` are split by the plan's own loop, which must find
/// the words the standard library's splitter finds; only ASCII whitespace
/// separates them, as in a shell.
#[test]
fn words_are_split_at_ascii_whitespace() {
    for text in ["", " \t ", "g++", "  ccache\tg++ \n-O2  ", "a\u{a0}b\u{3000}c\u{85}", "é -stdlib=libc++ é\x0c"] {
        assert_eq!(plan::split(text), text.split_ascii_whitespace().collect::<Vec<_>>(), "{text:?}");
    }
}

//! The build script's toolchain plan for each kind of target, checked on any
//! machine: the compiler and its command line, the language levels tried,
//! the archiver's command line and the link lines, as the environment
//! chooses them.

// The cases are tables of tuples.
#![allow(clippy::type_complexity)]

#[allow(dead_code)]
#[path = "../build-script/plan.rs"]
mod plan;

use plan::{Inputs, Link};
use std::ffi::{OsStr, OsString};

const LINUX: &str = "x86_64-unknown-linux-gnu";

/// The plan for `target` built on `host` with the variables `vars`, where
/// the programs `on_path` are found, rendered one line per decision.
fn render(target: &str, host: &str, vars: &[(&str, &str)], on_path: &[&str]) -> Result<String, String> {
    let var = |name: &str| vars.iter().find(|(n, _)| *n == name).map(|(n, v)| (n.to_string(), OsString::from(v)));
    let found = |program: &str| on_path.contains(&program);
    let is_file = |value: &OsStr| value.to_str().is_some_and(|v| v.starts_with("/usr/bin/"));
    let crt_static = vars.iter().any(|(n, _)| *n == "crt-static");
    let include_dirs = [OsString::from("/pkg/engine/include")];
    let prefix_maps = [(OsString::from("/pkg"), ".")];
    let inputs = Inputs {
        target,
        host,
        var: &var,
        on_path: &found,
        is_file: &is_file,
        opt: "g",
        crt_static,
        include_dirs: &include_dirs,
        prefix_maps: &prefix_maps,
    };
    let plan = plan::plan(&inputs)?;
    let words =
        |words: &[OsString]| words.iter().map(|w| w.to_string_lossy().into_owned()).collect::<Vec<_>>().join(" ");
    let source = OsString::from("u.cpp");
    let object = OsString::from(format!("u.{}", plan.object_extension));
    let compiler = &plan.compiler;
    let front = match &compiler.wrapper {
        Some(wrapper) => format!("{} {}", wrapper.to_string_lossy(), compiler.program.to_string_lossy()),
        None => compiler.program.to_string_lossy().into_owned(),
    };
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
        "levels: {}\ncompile: {front} {}\nprobe: {} {}\narchive: {}{} {}\nlink: {}",
        plan.levels.join(" "),
        words(&plan.compile_args(plan.levels[0], &source, &object)),
        compiler.program.to_string_lossy(),
        words(&plan.probe_args(plan.levels[0], OsStr::new("p.cpp"))),
        env.concat(),
        plan.archiver.program.to_string_lossy(),
        words(&plan.archive_args(OsStr::new(&plan.library_file), &[object])),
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
                "levels: -std=c++23 -std=c++2b\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 probe: c++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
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
                "levels: -std=c++23 -std=c++2b\n\
                 compile: aarch64-linux-gnu-g++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 probe: aarch64-linux-gnu-g++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
                 archive: aarch64-linux-gnu-ar crsD libnorvane_engine.a u.o\n\
                 link: {STATIC_STDCXX}"
            ),
        ),
        (
            "x86_64-unknown-linux-musl",
            LINUX,
            &[],
            format!(
                "levels: -std=c++23 -std=c++2b\n\
                 compile: x86_64-linux-musl-g++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 probe: x86_64-linux-musl-g++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
                 archive: x86_64-linux-musl-ar crsD libnorvane_engine.a u.o\n\
                 link: {STATIC_STDCXX}"
            ),
        ),
        (
            "aarch64-apple-darwin",
            "aarch64-apple-darwin",
            &[("MACOSX_DEPLOYMENT_TARGET", "11.0")],
            format!(
                "levels: -std=c++23 -std=c++2b\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} -arch arm64 -mmacosx-version-min=11.0 \
                 -stdlib=libc++ {PATHS} -c u.cpp -o u.o\n\
                 probe: c++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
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
                "levels: -std=c++23 -std=c++2b\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} -arch x86_64 -stdlib=libc++ {PATHS} -c u.cpp -o u.o\n\
                 probe: c++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
                 archive: ZERO_AR_DATE=1 ar crs libnorvane_engine.a u.o\n\
                 link: lib dylib=c++"
            ),
        ),
        (
            "x86_64-pc-windows-msvc",
            "x86_64-pc-windows-msvc",
            &[],
            format!(
                "levels: /std:c++latest\n\
                 compile: cl.exe /std:c++latest {MSVC_FLAGS} /c u.cpp /Fou.obj\n\
                 probe: cl.exe /std:c++latest /nologo /Zs /TP p.cpp\n\
                 archive: lib.exe /nologo /OUT:norvane_engine.lib u.obj\n\
                 link: "
            ),
        ),
        (
            // A static C runtime, and clang's MSVC driver with LLVM's archiver.
            "x86_64-pc-windows-msvc",
            "x86_64-pc-windows-msvc",
            &[("crt-static", ""), ("CXX", "clang-cl"), ("AR", "llvm-lib")],
            format!(
                "levels: /std:c++latest\n\
                 compile: clang-cl /std:c++latest {} /c u.cpp /Fou.obj\n\
                 probe: clang-cl /std:c++latest /nologo /Zs /TP p.cpp\n\
                 archive: llvm-lib /nologo /OUT:norvane_engine.lib u.obj\n\
                 link: ",
                MSVC_FLAGS.replace("/MD", "/MT")
            ),
        ),
        (
            "x86_64-pc-windows-gnu",
            LINUX,
            &[],
            format!(
                "levels: -std=c++23 -std=c++2b\n\
                 compile: x86_64-w64-mingw32-g++ -std=c++23 {GNU_FLAGS} -Og {PATHS} -c u.cpp -o u.o\n\
                 probe: x86_64-w64-mingw32-g++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
                 archive: x86_64-w64-mingw32-ar crsD libnorvane_engine.a u.o\n\
                 link: search libstdc++.a, lib static:-bundle=stdc++, search libwinpthread.a, \
                 lib static:-bundle=winpthread, arg -static-libgcc"
            ),
        ),
        (
            "x86_64-unknown-freebsd",
            "x86_64-unknown-freebsd",
            &[],
            format!(
                "levels: -std=c++23 -std=c++2b\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 probe: c++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
                 archive: ar crsD libnorvane_engine.a u.o\n\
                 link: lib dylib=c++, arg -Wl,--exclude-libs,ALL"
            ),
        ),
        (
            "x86_64-unknown-openbsd",
            "x86_64-unknown-openbsd",
            &[],
            format!(
                "levels: -std=c++23 -std=c++2b\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 probe: c++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
                 archive: ar crs libnorvane_engine.a u.o\n\
                 link: lib dylib=c++, arg -Wl,--exclude-libs,ALL"
            ),
        ),
        (
            "x86_64-unknown-netbsd",
            "x86_64-unknown-netbsd",
            &[],
            format!(
                "levels: -std=c++23 -std=c++2b\n\
                 compile: c++ -std=c++23 {GNU_FLAGS} {ELF_FLAGS} {PATHS} -c u.cpp -o u.o\n\
                 probe: c++ -std=c++23 -fsyntax-only -x c++ p.cpp\n\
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
        // libc++ asked for by the user's flag, or by CXXSTDLIB (which then
        // tells clang to compile against it).
        (&[("CXX", "clang++-16"), ("CXXFLAGS", "-stdlib=libc++")], "compile: clang++-16 -std=c++23", libcxx),
        (&[("CXX", "clang++-16"), ("CXXSTDLIB", "c++")], "compile: clang++-16 -std=c++23", libcxx),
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
    // is added only where the user did not choose.
    let plan = render(LINUX, LINUX, &[("CXX", "clang++-16"), ("CXXFLAGS", "-stdlib=libc++ -g")], &[]).unwrap();
    assert!(plan.contains("-I/pkg/engine/include -stdlib=libc++ -g -c u.cpp -o u.o"), "{plan}");
    assert!(plan.contains("probe: clang++-16 -std=c++23 -stdlib=libc++ -g -fsyntax-only"), "{plan}");
    assert_eq!(plan.matches("-stdlib=").count(), 2, "{plan}");
    let plan = render(LINUX, LINUX, &[("CXX", "clang++-16"), ("CXXSTDLIB", "c++")], &[]).unwrap();
    assert!(plan.contains("-Og -stdlib=libc++ -ffile-prefix-map"), "{plan}");
    // g++ takes no -stdlib: CXXSTDLIB=c++ with it is the user's to pair.
    let plan = render(LINUX, LINUX, &[("CXX", "g++"), ("CXXSTDLIB", "c++")], &[]).unwrap();
    assert!(!plan.contains("-stdlib"), "{plan}");
}

#[test]
fn msvc_without_cl_says_what_to_install() {
    let error = render("x86_64-pc-windows-msvc", "x86_64-pc-windows-msvc", &[], &[]).unwrap_err();
    assert!(error.contains("cl.exe") && error.contains("Visual Studio Build Tools with the C++ workload"), "{error}");
    // A compiler named by CXX is not looked for.
    assert!(render("x86_64-pc-windows-msvc", "x86_64-pc-windows-msvc", &[("CXX", "clang-cl")], &[]).is_ok());
}

/// `CXX`, `CXXFLAGS` and Cargo's jobserver flags are split by the plan's own
/// loop, which must find the words the standard library's splitter finds.
#[test]
fn words_are_split_at_any_whitespace() {
    for text in ["", " \t ", "g++", "  ccache\tg++ \n-O2  ", "a\u{a0}b\u{3000}c\u{85}", "é -stdlib=libc++ é"] {
        assert_eq!(plan::words(text), text.split_whitespace().collect::<Vec<_>>(), "{text:?}");
    }
}

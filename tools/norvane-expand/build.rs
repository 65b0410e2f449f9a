//! Compiles the engine and the expander's C++ sources into one static
//! library and links it, with the C++ runtime, into the program, as the macro
//! crate's build script does for the proc-macro: the same modules, the same
//! plan, the same variables (`CXX`, `CXXFLAGS`, `AR`, `CXXSTDLIB`,
//! `NORVANE_MACROS_ENGINE_OPT`; see the macro crate's build.rs).

#[path = "../../build-script/compile.rs"]
mod compile;
#[path = "../../build-script/engine.rs"]
mod engine;
#[path = "../../build-script/env.rs"]
mod env;
#[path = "../../build-script/jobserver.rs"]
mod jobserver;
#[path = "../../build-script/link.rs"]
mod link;
#[path = "../../build-script/plan.rs"]
mod plan;

/// The expander and what it uses of the tools, relative to `engine/`.
const SOURCES: &[&str] = &[
    "tools/items.cpp",
    "tools/lexer.cpp",
    "tools/norvane_expand.cpp",
    "tools/print.cpp",
    "tools/rendered_errors.cpp",
    "tools/whole_file.cpp",
];

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let manifest_dir = std::path::PathBuf::from(env::cargo_var("CARGO_MANIFEST_DIR"));
    // This package is tools/norvane-expand of the checkout.
    let Some(root) = manifest_dir.parent().and_then(|tools| tools.parent()) else {
        env::fail(format_args!("{} is not inside a checkout", manifest_dir.display()))
    };
    let version = format!("#define NVM_VERSION \"{}\"\n", env::cargo_var("CARGO_PKG_VERSION"));
    engine::build(&engine::Build { root, extra: SOURCES, extra_prelude: &version, debug_checks: false });
}

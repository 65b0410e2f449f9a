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
    let manifest_dir = env::cargo_var("CARGO_MANIFEST_DIR", false);
    // This package is tools/norvane-expand of the checkout.
    let tools = std::path::Path::new(&manifest_dir).parent();
    let Some(root) = tools.and_then(std::path::Path::parent).and_then(std::path::Path::to_str) else {
        env::fail(format_args!("{manifest_dir} is not inside a checkout"))
    };
    let version = format!("#define NVM_VERSION \"{}\"\n", env::cargo_var("CARGO_PKG_VERSION", false));
    engine::build(&engine::Build { root, extra: SOURCES, extra_prelude: &version, debug_checks: false });
}

//! The same sources expand and compile to the same bytes, build after build.
//!
//! Two rustc processes are two chances for anything nondeterministic in the
//! engine (hash-map order, addresses, uninitialised memory) to show. The
//! echo of `NORVANE_MACROS_DEBUG` compares the tokens; the rlib comparison
//! also covers what the echo does not print, such as spans. A clean rebuild
//! of everything, the C++ engine included, is tests/reproducible-build.sh.

mod support;

/// A struct touching every path of the derive: plain and raw field names,
/// references, skips in each accepted form, doc comments, other attributes.
fn many_fields() -> String {
    let mut fields = String::new();
    for i in 0..40 {
        let field = match i % 8 {
            0 => format!("f{i}: [u8; {i}],"),
            1 => format!("/// Field {i}.\n    r#f{i}: &'static [u16; {i}],"),
            2 => format!("#[from_ref(skip)] s{i}: Key,"),
            3 => format!("#[allow(unused)] #[from_ref()] f{i}: ::std::sync::Arc<[u32; {i}]>,"),
            4 => format!("#[from_ref[skip]] s{i}: Key,"),
            5 => format!("f{i}: (Db, [i8; {i}]),"),
            6 => format!("#[from_ref{{skip, skip}}] s{i}: Key,"),
            _ => format!("#[doc = \"{i}\"] f{i}: ::std::option::Option<[i16; {i}]>,"),
        };
        fields += &format!("    {field}\n");
    }
    format!(
        "use norvane_macros::FromRef;\n#[derive(Clone)] pub struct Db;\npub struct Key;\n\
         #[derive(FromRef)]\npub struct Many {{\n{fields}}}\n\
         #[derive(FromRef)]\npub struct ManyTuple(Db, &'static str, [u8; 1], #[from_ref(skip)] Key, [u8; 2]);\n"
    )
}

#[test]
fn the_same_input_expands_to_the_same_tokens_in_separate_builds() {
    let source = many_fields();
    let first = support::compile_source("reproducible/echo-1", &source, true);
    let second = support::compile_source("reproducible/echo-2", &source, true);
    assert!(first.status.success(), "{}", String::from_utf8_lossy(&first.stderr));
    assert!(first.stderr.len() > 1000, "expected the echo of two big expansions");
    assert!(first.stderr == second.stderr, "two builds of the same crate echoed different expansions");
}

#[test]
fn a_crate_using_the_macros_compiles_to_the_same_rlib_twice() {
    // The run-pass crate: derives of every kind plus the attribute macros.
    let root = support::root().join("tests/edition2024/lib.rs");
    let mut rlibs = Vec::new();
    for run in ["1", "2"] {
        let dir = support::scratch_dir(&format!("reproducible/rlib-{run}"));
        let mut rustc = support::built().rustc(&root, "2024", &dir);
        rustc.args(["--crate-name", "run_pass", "-C", "metadata=reproducible", "-C", "debuginfo=2", "--emit=link"]);
        let output = support::run(&mut rustc);
        assert!(output.status.success(), "{}", String::from_utf8_lossy(&output.stderr));
        rlibs.push(std::fs::read(dir.join("librun_pass.rlib")).expect("reading the rlib"));
    }
    assert!(rlibs[0] == rlibs[1], "two compilations of the same crate gave different rlibs");
}

//! `NORVANE_MACROS_DEBUG`: while it is set, every successful derive prints
//! its output and a line feed to stderr; otherwise nothing is printed.
//!
//! Each check compiles a tiny crate with rustc, as the compile-fail harness
//! does, and looks at rustc's stderr. Warnings are off and diagnostics are
//! JSON, so stderr of a clean build is exactly what the macros printed.

mod support;

use std::process::Output;

const PRELUDE: &str = "\
use norvane_macros::FromRef;
#[derive(Clone)] pub struct Db;
#[derive(Clone)] pub struct Key;
";

/// Writes `PRELUDE` + `items` as a crate and compiles it, with the variable
/// set to the empty string or absent.
fn compile(name: &str, items: &str, debug: bool) -> Output {
    let name = format!("debug_echo/{name}-{}", if debug { "set" } else { "unset" });
    support::compile_source(&name, &format!("{PRELUDE}{items}\n"), debug)
}

fn without_whitespace(text: &str) -> String {
    text.chars().filter(|c| !c.is_whitespace()).collect()
}

const ALLOW: &str = "#[allow(clippy::clone_on_copy, clippy::clone_on_ref_ptr)]";

#[test]
fn successful_derives_echo_their_output_only_while_the_variable_is_set() {
    let named = format!(
        "{ALLOW} impl ::norvane::extract::FromRef<AppState> for Db {{ fn from_ref(state: &AppState) -> Self {{ state.db.clone() }} }}
         {ALLOW} impl ::norvane::extract::FromRef<AppState> for &'static str {{ fn from_ref(state: &AppState) -> Self {{ state.name }} }}"
    );
    let tuple = format!(
        "{ALLOW} impl ::norvane::extract::FromRef<Pair> for Db {{ fn from_ref(state: &Pair) -> Self {{ state.0.clone() }} }}
         {ALLOW} impl ::norvane::extract::FromRef<Pair> for [u8; 2] {{ fn from_ref(state: &Pair) -> Self {{ state.2.clone() }} }}"
    );
    let cases = [
        (
            "named",
            "#[derive(FromRef)] pub struct AppState { db: Db, name: &'static str, #[from_ref(skip)] secret: Key }",
            named,
        ),
        ("tuple", "#[derive(FromRef)] pub struct Pair(Db, #[from_ref(skip)] Key, [u8; 2]);", tuple),
        ("unit", "#[derive(FromRef)] pub struct Unit;", String::new()),
    ];
    for (name, items, expected) in cases {
        let set = compile(name, items, true);
        let stderr = String::from_utf8_lossy(&set.stderr);
        assert!(set.status.success(), "{name}: {stderr}");
        assert!(stderr.ends_with('\n'), "{name}: the echo ends with a line feed: {stderr:?}");
        if expected.is_empty() {
            assert_eq!(stderr, "\n", "{name}: no impls, so a lone line feed");
        } else {
            assert_eq!(without_whitespace(&stderr), without_whitespace(&expected), "{name}: {stderr}");
        }

        let unset = compile(name, items, false);
        assert!(unset.status.success());
        assert_eq!(String::from_utf8_lossy(&unset.stderr), "", "{name}: echo without the variable");
    }
}

#[test]
fn failing_derives_echo_nothing() {
    let items = "#[derive(FromRef)] pub struct Generic<T>(T);\n#[derive(FromRef)] pub enum NotAStruct {}";
    let output = compile("failing", items, true);
    assert!(!output.status.success());
    let stderr = String::from_utf8_lossy(&output.stderr);
    let mut messages = Vec::new();
    for line in stderr.lines() {
        let diagnostic =
            support::parse_diagnostic(line).unwrap_or_else(|| panic!("printed besides diagnostics: {line:?}"));
        messages.push(diagnostic.message);
    }
    assert!(messages.iter().any(|m| m == "`#[derive(FromRef)]` doesn't support generics"), "{messages:?}");
    assert!(messages.iter().any(|m| m == "expected `struct`"), "{messages:?}");
}

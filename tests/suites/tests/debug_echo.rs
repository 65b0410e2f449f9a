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

#[test]
fn successful_derives_echo_their_output_only_while_the_variable_is_set() {
    let cases = [
        ("named", "#[derive(FromRef)] pub struct AppState { db: Db, #[from_ref(skip)] secret: Key }", true),
        ("unit", "#[derive(FromRef)] pub struct Unit;", false),
    ];
    for (name, items, writes_code) in cases {
        let set = compile(name, items, true);
        let stderr = String::from_utf8_lossy(&set.stderr);
        assert!(set.status.success(), "{name}: {stderr}");
        if writes_code {
            assert!(stderr.contains("FromRef"), "{name}: the echo shows the generated code: {stderr:?}");
            assert!(stderr.ends_with('\n'), "{name}: the echo ends with a line feed: {stderr:?}");
        } else {
            assert_eq!(stderr, "\n", "{name}: empty output echoes a lone line feed");
        }

        let unset = compile(name, items, false);
        assert!(unset.status.success());
        assert_eq!(String::from_utf8_lossy(&unset.stderr), "", "{name}: echo without the variable");
    }
}

#[test]
fn failing_derives_echo_nothing() {
    // The last fails only in the bridge: the compiler refuses the capture name.
    let items = "#[derive(FromRef)] pub struct Generic<T>(T);\n#[derive(FromRef)] pub enum NotAStruct {}\n\
                 #[derive(norvane_macros::TypedPath)] #[typed_path(\"/:a\u{2028}\")] pub struct Refused { a: u8 }";
    let output = compile("failing", items, true);
    assert!(!output.status.success());
    let stderr = String::from_utf8_lossy(&output.stderr);
    let mut messages = Vec::new();
    for line in stderr.lines() {
        let diagnostic = support::parse_diagnostic(line);
        assert!(diagnostic.is_some(), "printed besides diagnostics: {line:?}");
        messages.extend(diagnostic.map(|d| d.message));
    }
    assert!(
        messages.iter().any(|m| m.contains("is not a valid capture name")),
        "the refused capture is reported: {messages:?}"
    );
}

//! Deep input: a compile error at the offending token past the engine's
//! limits, never a panic of the derive, and code that compiles up to them.

mod support;

use std::process::Output;

/// rustc's errors, as (message, line, column), sorted.
fn errors(output: &Output) -> Vec<(String, usize, usize)> {
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(!stderr.contains("panicked"), "a derive panicked:\n{stderr}");
    let mut errors: Vec<(String, usize, usize)> = stderr
        .lines()
        .filter_map(support::parse_diagnostic)
        .filter(|d| d.level == "error" && !d.message.starts_with("aborting"))
        .map(|d| {
            let (_, line, column, _, _) = d.span.expect("an error with a span");
            (d.message, line, column)
        })
        .collect();
    errors.sort();
    errors
}

#[test]
fn nesting_past_the_limits_is_a_compile_error_at_the_offending_token() {
    // The struct's `{` and the attribute's `[` are two levels of groups, so
    // 4095 parentheses pass the limit of 4096 at the last of them.
    let parens = 4095;
    // Each `Vec<...>` is two levels of the grammar, a type and its arguments,
    // so the `u8` inside 4096 of them is level 8193.
    let vecs = 4096;
    let source = format!(
        "use norvane_macros::FromRef;\n\
         #[derive(Clone, FromRef)]\n\
         pub struct Groups {{\n    #[from_ref{}{}]\n    a: u8,\n}}\n\
         #[derive(FromRef)]\n\
         pub struct Types {{\n    a: {}u8{},\n}}\n",
        "(".repeat(parens),
        ")".repeat(parens),
        "Vec<".repeat(vecs),
        ">".repeat(vecs),
    );
    let output = support::compile_source("limits", &source, false);
    assert_eq!(
        errors(&output),
        vec![
            ("groups nested more than 4096 deep".to_owned(), 4, 15 + parens - 1),
            ("nesting too deep".to_owned(), 9, 8 + 4 * vecs),
        ],
        "{}",
        String::from_utf8_lossy(&output.stderr)
    );
}

#[test]
fn types_nested_up_to_the_limits_expand_and_compile() {
    // 300 levels, past what the engine nests on rustc's own stack, and as
    // many parentheses as groups may nest inside the struct's braces.
    let source = format!(
        "#![recursion_limit = \"1024\"]\n\
         use norvane_macros::{{FromRef, FromRequestParts}};\n\
         #[derive(Clone, FromRef)]\n\
         pub struct AppState {{\n    a: {}u8{},\n    b: {}u16{},\n    c: {}u32{},\n}}\n\
         #[derive(FromRequestParts)]\n\
         pub struct Head {{\n    a: {}norvane::extract::Extension<u8>{},\n}}\n",
        "(".repeat(300),
        ")".repeat(300),
        "(".repeat(4095),
        ")".repeat(4095),
        "Vec<".repeat(300),
        ">".repeat(300),
        "(".repeat(300),
        ")".repeat(300),
    );
    let output = support::compile_source("deep", &source, false);
    assert_eq!(errors(&output), vec![], "{}", String::from_utf8_lossy(&output.stderr));
    assert!(output.status.success());
}

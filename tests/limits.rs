//! Input that rustc accepts but the engine will not nest as deep: a compile
//! error at the offending token, never a panic of the derive.

mod support;

#[test]
fn nesting_past_the_limits_is_a_compile_error_at_the_offending_token() {
    // The struct's `{` and the attribute's `[` are two levels of groups, so
    // 4095 parentheses pass the limit of 4096 at the last of them.
    let parens = 4095;
    // Each `Vec<...>` is two levels of the grammar, a type and its arguments,
    // so the 129th type is level 257.
    let vecs = 129;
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
    let column_of_vec = |n: usize| 8 + (n - 1) * 4;
    assert_eq!(
        errors,
        vec![
            ("groups nested more than 4096 deep".to_owned(), 4, 15 + parens - 1),
            ("nesting too deep".to_owned(), 9, column_of_vec(vecs)),
        ],
        "{stderr}"
    );
}

//! The macros' pages (`docs/rustdoc/*.md`) say what the derives do, and
//! rustdoc only checks that their examples compile, or fail to. Here:
//!
//! - a block marked `<!-- expansion -->` holds the code that the Rust block
//!   before it expands to: that example is compiled with
//!   `NORVANE_MACROS_DEBUG` set, and the echoed code must be the page's
//!   once white space is taken out of both (the layout is the page's own:
//!   the two texts differ only where tokens may stand apart or together);
//! - a `compile_fail` block that shows `// error: MESSAGE` lines must fail
//!   with exactly those errors, not for some other reason;
//! - every page, and the README, is one of this package's doctest pages
//!   (`tests/suites/lib.rs`): the macro crate does not run their examples.
//!
//! A block marked `<!-- expansion with debug-checks -->`, and a
//! `compile_fail` block marked `<!-- debug-checks -->`, are compiled against
//! the crates built with the feature `debug-checks`.

mod support;

use std::fs;

use support::markdown;

const MARKER: &str = "<!-- expansion -->";
const MARKER_WITH_CHECKS: &str = "<!-- expansion with debug-checks -->";
const WITH_CHECKS: &str = "<!-- debug-checks -->";

fn is_expansion(block: &markdown::Block) -> bool {
    block.before == MARKER || block.before == MARKER_WITH_CHECKS
}

/// The text without any white space, which is how two layouts of the same
/// tokens compare.
fn squeezed(text: &str) -> String {
    text.chars().filter(|c| !c.is_whitespace()).collect()
}

/// Every page under docs/rustdoc, as (name, code blocks).
fn pages() -> Vec<(String, Vec<markdown::Block>)> {
    let dir = support::root().join("docs/rustdoc");
    let mut pages: Vec<_> = fs::read_dir(&dir).expect("docs/rustdoc").map(|e| e.expect("entry").path()).collect();
    pages.sort();
    pages
        .iter()
        .filter(|p| support::has_extension(p, "md"))
        .map(|page| {
            let name = page.file_stem().and_then(|s| s.to_str()).expect("a page name").to_owned();
            (name, markdown::blocks(&fs::read_to_string(page).expect("reading a page")))
        })
        .collect()
}

#[test]
fn the_pages_show_what_the_derives_write() {
    let mut checked = 0;
    let mut failures = Vec::new();
    for (name, blocks) in pages() {
        for (i, shown) in blocks.iter().enumerate().filter(|(_, b)| is_expansion(b)) {
            let place = format!("{name}.md:{}", shown.line);
            let Some(input) = blocks[..i].iter().rev().find(|b| b.is_rust() && !is_expansion(b)) else {
                failures.push(format!("{place}: no example above the expansion"));
                continue;
            };
            let built = if shown.before == MARKER { support::built() } else { support::built_with_checks() };
            let output =
                support::compile_source_with(built, &format!("docs/{name}-{}", shown.line), &input.source(), true);
            let echo = String::from_utf8_lossy(&output.stderr);
            checked += 1;
            if !output.status.success() {
                failures.push(format!("{place}: the example does not compile:\n{echo}"));
            } else if squeezed(&echo) != squeezed(&shown.visible()) {
                failures.push(format!("{place}: the derive writes\n{echo}\nthe page shows\n{}", shown.visible()));
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
    assert!(checked > 0, "no page under docs/rustdoc shows an expansion");
}

#[test]
fn refused_examples_fail_with_the_errors_they_show() {
    let mut checked = 0;
    let mut failures = Vec::new();
    for (name, blocks) in pages() {
        for block in blocks.iter().filter(|b| b.info.split(',').any(|word| word.trim() == "compile_fail")) {
            let mut shown: Vec<String> =
                block.lines.iter().filter_map(|l| l.trim().strip_prefix("// error: ")).map(str::to_owned).collect();
            if shown.is_empty() {
                continue;
            }
            let built = if block.before == WITH_CHECKS { support::built_with_checks() } else { support::built() };
            let output =
                support::compile_source_with(built, &format!("docs/{name}-{}", block.line), &block.source(), false);
            let mut reported: Vec<String> = String::from_utf8_lossy(&output.stderr)
                .lines()
                .filter_map(support::parse_diagnostic)
                .filter(|d| d.level == "error" && d.span.is_some())
                .map(|d| d.message)
                .collect();
            shown.sort();
            reported.sort();
            checked += 1;
            if shown != reported {
                failures.push(format!("{name}.md:{}: shows {shown:?}, rustc reports {reported:?}", block.line));
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
    assert!(checked > 0, "no refused example under docs/rustdoc shows its error");
}

#[test]
fn every_page_and_the_readme_run_their_examples() {
    let lib = fs::read_to_string(support::root().join("tests/suites/lib.rs")).expect("reading tests/suites/lib.rs");
    let mut files: Vec<String> = pages().into_iter().map(|(name, _)| format!("docs/rustdoc/{name}.md")).collect();
    files.push("README.md".to_owned());
    let missing: Vec<&String> = files.iter().filter(|file| !lib.contains(&format!("= \"{file}\","))).collect();
    assert!(missing.is_empty(), "tests/suites/lib.rs runs no examples of {missing:?}");
}

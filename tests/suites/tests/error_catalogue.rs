//! `docs/ERRORS.md` lists every message the derives can report. The engine
//! builds its messages only through its table, `engine/src/syntax/diagnostics.def`
//! (one `NVM_DIAGNOSTIC(Name, "text")` a line, `%argument%` for each hole
//! the caller fills), and three checks keep the catalogue true to it:
//!
//! - every message of the table is in the catalogue, so a new message cannot
//!   ship undocumented;
//! - every row of the table is used by the engine, so none lingers unused;
//! - every message heading (`### MESSAGE`), as rustdoc renders it (the text
//!   a reader sees and copies), is a message of the table, and is followed by
//!   an input that makes the derives report exactly that text, byte for byte,
//!   so an entry cannot go stale. The inputs of a section whose heading names
//!   the feature `debug-checks` are compiled against the crates built with it.

mod support;

use std::collections::BTreeSet;
use std::fs;
use std::path::{Path, PathBuf};

use support::markdown;

fn root() -> &'static Path {
    support::root()
}

fn catalogue() -> String {
    fs::read_to_string(root().join("docs/ERRORS.md")).expect("reading docs/ERRORS.md")
}

/// A piece of a message: its own text, or a hole that any text fills.
#[derive(Debug, Clone, PartialEq)]
enum Piece {
    Text(String),
    Hole,
}

type Pattern = Vec<Piece>;

/// One row of the table.
struct Row {
    name: String,
    pattern: Pattern,
}

fn show(pattern: &Pattern) -> String {
    pattern
        .iter()
        .map(|p| match p {
            Piece::Text(t) => t.clone(),
            Piece::Hole => "«…»".to_owned(),
        })
        .collect()
}

/// The text between the quotes of a C string literal, unescaped.
fn c_string(literal: &str) -> Option<String> {
    let inner = literal.strip_prefix('"')?.strip_suffix('"')?;
    let (mut out, mut chars) = (String::new(), inner.chars());
    while let Some(c) = chars.next() {
        out.push(if c == '\\' { chars.next()? } else { c });
    }
    Some(out)
}

/// `text` split at its `%...%` holes.
fn pattern_of(text: &str) -> Pattern {
    text.split('%')
        .enumerate()
        .filter(|(i, piece)| i % 2 == 1 || !piece.is_empty())
        .map(|(i, piece)| if i % 2 == 1 { Piece::Hole } else { Piece::Text(piece.to_owned()) })
        .collect()
}

/// The rows of the engine's table of messages.
fn table() -> Vec<Row> {
    let path = root().join("engine/src/syntax/diagnostics.def");
    let text = fs::read_to_string(&path).expect("reading the table of messages");
    let mut rows = Vec::new();
    for (n, line) in text.lines().enumerate() {
        let Some(args) = line.strip_prefix("NVM_DIAGNOSTIC(").and_then(|l| l.strip_suffix(')')) else {
            assert!(
                line.is_empty() || line.starts_with("//"),
                "diagnostics.def:{}: neither a row, a comment nor empty: {line}",
                n + 1
            );
            continue;
        };
        let (name, literal) = args.split_once(", ").unwrap_or_else(|| panic!("diagnostics.def:{}: {line}", n + 1));
        let text = c_string(literal).unwrap_or_else(|| panic!("diagnostics.def:{}: not a plain string: {line}", n + 1));
        rows.push(Row { name: name.to_owned(), pattern: pattern_of(&text) });
    }
    rows
}

/// Whether `text` holds the pattern's text pieces in order (anchored: the
/// whole of `text`).
fn matches(pattern: &Pattern, text: &str, anchored: bool) -> bool {
    let texts: Vec<&str> =
        pattern.iter().filter_map(|p| if let Piece::Text(t) = p { Some(t.as_str()) } else { None }).collect();
    let open_start = !anchored || !matches!(pattern.first(), Some(Piece::Text(_)));
    let open_end = !anchored || !matches!(pattern.last(), Some(Piece::Text(_)));
    fn go(texts: &[&str], text: &str, open: bool, open_end: bool) -> bool {
        let Some((first, rest)) = texts.split_first() else { return open_end || text.is_empty() };
        if !open {
            return text.strip_prefix(first).is_some_and(|after| go(rest, after, true, open_end));
        }
        text.match_indices(first).any(|(at, _)| go(rest, &text[at + first.len()..], true, open_end))
    }
    go(&texts, text, open_start, open_end)
}

#[test]
fn the_table_reads_as_rows_with_holes() {
    let rows = table();
    assert!(rows.len() > 50, "only {} rows in the table: its reader is broken", rows.len());
    let names: BTreeSet<&str> = rows.iter().map(|r| r.name.as_str()).collect();
    assert_eq!(names.len(), rows.len(), "two rows of the table share a name");
    let row = |name: &str| rows.iter().find(|r| r.name == name).map(|r| show(&r.pattern));
    assert_eq!(row("MissingPath").as_deref(), Some("Missing path: `#[typed_path(\"/foo/bar\")]`"));
    assert_eq!(row("CaptureKeyword").as_deref(), Some("`«…»` is a keyword: write the capture as `r#«…»`"));
    assert!(matches(&pattern_of("expected %one% or %other%"), "expected `a` or `b`", true));
    assert!(!matches(&pattern_of("expected %one% or %other%"), "expected `a`", true));
}

#[test]
fn every_message_of_the_engine_is_in_the_catalogue() {
    let catalogue = catalogue();
    let lines: Vec<&str> = catalogue.lines().collect();
    let missing: Vec<String> = table()
        .iter()
        .filter(|row| !lines.iter().any(|line| matches(&row.pattern, line, false)))
        .map(|row| format!("{}: {}", row.name, show(&row.pattern)))
        .collect();
    assert!(missing.is_empty(), "messages missing from docs/ERRORS.md («…» is any text):\n{}", missing.join("\n"));
}

#[test]
fn every_row_of_the_table_is_used_by_the_engine() {
    let mut sources = String::new();
    let mut dirs = vec![root().join("engine/src")];
    while let Some(dir) = dirs.pop() {
        for entry in fs::read_dir(&dir).expect("reading engine/src") {
            let path: PathBuf = entry.expect("entry").path();
            if path.is_dir() {
                dirs.push(path);
            } else if support::has_extension(&path, "cpp") || support::has_extension(&path, "hpp") {
                sources += &fs::read_to_string(&path).expect("reading a source");
            }
        }
    }
    let unused: Vec<String> = table()
        .into_iter()
        .filter(|row| !sources.contains(&format!("Diag::{}", row.name)))
        .map(|row| row.name)
        .collect();
    assert!(unused.is_empty(), "rows of diagnostics.def that the engine never uses: {unused:?}");
}

/// A message heading of the catalogue (`### MESSAGE`): the text a reader
/// sees, as rustdoc renders it, the first Rust block under it, and whether
/// its section (`## ...`) names `debug-checks`.
struct Entry {
    rendered: String,
    block: Option<markdown::Block>,
    with_checks: bool,
}

fn entries(catalogue: &str) -> Vec<Entry> {
    let blocks = markdown::blocks(catalogue);
    let mut headings = Vec::new();
    let mut with_checks = false;
    for line in catalogue.lines() {
        if let Some(section) = line.strip_prefix("## ") {
            with_checks = section.contains("`debug-checks`");
        }
        if let Some(heading) = line.strip_prefix("### ") {
            headings.push((heading, with_checks));
        }
    }
    let rendered = rendered_headings();
    assert_eq!(rendered.len(), headings.len(), "rustdoc renders {rendered:?} for the headings {headings:?}");
    headings
        .into_iter()
        .zip(rendered)
        .map(|((heading, with_checks), rendered)| {
            let block = blocks.iter().find(|b| b.heading.as_deref() == Some(heading) && b.is_rust()).cloned();
            Entry { rendered, block, with_checks }
        })
        .collect()
}

/// The text of every third-level heading of `docs/ERRORS.md` as rustdoc
/// renders the page, on the crate's page and as a page of its own: its
/// markup gone (code spans keep their text, backticks inside them
/// included), its entities decoded, and its punctuation as rustdoc sets it
/// (`...` outside code becomes an ellipsis, quotes become curly).
fn rendered_headings() -> Vec<String> {
    let dir = support::scratch_dir("error_catalogue_rendered");
    let rustdoc = std::env::var_os("RUSTDOC").unwrap_or_else(|| "rustdoc".into());
    support::run(
        std::process::Command::new(rustdoc)
            .arg("--markdown-no-toc")
            .arg(root().join("docs/ERRORS.md"))
            .arg("-o")
            .arg(&dir),
    );
    let html = fs::read_to_string(dir.join("ERRORS.html")).expect("reading the rendered catalogue");
    let mut headings = Vec::new();
    for piece in html.split("<h3").skip(1) {
        let inner =
            &piece[piece.find('>').expect("a heading's tag") + 1..piece.find("</h3>").expect("a heading's end")];
        // The anchor rustdoc puts before the text.
        let inner = match inner.find("</a>") {
            Some(end) if inner.starts_with("<a class=\"doc-anchor\"") => &inner[end + 4..],
            _ => inner,
        };
        let mut text = String::new();
        let mut in_tag = false;
        for c in inner.chars() {
            match c {
                '<' => in_tag = true,
                '>' => in_tag = false,
                c if !in_tag => text.push(c),
                _ => {}
            }
        }
        for (entity, c) in [("&lt;", "<"), ("&gt;", ">"), ("&quot;", "\""), ("&#39;", "'"), ("&amp;", "&")] {
            text = text.replace(entity, c);
        }
        headings.push(text);
    }
    headings
}

#[test]
fn every_entry_of_the_catalogue_is_a_message_its_input_reports() {
    let catalogue = catalogue();
    let rows = table();
    let mut failures = Vec::new();
    // The inputs of each build, as one crate each.
    for with_checks in [false, true] {
        let dir = support::scratch_dir(if with_checks { "error_catalogue_checks" } else { "error_catalogue" });
        let mut lib = String::new();
        let mut cases = Vec::new();
        for (n, entry) in entries(&catalogue).into_iter().enumerate().filter(|(_, e)| e.with_checks == with_checks) {
            let heading = entry.rendered;
            if !rows.iter().any(|row| matches(&row.pattern, &heading, true)) {
                failures.push(format!("`{heading}`: no such message in the engine's table"));
            }
            let Some(block) = entry.block else {
                failures.push(format!("`{heading}`: no input under it"));
                continue;
            };
            let file = format!("case_{n}.rs");
            fs::write(dir.join(&file), block.source()).expect("writing a case");
            lib += &format!("#[path = \"{file}\"]\nmod case_{n};\n");
            cases.push((file, heading));
        }
        assert!(!cases.is_empty(), "no entry of the catalogue is compiled with_checks = {with_checks}");
        let root = dir.join("lib.rs");
        fs::write(&root, lib).expect("writing the crate");
        let built = if with_checks { support::built_with_checks() } else { support::built() };
        let output = support::run(&mut built.rustc(&root, "2021", &dir));
        let diagnostics: Vec<_> = String::from_utf8_lossy(&output.stderr)
            .lines()
            .filter_map(support::parse_diagnostic)
            .filter(|d| d.level == "error" && d.span.is_some())
            .collect();
        for (file, heading) in &cases {
            let reported: Vec<&str> = diagnostics
                .iter()
                .filter(|d| d.span.as_ref().is_some_and(|s| s.0.ends_with(file.as_str())))
                .map(|d| d.message.as_str())
                .collect();
            if reported.is_empty() || reported.iter().any(|m| m != heading) {
                failures.push(format!("`{heading}`: its input reports {reported:?}"));
            }
        }
    }
    assert!(failures.is_empty(), "docs/ERRORS.md:\n{}", failures.join("\n"));
}

//! `docs/ERRORS.md` lists every message the derives can report. Two checks
//! keep it so:
//!
//! - every message the engine's sources can build is in the catalogue, so a
//!   new message cannot ship undocumented;
//! - every message heading (`### MESSAGE`) is followed by an input that makes
//!   the derives report exactly that message, so an entry cannot go stale.
//!
//! # How messages are found
//!
//! The C++ sources under `engine/src` are read as tokens, and the message
//! argument of every error constructor is read as an expression:
//! `Error::at(span, M)`, `Error::over(node, M)`, `Error{M, ...}`,
//! `error(M)` (the parser's, or any helper of that name), and
//! `internal_error(out, M)`. String literals are text; `+` concatenates;
//! `a ? b : c` gives both messages; `std::string(x)`, `std::move(x)` are `x`;
//! `expected_message({...})` joins its displays as lookahead messages do;
//! `kw::name::display()` is `` `name` ``; a local `std::string` is read from
//! its definition and the `+=` after it. Anything else is a hole, which any
//! text fills: "#[derive(«trait»)] only supports ..." is checked by its fixed
//! parts. A message argument that is a parameter of its function makes that
//! function a constructor too (`refuse_via(attrs, "...")`); a caught
//! exception's `e.what()` is not the engine's text and is passed over. Two more kinds
//! are built from pieces: a `Lookahead`'s message is built from the keywords
//! and displays peeked before its `error()` ("expected one of: `via`, ..."),
//! and `parse_punct('c')` fails with "expected `c`". A message argument that
//! has no text and is no parameter cannot be read, and fails the check.

mod support;

use std::collections::BTreeSet;
use std::fs;
use std::path::{Path, PathBuf};

use support::markdown;

fn root() -> &'static Path {
    Path::new(env!("CARGO_MANIFEST_DIR"))
}

fn catalogue() -> String {
    fs::read_to_string(root().join("docs/ERRORS.md")).expect("reading docs/ERRORS.md")
}

// ---- C++ tokens ----

#[derive(Debug, Clone, PartialEq)]
enum Tok {
    Ident(String),
    Str(String),
    Char(char),
    Punct(&'static str),
    Other,
}

#[derive(Debug, Clone)]
struct Token {
    tok: Tok,
    line: usize,
}

const PUNCTS: [&str; 28] = [
    "::", "->", "+=", "==", "!=", "<=", ">=", "&&", "||", "(", ")", "{", "}", "[", "]", "<", ">", ",", ";", "?", ":",
    "+", "=", ".", "&", "*", "!", "|",
];

/// The tokens of a C++ source without comments and preprocessor lines.
fn lex(text: &str) -> Vec<Token> {
    let chars: Vec<char> = text.chars().collect();
    let (mut out, mut i, mut line, mut line_start) = (Vec::new(), 0, 1, true);
    while i < chars.len() {
        let c = chars[i];
        let rest: String = chars[i..(i + 2).min(chars.len())].iter().collect();
        if c == '\n' {
            (line, line_start, i) = (line + 1, true, i + 1);
        } else if c.is_whitespace() {
            i += 1;
        } else if line_start && c == '#' {
            // A directive, with its continuation lines.
            while i < chars.len() && !(chars[i] == '\n' && chars[i - 1] != '\\') {
                line += usize::from(chars[i] == '\n');
                i += 1;
            }
        } else if rest == "//" {
            while i < chars.len() && chars[i] != '\n' {
                i += 1;
            }
        } else if rest == "/*" {
            i += 2;
            while i + 1 < chars.len() && !(chars[i] == '*' && chars[i + 1] == '/') {
                line += usize::from(chars[i] == '\n');
                i += 1;
            }
            i += 2;
        } else {
            line_start = false;
            let (tok, end) = if c == '"' || c == '\'' {
                let (value, end) = quoted(&chars, i);
                (if c == '"' { Tok::Str(value) } else { Tok::Char(value.chars().next().unwrap_or('\0')) }, end)
            } else if c.is_alphanumeric() || c == '_' {
                let end =
                    (i..chars.len()).find(|&j| !(chars[j].is_alphanumeric() || chars[j] == '_')).unwrap_or(chars.len());
                let word: String = chars[i..end].iter().collect();
                (if c.is_ascii_digit() { Tok::Other } else { Tok::Ident(word) }, end)
            } else if let Some(p) = PUNCTS.iter().find(|p| rest.starts_with(**p)) {
                (Tok::Punct(p), i + p.len())
            } else {
                (Tok::Other, i + 1)
            };
            out.push(Token { tok, line });
            i = end;
        }
    }
    out
}

/// The value of the string or character literal at `start`, and where it ends.
fn quoted(chars: &[char], start: usize) -> (String, usize) {
    let quote = chars[start];
    let (mut value, mut i) = (String::new(), start + 1);
    while i < chars.len() && chars[i] != quote {
        if chars[i] == '\\' && i + 1 < chars.len() {
            i += 1;
            value.push(match chars[i] {
                'n' => '\n',
                't' => '\t',
                'r' => '\r',
                '0' => '\0',
                other => other,
            });
        } else {
            value.push(chars[i]);
        }
        i += 1;
    }
    (value, i + 1)
}

// ---- Messages as patterns ----

/// A message: text pieces and holes.
#[derive(Debug, Clone, PartialEq)]
enum Piece {
    Text(String),
    Hole,
    /// A parameter of the enclosing function.
    Param(String),
}

type Pattern = Vec<Piece>;

fn show(pattern: &Pattern) -> String {
    pattern
        .iter()
        .map(|p| match p {
            Piece::Text(t) => t.clone(),
            Piece::Hole | Piece::Param(_) => "«…»".to_owned(),
        })
        .collect()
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

/// The lookahead message for these displays, as the parser joins them.
fn join_expected(displays: &[Pattern]) -> Pattern {
    let mut out = Vec::new();
    match displays.len() {
        0 => out.push(Piece::Text("unexpected token".into())),
        1 | 2 => {
            out.push(Piece::Text("expected ".into()));
            out.extend(displays[0].clone());
            if let Some(second) = displays.get(1) {
                out.push(Piece::Text(" or ".into()));
                out.extend(second.clone());
            }
        }
        _ => {
            out.push(Piece::Text("expected one of: ".into()));
            for (i, d) in displays.iter().enumerate() {
                if i != 0 {
                    out.push(Piece::Text(", ".into()));
                }
                out.extend(d.clone());
            }
        }
    }
    merged(out)
}

/// Adjacent text pieces joined, adjacent holes made one.
fn merged(pattern: Pattern) -> Pattern {
    let mut out: Pattern = Vec::new();
    for piece in pattern {
        match (out.last_mut(), piece) {
            (Some(Piece::Text(a)), Piece::Text(b)) => a.push_str(&b),
            (Some(Piece::Hole), Piece::Hole) => {}
            (_, piece) => out.push(piece),
        }
    }
    out
}

// ---- Reading one source ----

/// A function body: its name (a lambda's is its variable's), its parameter
/// names and the tokens of its body.
struct Function {
    name: String,
    params: Vec<String>,
    body: std::ops::Range<usize>,
}

struct Source {
    file: String,
    toks: Vec<Token>,
    functions: Vec<Function>,
}

const CONTROL: [&str; 6] = ["if", "for", "while", "switch", "catch", "requires"];

impl Source {
    fn new(file: String, text: &str) -> Source {
        let toks = lex(text);
        let mut source = Source { file, toks, functions: Vec::new() };
        source.functions = source.find_functions();
        source
    }

    fn punct(&self, i: usize, p: &str) -> bool {
        matches!(self.toks.get(i), Some(Token { tok: Tok::Punct(q), .. }) if *q == p)
    }
    fn ident(&self, i: usize) -> Option<&str> {
        match self.toks.get(i) {
            Some(Token { tok: Tok::Ident(name), .. }) => Some(name),
            _ => None,
        }
    }

    /// The index of the token that closes the bracket at `open`.
    fn closing(&self, open: usize) -> usize {
        let mut depth = 0i32;
        for i in open..self.toks.len() {
            match self.toks[i].tok {
                Tok::Punct("(" | "[" | "{") => depth += 1,
                Tok::Punct(")" | "]" | "}") => {
                    depth -= 1;
                    if depth == 0 {
                        return i;
                    }
                }
                _ => {}
            }
        }
        self.toks.len()
    }

    /// The comma-separated parts of `range` at its own bracket level.
    fn split(&self, range: std::ops::Range<usize>, sep: &str) -> Vec<std::ops::Range<usize>> {
        let (mut parts, mut start, mut i) = (Vec::new(), range.start, range.start);
        while i < range.end {
            if self.punct(i, "(") || self.punct(i, "[") || self.punct(i, "{") {
                i = self.closing(i);
            } else if self.punct(i, sep) {
                parts.push(start..i);
                start = i + 1;
            }
            i += 1;
        }
        if start < range.end {
            parts.push(start..range.end);
        }
        parts
    }

    /// Definitions `name(params) ... {` and lambdas `name = [...](params) {`.
    fn find_functions(&self) -> Vec<Function> {
        let mut out = Vec::new();
        for open in (0..self.toks.len()).filter(|&i| self.punct(i, "(")) {
            let close = self.closing(open);
            let mut brace = close + 1;
            while self.ident(brace).is_some_and(|w| ["const", "noexcept", "override", "mutable"].contains(&w)) {
                brace += 1;
            }
            if !self.punct(brace, "{") || open == 0 {
                continue;
            }
            let name = if self.punct(open - 1, "]") {
                let lambda = (0..open - 1).rev().find(|&j| self.punct(j, "[") && self.closing(j) == open - 1);
                lambda.filter(|&j| j >= 2 && self.punct(j - 1, "=")).and_then(|j| self.ident(j - 2))
            } else {
                self.ident(open - 1).filter(|w| !CONTROL.contains(w))
            };
            let Some(name) = name else { continue };
            let params = self
                .split(open + 1..close, ",")
                .into_iter()
                .filter_map(|p| self.ident(p.end - 1).map(str::to_owned))
                .collect();
            out.push(Function { name: name.to_owned(), params, body: brace..self.closing(brace) });
        }
        out
    }

    /// The functions whose bodies hold `at`, innermost first.
    fn enclosing(&self, at: usize) -> Vec<&Function> {
        let mut fs: Vec<&Function> = self.functions.iter().filter(|f| f.body.contains(&at)).collect();
        fs.sort_by_key(|f| std::cmp::Reverse(f.body.start));
        fs
    }

    /// The messages that the expression at `range` can be.
    fn eval(&self, range: std::ops::Range<usize>) -> Vec<Pattern> {
        if let [_, then] = self.split(range.clone(), "?").as_slice() {
            if let [yes, no] = self.split(then.clone(), ":").as_slice() {
                return [self.eval(yes.clone()), self.eval(no.clone())].concat();
            }
        }
        let mut alternatives: Vec<Pattern> = vec![Vec::new()];
        for term in self.split(range, "+") {
            let options = self.term(term);
            alternatives = alternatives
                .iter()
                .flat_map(|a| options.iter().map(move |o| [a.clone(), o.clone()].concat()))
                .collect();
        }
        alternatives.into_iter().map(merged).collect()
    }

    fn term(&self, r: std::ops::Range<usize>) -> Vec<Pattern> {
        let (a, b) = (r.start, r.end);
        if (a..b).all(|i| matches!(self.toks[i].tok, Tok::Str(_))) && a < b {
            let text = (a..b).map(|i| if let Tok::Str(s) = &self.toks[i].tok { s.as_str() } else { "" }).collect();
            return vec![vec![Piece::Text(text)]];
        }
        // `f(x)` of a name ending in `string`, `string_view` or `move`: `x`.
        let call = (a..b).find(|&i| self.punct(i, "(")).filter(|&open| self.closing(open) == b - 1);
        if let Some(open) = call {
            match self.ident(open - 1) {
                Some("string" | "string_view" | "move") => return self.eval(open + 1..b - 1),
                Some("expected_message") if self.punct(open + 1, "{") => {
                    let list = open + 1..self.closing(open + 1);
                    let displays: Vec<Pattern> = self
                        .split(list.start + 1..list.end, ",")
                        .into_iter()
                        .map(|d| self.eval(d).into_iter().next().unwrap_or_default())
                        .collect();
                    return vec![join_expected(&displays)];
                }
                Some("display" | "text") if open >= 5 && self.ident(open - 5) == Some("kw") => {
                    let name = self.ident(open - 3).unwrap_or_default();
                    let text =
                        if self.ident(open - 1) == Some("display") { format!("`{name}`") } else { name.to_owned() };
                    return vec![vec![Piece::Text(text)]];
                }
                _ => {}
            }
        }
        if b == a + 1 {
            if let Some(name) = self.ident(a) {
                return self.variable(name, a);
            }
        }
        vec![vec![Piece::Hole]]
    }

    /// A local string as built up to `at`, or a parameter, or a hole.
    fn variable(&self, name: &str, at: usize) -> Vec<Pattern> {
        let scope = self.enclosing(at);
        let body = scope.first().map_or(0..0, |f| f.body.clone());
        let name_at = |i: usize| self.ident(i) == Some(name);
        let definition =
            (body.start..at).rev().find(|&i| name_at(i) && self.ident(i.wrapping_sub(1)) == Some("string"));
        if let Some(def) = definition {
            let mut built = match self.toks[def + 1].tok {
                Tok::Punct("=") => self.eval(def + 2..self.statement_end(def)),
                Tok::Punct("(") => self.eval(def + 2..self.closing(def + 1)),
                _ => vec![Vec::new()],
            };
            for i in (def + 1..at).filter(|&i| name_at(i) && self.punct(i + 1, "+=")) {
                let more = self.eval(i + 2..self.statement_end(i));
                built = built.iter().flat_map(|b| more.iter().map(move |m| [b.clone(), m.clone()].concat())).collect();
            }
            return built.into_iter().map(merged).collect();
        }
        if scope.iter().any(|f| f.params.iter().any(|p| p == name)) {
            return vec![vec![Piece::Param(name.to_owned())]];
        }
        vec![vec![Piece::Hole]]
    }

    fn statement_end(&self, from: usize) -> usize {
        let mut i = from;
        while i < self.toks.len() && !self.punct(i, ";") {
            i = if self.punct(i, "(") || self.punct(i, "{") || self.punct(i, "[") {
                self.closing(i) + 1
            } else {
                i + 1
            };
        }
        i
    }

    /// The calls of `name` that are no declarations: where the name is,
    /// where its qualification starts, and the arguments.
    fn calls(&self, name: &str) -> Vec<(usize, usize, Vec<std::ops::Range<usize>>)> {
        let mut out = Vec::new();
        for i in (0..self.toks.len()).filter(|&i| self.ident(i) == Some(name) && self.punct(i + 1, "(")) {
            let mut start = i;
            while start >= 2 && self.punct(start - 1, "::") && self.ident(start - 2).is_some() {
                start -= 2;
            }
            let declared = start > 0
                && (self.ident(start - 1).is_some_and(|w| w != "return") || self.punct(start - 1, ">"))
                || self.functions.iter().any(|f| f.body.start == self.closing(i + 1) + 1);
            if !declared {
                out.push((i, start, self.split(i + 2..self.closing(i + 1), ",")));
            }
        }
        out
    }
}

/// A message found in the sources, with where it is built.
struct Found {
    place: String,
    patterns: Vec<Pattern>,
}

/// Every message the engine's sources build, and the constructors whose
/// message argument could not be read.
fn engine_messages() -> (Vec<Found>, Vec<String>) {
    let mut files = Vec::new();
    let mut dirs = vec![root().join("engine/src")];
    while let Some(dir) = dirs.pop() {
        for entry in fs::read_dir(&dir).expect("reading engine/src") {
            let path: PathBuf = entry.expect("entry").path();
            if path.is_dir() {
                dirs.push(path);
            } else if support::has_extension(&path, "cpp") || support::has_extension(&path, "hpp") {
                files.push(path);
            }
        }
    }
    files.sort();
    let sources: Vec<Source> = files
        .iter()
        .map(|f| {
            let name = f.strip_prefix(root()).unwrap_or(f).display().to_string();
            Source::new(name, &fs::read_to_string(f).expect("reading a source"))
        })
        .collect();

    // Constructors: the name, the index of the message argument, and whether
    // the name must be qualified as `Error::`.
    let mut constructors: Vec<(String, usize, bool)> = vec![
        ("at".into(), 1, true),
        ("over".into(), 1, true),
        ("error".into(), 0, false),
        ("internal_error".into(), 1, false),
    ];
    loop {
        let (found, unread, more) = read_all(&sources, &constructors);
        if more.is_empty() {
            return (found, unread);
        }
        constructors.extend(more);
    }
}

type Constructor = (String, usize, bool);

fn read_all(sources: &[Source], constructors: &[Constructor]) -> (Vec<Found>, Vec<String>, Vec<Constructor>) {
    let (mut found, mut unread, mut more) = (Vec::new(), Vec::new(), Vec::new());
    for s in sources {
        let place = |i: usize| format!("{}:{}", s.file, s.toks[i].line);
        let mut arguments = Vec::new();
        for (name, index, qualified) in constructors {
            for (at, start, args) in s.calls(name) {
                let of_error = at >= 2 && s.punct(at - 1, "::") && s.ident(at - 2) == Some("Error");
                if (!qualified || of_error) && args.len() > *index {
                    arguments.push((start, args[*index].clone()));
                }
            }
        }
        // `Error{message, first, last}`.
        let braced = |i: usize| s.ident(i) == Some("Error") && s.punct(i + 1, "{");
        for i in (1..s.toks.len()).filter(|&i| braced(i) && s.ident(i - 1) != Some("struct")) {
            if let Some(first) = s.split(i + 2..s.closing(i + 1), ",").into_iter().next() {
                arguments.push((i, first));
            }
        }
        for (at, arg) in arguments {
            if s.ident(arg.start) == Some("join_expected") {
                continue; // a lookahead's message: read below
            }
            if arg.end >= 3 && s.ident(arg.end - 3) == Some("what") {
                continue; // a caught exception's own description
            }
            let patterns = s.eval(arg.clone());
            if let [pattern] = patterns.as_slice() {
                if let [Piece::Param(p)] = pattern.as_slice() {
                    if let Some((f, index)) = s
                        .enclosing(at)
                        .into_iter()
                        .find_map(|f| f.params.iter().position(|q| q == p).map(|index| (f, index)))
                    {
                        let constructor = (f.name.clone(), index, false);
                        if !constructors.contains(&constructor) && !more.contains(&constructor) {
                            more.push(constructor);
                        }
                        continue;
                    }
                }
            }
            if patterns.iter().any(|p| !p.iter().any(|piece| matches!(piece, Piece::Text(_)))) {
                unread.push(format!(
                    "{}: {}",
                    place(at),
                    (arg.start..arg.end).map(|i| format!("{:?}", s.toks[i].tok)).collect::<Vec<_>>().join(" ")
                ));
                continue;
            }
            found.push(Found { place: place(at), patterns });
        }
        // A lookahead's displays, up to each of its `error()`s.
        for i in (0..s.toks.len())
            .filter(|&i| s.ident(i) == Some("Lookahead") && s.ident(i + 1).is_some() && s.punct(i + 2, "("))
        {
            let la = s.ident(i + 1).unwrap_or_default().to_owned();
            let end = s.enclosing(i).first().map_or(s.toks.len(), |f| f.body.end);
            let mut displays: Vec<Pattern> = Vec::new();
            for j in i + 3..end {
                if s.ident(j) == Some("peek") && s.ident(j - 4) == Some("kw") && s.ident(j + 2) == Some(&la) {
                    displays.push(vec![Piece::Text(format!("`{}`", s.ident(j - 2).unwrap_or_default()))]);
                } else if s.ident(j) == Some(&la) && s.punct(j + 1, ".") && s.punct(j + 3, "(") {
                    let args = s.split(j + 4..s.closing(j + 3), ",");
                    match s.ident(j + 2) {
                        Some("peek_ident" | "peek_punct") if args.len() == 2 => {
                            displays.push(s.eval(args[1].clone()).into_iter().next().unwrap_or_default());
                        }
                        Some("error") => {
                            found.push(Found { place: place(j), patterns: vec![join_expected(&displays)] })
                        }
                        _ => {}
                    }
                }
            }
        }
        for i in (0..s.toks.len()).filter(|&i| s.ident(i) == Some("parse_punct") && s.punct(i + 1, "(")) {
            if let Some(Token { tok: Tok::Char(c), .. }) = s.toks.get(i + 2) {
                found.push(Found { place: place(i), patterns: vec![vec![Piece::Text(format!("expected `{c}`"))]] });
            }
        }
    }
    (found, unread, more)
}

#[test]
fn every_message_of_the_engine_is_in_the_catalogue() {
    let catalogue = catalogue();
    let lines: Vec<&str> = catalogue.lines().collect();
    let (found, unread) = engine_messages();
    let mut missing = BTreeSet::new();
    for f in &found {
        for pattern in &f.patterns {
            if !lines.iter().any(|line| matches(pattern, line, false)) {
                missing.insert(format!("{}: {}", f.place, show(pattern)));
            }
        }
    }
    assert!(
        unread.is_empty(),
        "messages built in a way this check cannot read (teach it in tests/error_catalogue.rs):\n{}",
        unread.join("\n")
    );
    assert!(found.len() > 50, "only {} messages found: the reader of the sources is broken", found.len());
    assert!(
        missing.is_empty(),
        "messages missing from docs/ERRORS.md («…» is any text):\n{}",
        missing.into_iter().collect::<Vec<_>>().join("\n")
    );
}

/// The message headings of the catalogue (`### MESSAGE`) and the first Rust
/// block under each.
fn entries(catalogue: &str) -> Vec<(String, Option<markdown::Block>)> {
    let blocks = markdown::blocks(catalogue);
    catalogue
        .lines()
        .filter_map(|line| line.strip_prefix("### "))
        .map(|heading| {
            let block = blocks.iter().find(|b| b.heading.as_deref() == Some(heading) && b.is_rust()).cloned();
            (heading.to_owned(), block)
        })
        .collect()
}

#[test]
fn every_entry_of_the_catalogue_is_a_message_its_input_reports() {
    let catalogue = catalogue();
    let (found, _) = engine_messages();
    let dir = support::scratch_dir("error_catalogue");
    let mut lib = String::new();
    let mut cases = Vec::new();
    let mut failures = Vec::new();
    for (n, (heading, block)) in entries(&catalogue).into_iter().enumerate() {
        if !found.iter().flat_map(|f| &f.patterns).any(|p| matches(p, &heading, true)) {
            failures.push(format!("`{heading}`: no such message in the engine"));
        }
        let Some(block) = block else {
            failures.push(format!("`{heading}`: no input under it"));
            continue;
        };
        let file = format!("case_{n}.rs");
        fs::write(dir.join(&file), block.source()).expect("writing a case");
        lib += &format!("#[path = \"{file}\"]\nmod case_{n};\n");
        cases.push((file, heading));
    }
    let root = dir.join("lib.rs");
    fs::write(&root, lib).expect("writing the crate");
    let output = support::run(&mut support::built().rustc(&root, "2021", &dir));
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
    assert!(failures.is_empty(), "docs/ERRORS.md:\n{}", failures.join("\n"));
}

//! The calls into the compiler's token interface, counted per expansion and
//! printed to standard error. Compiled only when the crate is built with
//! `--cfg norvane_bridge_calls` (bench/expansion-cost does); `called!` in
//! the bridge marks each call and is nothing otherwise.

use std::cell::Cell;

/// What is counted, in the order of the report.
#[derive(Clone, Copy)]
pub(super) enum Call {
    /// A token tree in the input, as read.
    TokenIn,
    /// A token tree in the answer, as built.
    TokenOut,
    /// `TokenStream::into_iter`: a stream's trees taken out.
    Iter,
    /// `Group::stream`: a group's contents, as a new stream.
    Stream,
    /// A span, spacing, delimiter or character read off a tree.
    Read,
    /// An identifier's or literal's text read, through `Display`.
    Text,
    /// `Ident::new` or `Ident::new_raw`.
    Ident,
    /// `Punct::new`.
    Punct,
    /// A literal made by parsing its text (`str::parse`).
    LiteralParse,
    /// A literal made otherwise: a constructor, or a clone of an input one.
    LiteralMake,
    /// `Group::new`.
    Group,
    /// `set_span` on a tree.
    SetSpan,
    /// `Span::mixed_site` and `Span::resolved_at`: a span of the answer
    /// that resolves at the mixed site.
    Resolve,
    /// Trees collected into a `TokenStream`.
    Collect,
}

const NAMES: [&str; 14] = [
    "tokens_in",
    "tokens_out",
    "iter",
    "stream",
    "read",
    "text",
    "ident",
    "punct",
    "literal_parse",
    "literal_make",
    "group",
    "set_span",
    "resolve",
    "collect",
];

thread_local! {
    static COUNTS: [Cell<u64>; NAMES.len()] = const { [const { Cell::new(0) }; NAMES.len()] };
}

pub(super) fn bump(call: Call) {
    COUNTS.with(|counts| counts[call as usize].set(counts[call as usize].get() + 1));
}

/// Prints one line, `norvane-macros bridge calls: MACRO name=count ...`,
/// and starts the counts afresh.
pub(super) fn report(name: std::fmt::Arguments<'_>) {
    let mut line = format!("norvane-macros bridge calls: {name}");
    COUNTS.with(|counts| {
        for (name, count) in NAMES.iter().zip(counts) {
            line += &format!(" {name}={}", count.take());
        }
    });
    eprintln!("{line}");
}

//! The engine's answer, made into the compiler's tokens in one pass: the
//! made spans first, then the names the compiler judges, then each group
//! after the groups it holds, so that every stream is collected once, from
//! the trees as they are read.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt;
use std::str::FromStr;

use super::encode::Wire;
use super::ffi::{
    NEW_SPAN, SITE_CALL, SITE_MIXED, TAG_GROUP, TAG_HOLE, TAG_IDENT, TAG_IDENT_AGAIN, TAG_LEAF, TAG_LEAF_AT,
    TAG_LITERAL, TAG_PUNCT, TAG_SUBGROUP, TAG_TOP, WIRE_VERSION,
};
use super::malformed;
use super::table::Table;

/// A decoded answer. `refused`: the compiler refused a name of it, and
/// `tokens` are the answer the engine gave for that instead.
pub(super) struct Decoded {
    pub(super) tokens: TokenStream,
    pub(super) refused: bool,
}

// The reader runs once or more per tree, in the debug builds that cargo
// makes of proc-macros by default, where every call is a real call, the
// standard library's generic helpers included. On the path of every tree it
// works by macros (`take!`, `n!`), which index the bytes in place and
// call nothing, and it compares with patterns rather than through `Vec`,
// iterators and `Option` combinators. Each of those macros costs every
// clean build its checks again (each operator is a trait method to the
// type checker), so the records read once an answer or a group call
// `Reader::take` and `Reader::n` instead; and every fault of the answer is
// reported by one function.
struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

/// Takes the next `$n` bytes of the reader `$r`, the record `$what`; where
/// they start.
macro_rules! take {
    ($r:expr, $n:expr, $what:expr) => {{
        let at = $r.pos;
        if $r.bytes.len() - at < $n {
            malformed("truncated ", &$what, at);
        }
        $r.pos = at + $n;
        at
    }};
}

/// The next number of the reader `$r`, taken: most are one byte, read in
/// place; `Reader::n` reads the others.
macro_rules! n {
    ($r:expr, $what:expr) => {{
        let at = $r.pos;
        if at < $r.bytes.len() && $r.bytes[at] < 0x80 {
            $r.pos = at + 1;
            $r.bytes[at] as u32
        } else {
            $r.n($what)
        }
    }};
}

impl<'a> Reader<'a> {
    /// `take!` where a call costs nothing that counts: once an answer or a
    /// group, not once a tree.
    fn take(&mut self, n: usize, what: &str) -> usize {
        take!(self, n, what)
    }

    /// The next number, taken: 7 bits a byte, the lowest first, the high
    /// bit set in every byte but the last, in as few bytes as it takes.
    fn n(&mut self, what: &str) -> u32 {
        let at = self.pos;
        let mut value: u32 = 0;
        let mut shift = 0;
        loop {
            let b = self.bytes[self.take(1, what)];
            if shift == 28 && b > 0x0f {
                malformed("a number past 32 bits", &"", at);
            }
            value |= ((b & 0x7f) as u32) << shift;
            if b & 0x80 == 0 {
                if b == 0 && shift != 0 {
                    malformed("a number in more bytes than it takes", &"", at);
                }
                return value;
            }
            shift += 7;
        }
    }

    /// `len:n byte[len]`, as text.
    fn str(&mut self, what: &str) -> &'a str {
        let len = n!(self, what) as usize;
        let at = take!(self, len, what);
        match std::str::from_utf8(&self.bytes[at..at + len]) {
            Ok(text) => text,
            Err(_) => malformed("a text that is not UTF-8", &"", at),
        }
    }
}

/// The answer `bytes`, its spans and leaves in `table`, to which it adds the
/// spans it makes.
pub(super) fn decode(bytes: &[u8], table: &mut Table) -> Decoded {
    let mut r = Reader { bytes, pos: 0 };
    let version = r.bytes[r.take(1, "version")];
    if version != WIRE_VERSION {
        malformed("wire version ", &version, 0);
    }
    let input_spans = table.spans.len();
    made_spans(&mut r, table);
    let asks = r.n("asks");
    let mut i = 0;
    while i < asks {
        let at = r.take(1, "ask");
        let raw = match r.bytes[at] {
            0 => false,
            1 => true,
            other => malformed("raw flag ", &other, at),
        };
        let name = r.str("asked name");
        let len = r.n("refusal") as usize;
        let refusal = r.take(len, "refusal");
        // Names beyond ASCII follow Unicode's tables, which only the
        // compiler carries: `Ident::new` asks it, and panics on a refusal.
        // The panic is caught here, and proc_macro keeps it off standard
        // error during an expansion.
        called!(Ident);
        if std::panic::catch_unwind(|| new_ident(name, raw, Span::call_site())).is_err() {
            table.spans.truncate(input_spans);
            let mut r = Reader { bytes: &r.bytes[refusal..refusal + len], pos: 0 };
            made_spans(&mut r, table);
            return Decoded { tokens: trees(r, table, Some(name)), refused: true };
        }
        i += 1;
    }
    Decoded { tokens: trees(r, table, None), refused: false }
}

/// Adds the answer's made spans to the table: each a span of it resolving
/// at the mixed site or at the call site. The mixed site itself is asked
/// for once.
fn made_spans(r: &mut Reader, table: &mut Table) {
    let n = r.n("made spans");
    let call_site = table.spans[0];
    let mut mixed_site = call_site;
    let mut asked = false;
    let mut i = 0;
    while i < n {
        let at = r.pos;
        let id = r.n("made span") as usize;
        let site = match r.bytes[r.take(1, "made span")] {
            SITE_MIXED => {
                if !asked {
                    called!(Resolve);
                    mixed_site = Span::mixed_site();
                    asked = true;
                }
                mixed_site
            }
            SITE_CALL => call_site,
            other => malformed("site ", &other, at),
        };
        if id >= table.spans.len() {
            malformed("span id outside the table ", &id, at);
        }
        let made = if id == 0 {
            site
        } else {
            called!(Resolve);
            table.spans[id].resolved_at(site)
        };
        table.spans.push(made);
        i += 1;
    }
}

fn new_ident(name: &str, raw: bool, span: Span) -> Ident {
    if raw {
        Ident::new_raw(name, span)
    } else {
        Ident::new(name, span)
    }
}

/// What the trees of an answer are made with, as they are read.
struct Maker<'a, 't> {
    r: Reader<'a>,
    spans: &'t [Span],
    span_count: usize,
    leaves: &'t [TokenTree],
    leaf_count: usize,
    /// The identifiers made, by number: the first of each name.
    names: Vec<TokenTree>,
    /// The groups made that no tree holds yet: the next one a tree holds is
    /// the last.
    groups: Vec<TokenTree>,
    /// The span of the last record that gave one.
    current: Span,
    /// In a refusal, the name its hole holds.
    refused: Option<&'a str>,
    /// The trees still to come in the stream being collected.
    left: u32,
}

/// The groups and the top of an answer.
fn trees<'a>(r: Reader<'a>, table: &Table, refused: Option<&'a str>) -> TokenStream {
    let spans: &[Span] = &table.spans;
    let leaves: &[TokenTree] = &table.leaves;
    let mut m = Maker {
        r,
        spans,
        span_count: spans.len(),
        leaves,
        leaf_count: leaves.len(),
        names: Vec::with_capacity(64),
        groups: Vec::with_capacity(16),
        current: spans[0],
        refused,
        left: 0,
    };
    loop {
        let at = m.r.take(1, "top");
        let tag = m.r.bytes[at];
        if tag == TAG_TOP {
            m.left = m.r.n("top");
            called!(Collect);
            let stream = TokenStream::from_iter(Trees(&mut m));
            if m.r.pos != m.r.bytes.len() {
                malformed("bytes after the top", &"", m.r.pos);
            }
            if !m.groups.is_empty() {
                malformed("groups in no tree: ", &m.groups.len(), m.r.pos);
            }
            return stream;
        }
        if tag & !NEW_SPAN != TAG_GROUP {
            malformed("unknown tag ", &tag, at);
        }
        if tag & NEW_SPAN != 0 {
            m.new_span();
        }
        let delimiter = match m.r.bytes[m.r.take(1, "group")] {
            0 => Delimiter::Parenthesis,
            1 => Delimiter::Brace,
            2 => Delimiter::Bracket,
            3 => Delimiter::None,
            other => malformed("delimiter ", &other, at),
        };
        let span = m.current;
        m.left = m.r.n("group");
        called!(Collect);
        let mut group = Group::new(delimiter, TokenStream::from_iter(Trees(&mut m)));
        group.set_span(span);
        called!(Group);
        called!(SetSpan);
        m.groups.push(TokenTree::Group(group));
    }
}

/// The trees of one stream, made as they are read: `Maker::left` of them.
struct Trees<'m, 'a, 't>(&'m mut Maker<'a, 't>);

impl Iterator for Trees<'_, '_, '_> {
    type Item = TokenTree;

    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.0.left as usize, Some(self.0.left as usize))
    }

    fn next(&mut self) -> Option<TokenTree> {
        if self.0.left == 0 {
            return None;
        }
        self.0.left -= 1;
        Some(self.0.tree())
    }

    // The loop that `TokenStream::from_iter` runs, without an `Option` a
    // tree: the default is generic code of the standard library's.
    fn fold<B, F: FnMut(B, TokenTree) -> B>(self, init: B, mut f: F) -> B {
        let mut acc = init;
        while self.0.left != 0 {
            self.0.left -= 1;
            let tree = self.0.tree();
            acc = f(acc, tree);
        }
        acc
    }
}

impl Maker<'_, '_> {
    /// The span that follows a tag with `NEW_SPAN`, which the record and
    /// those after it are at.
    fn new_span(&mut self) {
        let at = self.r.pos;
        let id = n!(self.r, "span") as usize;
        if id >= self.span_count {
            malformed("span id outside the table ", &id, at);
        }
        self.current = self.spans[id];
    }

    /// The next tree, made.
    fn tree(&mut self) -> TokenTree {
        called!(TokenOut);
        let at = take!(self.r, 1, "tree");
        let b = self.r.bytes;
        let mut tag = b[at];
        if tag & NEW_SPAN != 0 && tag != TAG_LEAF | NEW_SPAN && tag != TAG_SUBGROUP | NEW_SPAN {
            tag &= !NEW_SPAN;
            self.new_span();
        }
        match tag {
            TAG_LEAF | TAG_LEAF_AT => {
                let n = n!(self.r, "leaf") as usize;
                if n >= self.leaf_count {
                    malformed("leaf outside the input ", &n, at);
                }
                let leaf = &self.leaves[n];
                if let TokenTree::Literal(_) = leaf {
                    called!(LiteralMake);
                }
                let mut tree = leaf.clone();
                if tag == TAG_LEAF_AT {
                    tree.set_span(self.current);
                    called!(SetSpan);
                }
                tree
            }
            TAG_IDENT_AGAIN => {
                let n = n!(self.r, "identifier") as usize;
                if n >= self.names.len() {
                    malformed("name outside those made ", &n, at);
                }
                let mut ident = self.names[n].clone();
                ident.set_span(self.current);
                called!(SetSpan);
                ident
            }
            TAG_IDENT => {
                let raw = match b[take!(self.r, 1, "identifier")] {
                    0 => false,
                    1 => true,
                    other => malformed("raw flag ", &other, at),
                };
                let name = self.r.str("identifier");
                called!(Ident);
                let ident = TokenTree::Ident(new_ident(name, raw, self.current));
                self.names.push(ident.clone());
                ident
            }
            TAG_PUNCT => {
                // Character, spacing.
                let f = take!(self.r, 2, "punctuation");
                let spacing = match b[f + 1] {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    other => malformed("spacing ", &other, at),
                };
                let mut punct = Punct::new(b[f] as char, spacing);
                punct.set_span(self.current);
                called!(Punct);
                called!(SetSpan);
                TokenTree::Punct(punct)
            }
            TAG_LITERAL => {
                let text = self.r.str("literal");
                let mut literal = match made_literal(text) {
                    Some(literal) => literal,
                    None => {
                        called!(LiteralParse);
                        match Literal::from_str(text) {
                            Ok(literal) => literal,
                            Err(_) => malformed("a literal that does not parse", &"", at),
                        }
                    }
                };
                literal.set_span(self.current);
                called!(SetSpan);
                TokenTree::Literal(literal)
            }
            TAG_SUBGROUP => match self.groups.pop() {
                Some(group) => group,
                None => malformed("a group tree without a group", &"", at),
            },
            TAG_HOLE => {
                let Some(name) = self.refused else { malformed("a hole outside a refusal", &"", at) };
                let before = self.r.str("hole");
                let after = self.r.str("hole");
                // The name as Rust's debug form writes it, so that a
                // character that shows nothing (U+200D) shows as its escape.
                let escaped = name.escape_debug();
                let escaped: &dyn fmt::Display = &escaped;
                let mut value = Wire::text();
                if fmt::write(&mut value, format_args!("{before}{escaped}{after}")).is_err() {
                    malformed("a refusal that does not print", &"", at);
                }
                let Ok(value) = std::str::from_utf8(value.written()) else {
                    malformed("a refusal that does not print", &"", at)
                };
                called!(LiteralMake);
                let mut literal = Literal::string(value);
                literal.set_span(self.current);
                called!(SetSpan);
                TokenTree::Literal(literal)
            }
            tag => malformed("unknown tag ", &tag, at),
        }
    }
}

/// A literal the constructors make with exactly the text `text`: a string of
/// printable ASCII characters that none of them escapes (no `"`, `\` or `'`),
/// or an unsuffixed decimal integer without leading zeros; `None` otherwise.
fn made_literal(text: &str) -> Option<Literal> {
    let b = text.as_bytes();
    let n = b.len();
    match b {
        [b'"', .., b'"'] => {
            let mut i = 1;
            while i < n - 1 {
                match b[i] {
                    b'"' | b'\\' | b'\'' => return None,
                    b' '..=b'~' => {}
                    _ => return None,
                }
                i += 1;
            }
            // Sliced as bytes, which are ASCII.
            let Ok(value) = std::str::from_utf8(&b[1..n - 1]) else { return None };
            called!(LiteralMake);
            Some(Literal::string(value))
        }
        [] | [b'0', _, ..] => None,
        _ if n > 19 => None,
        _ => {
            let mut value: u64 = 0;
            let mut i = 0;
            while i < n {
                match b[i] {
                    d @ b'0'..=b'9' => value = value * 10 + (d - b'0') as u64,
                    _ => return None,
                }
                i += 1;
            }
            called!(LiteralMake);
            Some(Literal::u64_unsuffixed(value))
        }
    }
}

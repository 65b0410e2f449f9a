//! The engine's answer, made into the compiler's tokens in one pass: the
//! made spans first, then the names the compiler judges, then each group
//! after the groups it holds, so that every stream is collected once, from
//! the trees as they are read.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt;
use std::str::FromStr;

use super::ffi::{
    NEW_SPAN, SITE_CALL, SITE_MIXED, TAG_GROUP, TAG_HOLE, TAG_IDENT, TAG_IDENT_AGAIN, TAG_LEAF, TAG_LEAF_AT,
    TAG_LITERAL, TAG_PUNCT, TAG_SUBGROUP, TAG_TOP, WIRE_VERSION,
};
use super::table::Table;
use super::{malformed, malformed_value};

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
// iterators and `Option` combinators.
struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

/// Takes the next `$n` bytes of the reader `$r`; where they start.
macro_rules! take {
    ($r:expr, $n:expr, $what:expr) => {{
        let at = $r.pos;
        if $r.bytes.len() - at < $n {
            truncated($what, at);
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

/// An answer that ends inside a record.
#[cold]
#[inline(never)]
fn truncated(what: &str, at: usize) -> ! {
    super::internal_error(format_args!("malformed engine answer: truncated {what} at byte {at}"))
}

impl<'a> Reader<'a> {
    /// The next `n` bytes, taken.
    fn fixed(&mut self, n: usize, what: &str) -> &'a [u8] {
        let at = take!(self, n, what);
        &self.bytes[at..at + n]
    }

    /// The next byte, taken.
    fn u8(&mut self, what: &str) -> u8 {
        let at = take!(self, 1, what);
        self.bytes[at]
    }

    /// The next number, taken: 7 bits a byte, the lowest first, the high
    /// bit set in every byte but the last, in as few bytes as it takes.
    fn n(&mut self, what: &str) -> u32 {
        let at = self.pos;
        let mut value: u32 = 0;
        let mut shift = 0;
        loop {
            let b = self.u8(what);
            if shift == 28 && b > 0x0f {
                malformed("a number past 32 bits", at);
            }
            value |= ((b & 0x7f) as u32) << shift;
            if b & 0x80 == 0 {
                if b == 0 && shift != 0 {
                    malformed("a number in more bytes than it takes", at);
                }
                return value;
            }
            shift += 7;
        }
    }

    /// The `len` bytes of a text whose length the record gave.
    fn text(&mut self, len: u32, what: &str) -> &'a str {
        let at = self.pos;
        match std::str::from_utf8(self.fixed(len as usize, what)) {
            Ok(text) => text,
            Err(_) => malformed("a text that is not UTF-8", at),
        }
    }

    /// `len:n byte[len]`, as text.
    fn str(&mut self, what: &str) -> &'a str {
        let len = n!(self, what);
        self.text(len, what)
    }
}

/// The answer `bytes`, its spans and leaves in `table`, to which it adds the
/// spans it makes.
pub(super) fn decode(bytes: &[u8], table: &mut Table) -> Decoded {
    let mut r = Reader { bytes, pos: 0 };
    let version = r.u8("version");
    if version != WIRE_VERSION {
        malformed_value("wire version", version as u64, 0);
    }
    let input_spans = table.spans.len();
    made_spans(&mut r, table);
    let asks = r.n("asks");
    let mut i = 0;
    while i < asks {
        let at = r.pos;
        let raw = flag(r.u8("ask"), "raw flag", at);
        let name = r.str("asked name");
        let len = r.n("refusal");
        let refusal = r.fixed(len as usize, "refusal");
        if !compiler_takes(name, raw) {
            table.spans.truncate(input_spans);
            let mut r = Reader { bytes: refusal, pos: 0 };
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
    let mut mixed_site = None;
    let mut i = 0;
    while i < n {
        let at = r.pos;
        let id = r.n("made span") as usize;
        let site = match (r.u8("made span"), mixed_site) {
            (SITE_MIXED, Some(site)) => site,
            (SITE_MIXED, None) => {
                called!(Resolve);
                let site = Span::mixed_site();
                mixed_site = Some(site);
                site
            }
            (SITE_CALL, _) => call_site,
            (other, _) => malformed_value("site", other as u64, at),
        };
        if id >= table.spans.len() {
            malformed_value("span id outside the table", id as u64, at);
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

/// Whether the compiler takes `name` for an identifier. Names beyond ASCII
/// follow Unicode's tables, which only the compiler carries: `Ident::new`
/// asks it, and panics on a refusal. The panic is caught here, and
/// proc_macro keeps it off standard error during an expansion.
fn compiler_takes(name: &str, raw: bool) -> bool {
    called!(Ident);
    std::panic::catch_unwind(|| new_ident(name, raw, Span::call_site())).is_ok()
}

fn new_ident(name: &str, raw: bool, span: Span) -> Ident {
    if raw {
        Ident::new_raw(name, span)
    } else {
        Ident::new(name, span)
    }
}

fn flag(byte: u8, what: &str, at: usize) -> bool {
    match byte {
        0 => false,
        1 => true,
        other => malformed_value(what, other as u64, at),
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
    /// The span of the last record that gave one.
    current: Span,
    /// In a refusal, the name its hole holds.
    refused: Option<&'a str>,
}

impl Maker<'_, '_> {
    /// The span that follows a tag with `NEW_SPAN`, which the record and
    /// those after it are at.
    fn new_span(&mut self) {
        let at = self.r.pos;
        let id = n!(self.r, "span") as usize;
        if id >= self.span_count {
            malformed_value("span id outside the table", id as u64, at);
        }
        self.current = self.spans[id];
    }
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
        current: spans[0],
        refused,
    };
    // The groups made and not yet in the group that holds them.
    let mut groups: Vec<TokenTree> = Vec::with_capacity(16);
    loop {
        let at = m.r.pos;
        let tag = m.r.u8("top");
        if tag == TAG_TOP {
            let count = n!(m.r, "top");
            let stream = collect(&mut m, &mut groups, count);
            if m.r.pos != m.r.bytes.len() {
                malformed("bytes after the top", m.r.pos);
            }
            if !groups.is_empty() {
                malformed_value("groups in no tree:", groups.len() as u64, m.r.pos);
            }
            return stream;
        }
        if tag & !NEW_SPAN != TAG_GROUP {
            malformed_value("unknown tag", tag as u64, at);
        }
        if tag & NEW_SPAN != 0 {
            m.new_span();
        }
        let delimiter = match m.r.u8("group") {
            0 => Delimiter::Parenthesis,
            1 => Delimiter::Brace,
            2 => Delimiter::Bracket,
            3 => Delimiter::None,
            other => malformed_value("delimiter", other as u64, at),
        };
        let span = m.current;
        let count = n!(m.r, "group");
        let stream = collect(&mut m, &mut groups, count);
        let mut group = Group::new(delimiter, stream);
        group.set_span(span);
        called!(Group);
        called!(SetSpan);
        groups.push(TokenTree::Group(group));
    }
}

/// The `count` trees that follow, as one stream.
fn collect(m: &mut Maker, groups: &mut Vec<TokenTree>, count: u32) -> TokenStream {
    called!(Collect);
    TokenStream::from_iter(Trees { m, groups, left: count })
}

/// The trees of one stream, made as they are read.
struct Trees<'m, 'a, 't> {
    m: &'m mut Maker<'a, 't>,
    /// The groups made that no tree holds yet: the next one it holds is the
    /// last.
    groups: &'m mut Vec<TokenTree>,
    /// The trees still to come.
    left: u32,
}

impl Iterator for Trees<'_, '_, '_> {
    type Item = TokenTree;

    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.left as usize, Some(self.left as usize))
    }

    fn next(&mut self) -> Option<TokenTree> {
        if self.left == 0 {
            return None;
        }
        self.left -= 1;
        Some(self.tree())
    }

    // The loop that `TokenStream::from_iter` runs, without an `Option` a
    // tree: the default is generic code of the standard library's.
    fn fold<B, F: FnMut(B, TokenTree) -> B>(mut self, init: B, mut f: F) -> B {
        let mut acc = init;
        while self.left != 0 {
            self.left -= 1;
            let tree = self.tree();
            acc = f(acc, tree);
        }
        acc
    }
}

impl Trees<'_, '_, '_> {
    /// The next tree, made.
    fn tree(&mut self) -> TokenTree {
        called!(TokenOut);
        let m = &mut *self.m;
        let at = take!(m.r, 1, "tree");
        let b = m.r.bytes;
        let mut tag = b[at];
        if tag & NEW_SPAN != 0 && tag != TAG_LEAF | NEW_SPAN && tag != TAG_SUBGROUP | NEW_SPAN {
            tag &= !NEW_SPAN;
            m.new_span();
        }
        match tag {
            TAG_LEAF | TAG_LEAF_AT => {
                let n = n!(m.r, "leaf") as usize;
                if n >= m.leaf_count {
                    malformed_value("leaf outside the input", n as u64, at);
                }
                if let TokenTree::Literal(_) = m.leaves[n] {
                    called!(LiteralMake);
                }
                let mut tree = m.leaves[n].clone();
                if tag == TAG_LEAF_AT {
                    tree.set_span(m.current);
                    called!(SetSpan);
                }
                tree
            }
            TAG_IDENT_AGAIN => {
                let n = n!(m.r, "identifier") as usize;
                if n >= m.names.len() {
                    malformed_value("name outside those made", n as u64, at);
                }
                let mut ident = m.names[n].clone();
                ident.set_span(m.current);
                called!(SetSpan);
                ident
            }
            TAG_IDENT => {
                let f = take!(m.r, 1, "identifier");
                let raw = flag(b[f], "raw flag", at);
                let name = m.r.str("identifier");
                called!(Ident);
                let ident = TokenTree::Ident(new_ident(name, raw, m.current));
                m.names.push(ident.clone());
                ident
            }
            TAG_PUNCT => {
                // Character, spacing.
                let f = take!(m.r, 2, "punctuation");
                let spacing = match b[f + 1] {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    other => malformed_value("spacing", other as u64, at),
                };
                let mut punct = Punct::new(b[f] as char, spacing);
                punct.set_span(m.current);
                called!(Punct);
                called!(SetSpan);
                TokenTree::Punct(punct)
            }
            TAG_LITERAL => {
                let text = m.r.str("literal");
                let mut literal = match made_literal(text) {
                    Some(literal) => literal,
                    None => {
                        called!(LiteralParse);
                        match Literal::from_str(text) {
                            Ok(literal) => literal,
                            Err(_) => malformed("a literal that does not parse", at),
                        }
                    }
                };
                literal.set_span(m.current);
                called!(SetSpan);
                TokenTree::Literal(literal)
            }
            TAG_SUBGROUP => match self.groups.pop() {
                Some(group) => group,
                None => malformed("a group tree without a group", at),
            },
            TAG_HOLE => {
                let Some(name) = m.refused else { malformed("a hole outside a refusal", at) };
                let before = m.r.str("hole");
                let after = m.r.str("hole");
                // The name as Rust's debug form writes it, so that a
                // character that shows nothing (U+200D) shows as its escape.
                let mut value = String::new();
                if fmt::write(&mut value, format_args!("{before}{}{after}", name.escape_debug())).is_err() {
                    malformed("a refusal that does not print", at);
                }
                called!(LiteralMake);
                let mut literal = Literal::string(&value);
                literal.set_span(m.current);
                called!(SetSpan);
                TokenTree::Literal(literal)
            }
            tag => malformed_value("unknown tag", tag as u64, at),
        }
    }
}

/// A literal the constructors make with exactly the text `text`: a string of
/// printable ASCII characters that none of them escapes (no `"`, `\` or `'`),
/// or an unsuffixed decimal integer without leading zeros; `None` otherwise.
fn made_literal(text: &str) -> Option<Literal> {
    let b = text.as_bytes();
    let n = b.len();
    if n >= 2 && b[0] == b'"' && b[n - 1] == b'"' {
        let mut i = 1;
        while i < n - 1 {
            if !matches!(b[i], b' '..=b'~') || matches!(b[i], b'"' | b'\\' | b'\'') {
                return None;
            }
            i += 1;
        }
        // Sliced as bytes, which are ASCII.
        let Ok(value) = std::str::from_utf8(&b[1..n - 1]) else { return None };
        called!(LiteralMake);
        return Some(Literal::string(value));
    }
    if n == 0 || n > 19 || (b[0] == b'0' && n > 1) {
        return None;
    }
    let mut value: u64 = 0;
    let mut i = 0;
    while i < n {
        if !matches!(b[i], b'0'..=b'9') {
            return None;
        }
        value = value * 10 + (b[i] - b'0') as u64;
        i += 1;
    }
    called!(LiteralMake);
    Some(Literal::u64_unsuffixed(value))
}

//! The input, written for the engine: each tree with the next span ids of
//! the table, each identifier and literal kept as a leaf.

use proc_macro::{Delimiter, Spacing, TokenStream, TokenTree};
use std::fmt;
use std::mem;

use super::ffi::{SPAN_ID_LIMIT, TAG_GROUP, TAG_GROUP_END, TAG_IDENT, TAG_LITERAL, TAG_PUNCT, WIRE_VERSION};
use super::internal_error;
use super::table::Table;

/// The input being written: the bytes before `len` are written, the rest is
/// room. Records are written into a slice of the room, so that each byte is
/// a plain store.
pub(super) struct Wire {
    bytes: Vec<u8>,
    len: usize,
}

impl Wire {
    pub(super) fn new() -> Wire {
        let mut wire = Wire::text();
        wire.take(1)[0] = WIRE_VERSION;
        wire
    }

    /// An empty buffer, for text written through `fmt::Write`.
    pub(super) fn text() -> Wire {
        Wire { bytes: vec![0; 1024], len: 0 }
    }

    /// The bytes written.
    pub(super) fn written(&self) -> &[u8] {
        let bytes: &[u8] = &self.bytes;
        &bytes[0..self.len]
    }

    /// `trees` in a group of the host's making, its spans the call site.
    #[cfg(feature = "debug-checks")]
    pub(super) fn call_site_group(&mut self, trees: TokenStream, table: &mut Table) {
        let r = self.take(14);
        r[0] = TAG_GROUP;
        let mut i = 1;
        while i < 14 {
            r[i] = 0;
            i += 1;
        }
        self.stream(trees, table);
        self.take(1)[0] = TAG_GROUP_END;
    }

    /// The next `n` bytes, taken: each byte of a record is a plain store.
    fn take(&mut self, n: usize) -> &mut [u8] {
        let at = self.len;
        if self.bytes.len() - at < n {
            self.grow(n);
        }
        self.len = at + n;
        let bytes: &mut [u8] = &mut self.bytes;
        &mut bytes[at..at + n]
    }

    /// Room for `n` more bytes: a buffer twice as large at least, the bytes
    /// written copied over.
    #[cold]
    #[inline(never)]
    fn grow(&mut self, n: usize) {
        let mut size = 2 * self.bytes.len();
        if size - self.len < n {
            size = self.len + n;
        }
        let mut grown = vec![0; size];
        let mut i = 0;
        while i < self.len {
            grown[i] = self.bytes[i];
            i += 1;
        }
        self.bytes = grown;
    }

    /// Writes `value`'s display form as `len:u32 byte[len]`; returns where
    /// its bytes start.
    fn display(&mut self, value: &dyn fmt::Display) -> usize {
        let len_at = self.len;
        self.take(4);
        if fmt::write(self, format_args!("{value}")).is_err() {
            internal_error(format_args!("a token failed to print"));
        }
        self.patch_len(len_at);
        len_at + 4
    }

    /// Writes the length of the text that follows the four bytes at `at`.
    fn patch_len(&mut self, at: usize) {
        let len = self.len - at - 4;
        if len > u32::MAX as usize {
            internal_error(format_args!("a token longer than 4 GiB"));
        }
        let bytes: &mut [u8] = &mut self.bytes;
        put_u32(bytes, at, len as u32);
    }
}

impl fmt::Write for Wire {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        let text = s.as_bytes();
        let n = text.len();
        let room = self.take(n);
        let mut i = 0;
        while i < n {
            room[i] = text[i];
            i += 1;
        }
        Ok(())
    }
}

/// Writes the little-endian `v` at `at` of `b`.
fn put_u32(b: &mut [u8], at: usize, v: u32) {
    b[at] = v as u8;
    b[at + 1] = (v >> 8) as u8;
    b[at + 2] = (v >> 16) as u8;
    b[at + 3] = (v >> 24) as u8;
}

/// The next span id, and the span kept under it.
fn span_id(table: &mut Table, span: proc_macro::Span) -> u32 {
    let id = table.spans.len();
    // A plain comparison: this runs for every span.
    if id >= SPAN_ID_LIMIT {
        internal_error(format_args!("more than 2^31 spans"));
    }
    table.spans.push(span);
    id as u32
}

impl Wire {
    /// The trees of `input` as the engine reads them, their spans and leaves
    /// kept in `table`.
    pub(super) fn stream(&mut self, input: TokenStream, table: &mut Table) {
        stream(self, input, table)
    }
}

fn stream(wire: &mut Wire, input: TokenStream, table: &mut Table) {
    // The trees of the innermost open group, and those of the groups around
    // it, to go on with after it: no recursion, however deep the nesting.
    called!(Iter);
    let mut trees = input.into_iter();
    let mut outer = Vec::new();
    loop {
        let Some(tree) = trees.next() else {
            match outer.pop() {
                Some(around) => {
                    trees = around;
                    wire.take(1)[0] = TAG_GROUP_END;
                    continue;
                }
                None => break,
            }
        };
        called!(TokenIn);
        match tree {
            TokenTree::Ident(ident) => {
                called!(Read);
                called!(Text);
                let id = span_id(table, ident.span());
                let r = wire.take(6);
                r[0] = TAG_IDENT;
                r[1] = 0;
                put_u32(r, 2, id);
                let start = wire.display(&ident);
                let end = wire.len;
                let b: &mut [u8] = &mut wire.bytes;
                if end - start >= 2 && b[start] == b'r' && b[start + 1] == b'#' {
                    // The raw flag, and the name without its `r#`.
                    b[start - 9] = 1;
                    let mut i = start;
                    while i + 2 < end {
                        b[i] = b[i + 2];
                        i += 1;
                    }
                    wire.len = end - 2;
                    wire.patch_len(start - 4);
                }
                table.leaves.push(TokenTree::Ident(ident));
            }
            TokenTree::Punct(punct) => {
                called!(Read, 3);
                let ch = punct.as_char();
                if ch as u32 >= 0x80 {
                    let punct: &dyn fmt::Display = &punct;
                    internal_error(format_args!("non-ASCII punctuation {punct}"));
                }
                let id = span_id(table, punct.span());
                let r = wire.take(7);
                r[0] = TAG_PUNCT;
                r[1] = ch as u8;
                r[2] = match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                };
                put_u32(r, 3, id);
            }
            TokenTree::Literal(literal) => {
                called!(Read);
                called!(Text);
                let id = span_id(table, literal.span());
                let r = wire.take(5);
                r[0] = TAG_LITERAL;
                put_u32(r, 1, id);
                wire.display(&literal);
                table.leaves.push(TokenTree::Literal(literal));
            }
            TokenTree::Group(group) => {
                called!(Read, 4);
                called!(Stream);
                called!(Iter);
                let open = span_id(table, group.span_open());
                let close = span_id(table, group.span_close());
                let whole = span_id(table, group.span());
                let r = wire.take(14);
                r[0] = TAG_GROUP;
                r[1] = match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                };
                put_u32(r, 2, open);
                put_u32(r, 6, close);
                put_u32(r, 10, whole);
                outer.push(mem::replace(&mut trees, group.stream().into_iter()));
            }
        }
    }
}

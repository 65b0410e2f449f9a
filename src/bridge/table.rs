//! What the bridge keeps of the input while the engine answers: the spans
//! by id and the leaves (identifiers and literals) by number, as the wire
//! names them.

use proc_macro::{Span, TokenTree};

pub(super) struct Table {
    /// By span id: 0 the call site, then the input's spans in the order the
    /// encoder met them, then the spans the answer makes.
    pub(super) spans: Vec<Span>,
    /// The input's identifiers and literals, in the order the encoder met
    /// them.
    pub(super) leaves: Vec<TokenTree>,
}

impl Table {
    pub(super) fn new() -> Table {
        let mut spans = Vec::with_capacity(256);
        spans.push(Span::call_site());
        Table { spans, leaves: Vec::with_capacity(64) }
    }
}

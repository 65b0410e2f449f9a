//! The host side of the engine's C ABI (`engine/include/norvane_macros.h`):
//! encodes the input tokens, calls `nvm_expand` once, and rebuilds the
//! answer as tokens of the compiler.
//!
//! Spans cannot cross the ABI, so they travel as indices into a table that
//! lives here for one expansion: index 0 is the call site, and every span of
//! the input gets the next index as the encoder meets it. A tree of the
//! answer may resolve elsewhere than its span locates it (at the mixed site or
//! at the call site, says the high half of its tag): it then gets the span's
//! location with that site's resolution. An identifier or a literal of the answer at the
//! span of one of the input's, with its text, is that token of the input,
//! never one made again from the text.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt;
use std::mem;
use std::slice;
use std::str::FromStr;

const WIRE_VERSION: u8 = 2;

const TAG_IDENT: u8 = 0x00;
const TAG_PUNCT: u8 = 0x01;
const TAG_LITERAL: u8 = 0x02;
const TAG_GROUP: u8 = 0x03;
const TAG_GROUP_END: u8 = 0x04;

const RESOLUTION_OWN: u8 = 0;
const RESOLUTION_MIXED_SITE: u8 = 1;
const RESOLUTION_CALL_SITE: u8 = 2;

const STATUS_OK: u32 = 0;
const STATUS_COMPILE_ERROR: u32 = 1;
const STATUS_INTERNAL_ERROR: u32 = 2;

#[cfg(norvane_bridge_calls)]
mod calls;

/// Counts one call (`calls::Call`) into the compiler's token interface, or
/// `$n` of them, when the counters are compiled; nothing otherwise.
macro_rules! called {
    ($call:ident) => {
        #[cfg(norvane_bridge_calls)]
        calls::bump(calls::Call::$call)
    };
    ($call:ident, $n:expr) => {
        #[cfg(norvane_bridge_calls)]
        for _ in 0..$n {
            calls::bump(calls::Call::$call)
        }
    };
}

/// The derives the engine expands, numbered as `nvm_derive`: a copy of the
/// engine's table (`engine/src/derives.def`), which a unit test below checks.
#[derive(Clone, Copy)]
#[cfg_attr(any(test, norvane_bridge_calls), derive(Debug))]
pub(crate) enum Derive {
    FromRequest = 0,
    FromRequestParts = 1,
    TypedPath = 2,
    FromRef = 3,
}

/// The attributes the engine expands, numbered as `nvm_derive` after the
/// derives, with the feature `debug-checks` only: a copy of the engine's
/// table (`engine/src/attributes.def`), which a unit test below checks.
#[cfg(any(test, feature = "debug-checks"))]
#[derive(Clone, Copy)]
#[cfg_attr(any(test, norvane_bridge_calls), derive(Debug))]
pub(crate) enum Attribute {
    DebugHandler = 4,
    DebugMiddleware = 5,
}

#[repr(C)]
struct NvmBuffer {
    data: *mut u8,
    len: usize,
}

extern "C" {
    // Returns one of the `nvm_status` values.
    fn nvm_expand(derive: u32, input: *const u8, input_len: usize, out: *mut NvmBuffer) -> u32;
    fn nvm_buffer_free(buffer: *mut NvmBuffer);
}

/// Owns the engine's answer and frees it on every path out, panics included.
struct Answer(NvmBuffer);

impl Answer {
    fn bytes(&self) -> &[u8] {
        if self.0.data.is_null() || self.0.len == 0 {
            return &[];
        }
        // SAFETY: `nvm_expand` filled the buffer with `len` initialised bytes
        // that stay valid until `nvm_buffer_free`, which only `drop` calls.
        unsafe { slice::from_raw_parts(self.0.data, self.0.len) }
    }
}

impl Drop for Answer {
    fn drop(&mut self) {
        // SAFETY: the buffer is either the empty one made below or the one
        // `nvm_expand` filled, and it is freed once.
        unsafe { nvm_buffer_free(&mut self.0) }
    }
}

/// One expansion's wire and the table of the spans it names.
struct Call {
    wire: Vec<u8>,
    spans: Vec<Span>,
    leaves: InputLeaves,
}

impl Call {
    fn new() -> Call {
        let mut spans = Vec::with_capacity(256);
        spans.push(Span::call_site());
        let mut wire = Vec::with_capacity(4096);
        wire.push(WIRE_VERSION);
        Call { wire, spans, leaves: InputLeaves::default() }
    }

    fn encode(&mut self, input: TokenStream) {
        encode(input, &mut self.wire, &mut self.spans, &mut self.leaves);
    }

    /// Calls the engine for macro `number` and rebuilds its answer.
    fn answer(self, number: u32) -> TokenStream {
        let Call { wire, spans, leaves } = self;
        let mut answer = Answer(NvmBuffer { data: std::ptr::null_mut(), len: 0 });
        // SAFETY: `wire` is a live allocation of `wire.len()` bytes for the
        // whole call, and `answer.0` is a valid, writable `nvm_buffer`; the
        // engine reads the one, fills the other, and keeps neither.
        let status = unsafe { nvm_expand(number, wire.as_ptr(), wire.len(), &mut answer.0) };
        let leaves = Leaves { wire: &wire, input: leaves };

        match status {
            STATUS_OK => {
                let decoded = decode(answer.bytes(), &spans, &leaves);
                // Looked up at every expansion, so it can be set for one build.
                if !decoded.refused && std::env::var_os("NORVANE_MACROS_DEBUG").is_some() {
                    eprintln!("{}", decoded.tokens);
                }
                decoded.tokens
            }
            STATUS_COMPILE_ERROR => decode(answer.bytes(), &spans, &leaves).tokens,
            STATUS_INTERNAL_ERROR => internal_error(format_args!("{}", String::from_utf8_lossy(answer.bytes()))),
            other => internal_error(format_args!("the engine answered with unknown status {other}")),
        }
    }
}

pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let mut call = Call::new();
    call.encode(input);
    let tokens = call.answer(derive as u32);
    #[cfg(norvane_bridge_calls)]
    calls::report(format_args!("{derive:?}"));
    tokens
}

/// The item, followed by what the attribute writes beside it: its checks,
/// or the error that refuses the item.
#[cfg(feature = "debug-checks")]
pub(crate) fn expand_attribute(attribute: Attribute, args: TokenStream, item: TokenStream) -> TokenStream {
    let mut call = Call::new();
    // The arguments, in a group of the host's making at the call site.
    call.wire.push(TAG_GROUP);
    call.wire.push(0);
    for _ in 0..3 {
        push_u32(&mut call.wire, 0);
    }
    call.encode(args);
    call.wire.push(TAG_GROUP_END);
    call.encode(item.clone());
    let written = call.answer(attribute as u32);
    #[cfg(norvane_bridge_calls)]
    calls::report(format_args!("{attribute:?}"));
    let mut out = item;
    out.extend(written);
    out
}

// The crate compiles unoptimised in every clean build of a service, with a
// codegen unit of its own for each module of the standard library whose
// generic or inline code it uses: a few milliseconds each. So the messages
// below are formatted where they panic, never into a `String`; errors of the
// answer panic where they are found; and loops, matches and casts stand
// where iterator adapters, combinators with closures and conversions would
// each bring in another module. (They are faster in those builds too.)

#[cold]
#[inline(never)]
fn internal_error(message: fmt::Arguments<'_>) -> ! {
    panic!("norvane-macros internal error: {message}")
}

/// A fault of the engine's answer.
#[cold]
#[inline(never)]
fn malformed(message: fmt::Arguments<'_>) -> ! {
    internal_error(format_args!("malformed engine answer: {message}"))
}

/// Appends text to the wire without an intermediate `String`.
struct WireWriter<'a>(&'a mut Vec<u8>);

impl fmt::Write for WireWriter<'_> {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        self.0.extend_from_slice(s.as_bytes());
        Ok(())
    }
}

fn push_u32(wire: &mut Vec<u8>, value: u32) {
    wire.push(value as u8);
    wire.push((value >> 8) as u8);
    wire.push((value >> 16) as u8);
    wire.push((value >> 24) as u8);
}

fn push_span(wire: &mut Vec<u8>, spans: &mut Vec<Span>, span: Span) {
    // A plain comparison: like the decoder's, this runs for every span.
    if spans.len() > u32::MAX as usize {
        internal_error(format_args!("more than 2^32 spans"));
    }
    push_u32(wire, spans.len() as u32);
    spans.push(span);
}

/// Writes `str := len:u32 byte[len]` with the display form of `value`;
/// returns where the bytes start.
fn push_display(wire: &mut Vec<u8>, value: &dyn fmt::Display) -> usize {
    let len_at = wire.len();
    push_u32(wire, 0);
    let start = wire.len();
    if fmt::write(&mut WireWriter(wire), format_args!("{value}")).is_err() {
        internal_error(format_args!("a token failed to print"));
    }
    patch_len(wire, len_at);
    start
}

fn patch_len(wire: &mut [u8], len_at: usize) {
    let len = wire.len() - len_at - 4;
    if len > u32::MAX as usize {
        internal_error(format_args!("a token longer than 4 GiB"));
    }
    wire[len_at] = len as u8;
    wire[len_at + 1] = (len >> 8) as u8;
    wire[len_at + 2] = (len >> 16) as u8;
    wire[len_at + 3] = (len >> 24) as u8;
}

/// The identifiers and literals of the input: their span ids, where their
/// text stands on the wire (an identifier's without its `r#`), whether it is
/// raw, and the trees themselves. Span ids grow as the encoder meets tokens,
/// so the list is sorted by them.
#[derive(Default)]
struct InputLeaves(Vec<(u32, usize, usize, bool, TokenTree)>);

/// Hands the input's own identifiers and literals back: a tree of the answer
/// at the span of an input identifier or literal, with the same text, is that
/// token. No identifier is ever rebuilt from text the input gave (`$crate`,
/// for one, cannot be), and a literal of the input is not parsed again.
struct Leaves<'a> {
    wire: &'a [u8],
    input: InputLeaves,
}

impl Leaves<'_> {
    /// The input's identifier or literal (as `raw` says it is written) of
    /// span `id` if its text is `text`.
    fn find(&self, id: u32, text: &str, raw: bool) -> Option<&TokenTree> {
        let list = &self.input.0;
        // A binary search for `id`.
        let (mut low, mut high) = (0, list.len());
        while low < high {
            let mid = low + (high - low) / 2;
            let (entry, start, end, input_raw, tree) = &list[mid];
            if *entry < id {
                low = mid + 1;
            } else if *entry > id {
                high = mid;
            } else {
                // Compared byte for byte: the texts are short.
                let (wire, text) = (&self.wire[*start..*end], text.as_bytes());
                if *input_raw != raw || wire.len() != text.len() {
                    return None;
                }
                let mut i = 0;
                while i < text.len() {
                    if wire[i] != text[i] {
                        return None;
                    }
                    i += 1;
                }
                return Some(tree);
            }
        }
        None
    }

    /// The input's identifier of span `id`, if it is `name` written as `raw`
    /// says.
    fn ident(&self, id: u32, name: &str, raw: bool) -> Option<Ident> {
        match self.find(id, name, raw) {
            Some(TokenTree::Ident(ident)) => Some(ident.clone()),
            _ => None,
        }
    }

    /// The input's literal of span `id`, if its text is `text`.
    fn literal(&self, id: u32, text: &str) -> Option<Literal> {
        match self.find(id, text, false) {
            Some(TokenTree::Literal(literal)) => {
                called!(LiteralMake);
                Some(literal.clone())
            }
            _ => None,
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

fn encode(input: TokenStream, wire: &mut Vec<u8>, spans: &mut Vec<Span>, leaves: &mut InputLeaves) {
    // One iterator per open group; no recursion, however deep the nesting.
    called!(Iter);
    let mut stack = Vec::with_capacity(16);
    stack.push(input.into_iter());
    while !stack.is_empty() {
        let top = stack.len() - 1;
        let Some(tree) = stack[top].next() else {
            stack.pop();
            if !stack.is_empty() {
                wire.push(TAG_GROUP_END);
            }
            continue;
        };
        called!(TokenIn);
        match tree {
            TokenTree::Ident(ident) => {
                called!(Read);
                called!(Text);
                wire.push(TAG_IDENT);
                let raw_at = wire.len();
                wire.push(0);
                let id = spans.len() as u32;
                push_span(wire, spans, ident.span());
                let start = push_display(wire, &ident);
                if wire.len() - start >= 2 && wire[start] == b'r' && wire[start + 1] == b'#' {
                    // The name without its `r#`.
                    let mut i = start;
                    while i + 2 < wire.len() {
                        wire[i] = wire[i + 2];
                        i += 1;
                    }
                    wire.truncate(wire.len() - 2);
                    wire[raw_at] = 1;
                    patch_len(wire, start - 4);
                }
                leaves.0.push((id, start, wire.len(), wire[raw_at] == 1, TokenTree::Ident(ident)));
            }
            TokenTree::Punct(punct) => {
                called!(Read, 3);
                let ch = punct.as_char();
                if ch as u32 >= 0x80 {
                    internal_error(format_args!("non-ASCII punctuation {punct}"));
                }
                let ch = ch as u8;
                wire.push(TAG_PUNCT);
                wire.push(ch);
                wire.push(match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                });
                push_span(wire, spans, punct.span());
            }
            TokenTree::Literal(literal) => {
                called!(Read);
                called!(Text);
                wire.push(TAG_LITERAL);
                let id = spans.len() as u32;
                push_span(wire, spans, literal.span());
                let start = push_display(wire, &literal);
                leaves.0.push((id, start, wire.len(), false, TokenTree::Literal(literal)));
            }
            TokenTree::Group(group) => {
                called!(Read, 4);
                called!(Stream);
                called!(Iter);
                wire.push(TAG_GROUP);
                wire.push(match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                push_span(wire, spans, group.span_open());
                push_span(wire, spans, group.span_close());
                push_span(wire, spans, group.span());
                stack.push(group.stream().into_iter());
            }
        }
    }
}

struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

// The reader and the checks below run once or more per token, in the debug
// builds that cargo makes of proc-macros by default, where every call to a
// generic helper of the standard library is a real call: they index bytes
// directly and compare them with patterns rather than through slices,
// iterators and `Option` combinators.
impl<'a> Reader<'a> {
    fn truncated(&self, what: &str) -> ! {
        malformed(format_args!("truncated {what} at byte {}", self.pos))
    }

    fn u8(&mut self, what: &str) -> u8 {
        if self.pos == self.bytes.len() {
            self.truncated(what);
        }
        self.pos += 1;
        self.bytes[self.pos - 1]
    }

    /// Takes the `n` bytes of a record's fixed part at once, so that its
    /// fields are read without a check each, and returns where they start.
    fn fixed(&mut self, n: usize, what: &str) -> usize {
        let at = self.pos;
        if self.bytes.len() - at < n {
            self.truncated(what);
        }
        self.pos = at + n;
        at
    }

    /// The `len` bytes of a text whose length the fixed part gave.
    fn text(&mut self, len: u32, what: &str) -> &'a str {
        let (at, len) = (self.pos, len as usize);
        if self.bytes.len() - at < len {
            self.truncated(what);
        }
        self.pos = at + len;
        match std::str::from_utf8(&self.bytes[at..at + len]) {
            Ok(text) => text,
            Err(_) => malformed(format_args!("{what} at byte {at} is not UTF-8")),
        }
    }

    /// The four bytes at `at`, taken already, as a little-endian number.
    fn u32_at(&self, at: usize) -> u32 {
        let b = self.bytes;
        b[at] as u32 | (b[at + 1] as u32) << 8 | (b[at + 2] as u32) << 16 | (b[at + 3] as u32) << 24
    }

    /// The span whose id is at `at`, taken already, and the id.
    fn span_at(&self, at: usize, spans: &[Span]) -> (Span, u32) {
        let id = self.u32_at(at);
        if id as usize >= spans.len() {
            malformed(format_args!("span id {id} at byte {at} is outside the table of {}", spans.len()));
        }
        (spans[id as usize], id)
    }
}

/// Punctuation the compiler accepts in `Punct::new`: the header's
/// `NVM_PUNCT_CHARS`, which a test below holds this to.
fn is_punct_char(ch: u8) -> bool {
    matches!(
        ch,
        b'=' | b'<'
            | b'>'
            | b'!'
            | b'~'
            | b'+'
            | b'-'
            | b'*'
            | b'/'
            | b'%'
            | b'^'
            | b'&'
            | b'|'
            | b'@'
            | b'.'
            | b','
            | b';'
            | b':'
            | b'#'
            | b'$'
            | b'?'
            | b'\''
    )
}

/// The shapes `Ident::new` rejects for sure; the compiler checks the rest.
/// Whether the name holds a character beyond ASCII, for the compiler to judge.
/// The names that cannot be raw are the header's `NVM_NEVER_RAW`.
fn check_ident(name: &str, raw: bool) -> Result<bool, &'static str> {
    let b = name.as_bytes();
    let mut ok = !matches!(b, [] | [b'0'..=b'9', ..]);
    let mut non_ascii = false;
    let mut i = 0;
    while ok && i < b.len() {
        ok = matches!(b[i], b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_' | 0x80..);
        non_ascii |= b[i] >= 0x80;
        i += 1;
    }
    if !ok {
        return Err("is not an identifier");
    }
    if raw && matches!(b, b"_" | b"crate" | b"self" | b"super" | b"Self") {
        return Err("cannot be a raw identifier");
    }
    Ok(non_ascii)
}

/// The spans of the answer's trees: a tree located at a span of the table
/// resolves as that span does, at the mixed site or at the call site. The
/// mixed site itself is asked for once, and the call site is the table's
/// first span. The engine writes runs of tokens at one place, and names the
/// item or binds a capture between them, so the two spans last made
/// elsewhere are kept too, and most trees cost no call.
struct Resolver {
    call_site: Span,
    mixed_site: Option<Span>,
    /// Span id, resolution and span made, the later first; span id 0, which
    /// is never made, while empty.
    recent: [(u32, u8, Span); 2],
}

impl Resolver {
    fn span(&mut self, (span, id): (Span, u32), resolution: u8) -> Span {
        if resolution == RESOLUTION_OWN {
            return span;
        }
        let site = match (resolution, self.mixed_site) {
            (RESOLUTION_MIXED_SITE, Some(site)) => site,
            (RESOLUTION_MIXED_SITE, None) => {
                called!(Resolve);
                let site = Span::mixed_site();
                self.mixed_site = Some(site);
                site
            }
            _ => self.call_site,
        };
        if id == 0 {
            return site;
        }
        let [later, earlier] = self.recent;
        if later.0 == id && later.1 == resolution {
            return later.2;
        }
        if earlier.0 == id && earlier.1 == resolution {
            self.recent = [earlier, later];
            return earlier.2;
        }
        called!(Resolve);
        let made = span.resolved_at(site);
        self.recent = [(id, resolution, made), later];
        made
    }
}

/// An identifier whose name is not ASCII, if the compiler's lexer takes the
/// name for one identifier. Such names follow Unicode's tables, which only the
/// compiler carries: `Ident::new` asks it, and panics on a refusal. The panic
/// is caught here, and proc_macro keeps it off standard error during an
/// expansion.
fn compiler_ident(name: &str, raw: bool, span: Span) -> Option<Ident> {
    std::panic::catch_unwind(|| new_ident(name, raw, span)).ok()
}

fn new_ident(name: &str, raw: bool, span: Span) -> Ident {
    if raw {
        Ident::new_raw(name, span)
    } else {
        Ident::new(name, span)
    }
}

/// The engine's table of messages. The bridge writes one of them itself, and
/// takes its text from the table rather than from a copy of its own.
const DIAGNOSTICS: &str = include_str!("../engine/src/syntax/diagnostics.def");

/// The text of the table's message `name`, its `%hole%`s unfilled: the text
/// between `NVM_DIAGNOSTIC(<name>, "` and `")` on a line of its own. Looked up
/// as the crate compiles, so that a message missing from the table fails the
/// build, and no code to search it is compiled in.
const fn diagnostic(name: &str) -> &'static str {
    let table = DIAGNOSTICS.as_bytes();
    let mut line = 0;
    while line < table.len() {
        let mut end = line;
        while end < table.len() && table[end] != b'\n' {
            end += 1;
        }
        let next = end + 1;
        if end > line && table[end - 1] == b'\r' {
            end -= 1;
        }
        let mut at = line;
        if eat(table, &mut at, end, b"NVM_DIAGNOSTIC(")
            && eat(table, &mut at, end, name.as_bytes())
            && eat(table, &mut at, end, b", \"")
            && end - at >= 2
            && table[end - 2] == b'"'
            && table[end - 1] == b')'
        {
            return text(table, at, end - 2);
        }
        line = next;
    }
    panic!("a message the bridge writes is not in the engine's table")
}

/// Whether `bytes[*at..end]` starts with `prefix`, which is then skipped.
const fn eat(bytes: &[u8], at: &mut usize, end: usize, prefix: &[u8]) -> bool {
    if end - *at < prefix.len() {
        return false;
    }
    let mut i = 0;
    while i < prefix.len() {
        if bytes[*at + i] != prefix[i] {
            return false;
        }
        i += 1;
    }
    *at += prefix.len();
    true
}

/// `bytes[from..to]` as text.
const fn text(bytes: &'static [u8], from: usize, to: usize) -> &'static str {
    let (_, rest) = bytes.split_at(from);
    let (text, _) = rest.split_at(to - from);
    match std::str::from_utf8(text) {
        Ok(text) => text,
        Err(_) => panic!("the engine's table of messages is not UTF-8"),
    }
}

/// `message` split at its one `hole`: the text before it and after it.
const fn around(message: &'static str, hole: &str) -> (&'static str, &'static str) {
    let bytes = message.as_bytes();
    let mut at = 0;
    while at < bytes.len() {
        let mut end = at;
        if eat(bytes, &mut end, bytes.len(), hole.as_bytes()) {
            return (text(bytes, 0, at), text(bytes, end, bytes.len()));
        }
        at += 1;
    }
    panic!("a message of the engine's table lacks its hole")
}

/// The message for a capture name that is not an identifier, around its
/// `%capture%`.
const INVALID_CAPTURE_NAME: (&str, &str) = around(diagnostic("InvalidCaptureName"), "%capture%");

/// The answer when the compiler refuses an identifier of it. The engine
/// writes no identifier whose name no input token holds but a capture of a
/// typed path, which it checks as far as ASCII tells; this is its message for
/// a capture name that is not an identifier, at the capture's span (the path
/// literal), rendered as the engine renders errors. The name is written as
/// Rust's debug form writes it, so that a character that shows nothing
/// (U+200D) shows as its escape.
#[allow(clippy::vec_init_then_push)]
fn refused_capture(name: &str, raw: bool, span: Span) -> TokenStream {
    let (before, after) = INVALID_CAPTURE_NAME;
    let mut message = String::new();
    message.push_str(before);
    if raw {
        message.push_str("r#");
    }
    if fmt::Write::write_fmt(&mut message, format_args!("{}", name.escape_debug())).is_err() {
        internal_error(format_args!("a message failed to print"));
    }
    message.push_str(after);
    let punct = |ch, spacing| {
        let mut p = Punct::new(ch, spacing);
        p.set_span(span);
        TokenTree::Punct(p)
    };
    let mut literal = Literal::string(&message);
    literal.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::Literal(literal).into());
    body.set_span(span);
    // Pushed, not `vec![...]` nor an array: either is code of its own.
    let mut trees = Vec::with_capacity(8);
    trees.push(punct(':', Spacing::Joint));
    trees.push(punct(':', Spacing::Alone));
    trees.push(Ident::new("core", span).into());
    trees.push(punct(':', Spacing::Joint));
    trees.push(punct(':', Spacing::Alone));
    trees.push(Ident::new("compile_error", span).into());
    trees.push(punct('!', Spacing::Alone));
    trees.push(body.into());
    trees.into_iter().collect()
}

/// A decoded answer. `refused`: an identifier of it is not one, and `tokens`
/// are the error that says so instead.
struct Decoded {
    tokens: TokenStream,
    refused: bool,
}

fn decode(bytes: &[u8], spans: &[Span], leaves: &Leaves) -> Decoded {
    let mut r = Reader { bytes, pos: 0 };
    let mut resolver = Resolver { call_site: spans[0], mixed_site: None, recent: [(0, 0, spans[0]); 2] };
    let version = r.u8("version");
    if version != WIRE_VERSION {
        malformed(format_args!("wire version {version}, expected {WIRE_VERSION}"));
    }
    // The trees of the innermost open group, and for each enclosing group its
    // delimiter, span and the trees before it.
    let mut trees: Vec<TokenTree> = Vec::new();
    let mut open: Vec<(Delimiter, Span, Vec<TokenTree>)> = Vec::new();
    while r.pos < bytes.len() {
        let at = r.pos;
        r.pos += 1;
        // The tree's kind, and in the high half where its names resolve.
        let (tag, resolution) = (bytes[at] & 0x0f, bytes[at] >> 4);
        if resolution > RESOLUTION_CALL_SITE || (resolution != RESOLUTION_OWN && tag == TAG_GROUP_END) {
            malformed(format_args!("resolution {resolution} of the tree at byte {at}"));
        }
        match tag {
            TAG_IDENT => {
                // Raw flag, span, length.
                let f = r.fixed(9, "identifier");
                let raw = match bytes[f] {
                    0 => false,
                    1 => true,
                    other => malformed(format_args!("raw flag {other} of the identifier at byte {at}")),
                };
                let located = r.span_at(f + 1, spans);
                let name = r.text(r.u32_at(f + 5), "identifier");
                let ident = match leaves.ident(located.1, name, raw) {
                    Some(mut ident) => {
                        if resolution != RESOLUTION_OWN {
                            ident.set_span(resolver.span(located, resolution));
                            called!(SetSpan);
                        }
                        ident
                    }
                    None => {
                        let span = resolver.span(located, resolution);
                        let non_ascii = match check_ident(name, raw) {
                            Ok(non_ascii) => non_ascii,
                            Err(problem) => malformed(format_args!("{name:?} {problem} (byte {at})")),
                        };
                        called!(Ident);
                        match non_ascii {
                            false => new_ident(name, raw, span),
                            true => match compiler_ident(name, raw, span) {
                                Some(ident) => ident,
                                None => return Decoded { tokens: refused_capture(name, raw, span), refused: true },
                            },
                        }
                    }
                };
                called!(TokenOut);
                trees.push(ident.into());
            }
            TAG_PUNCT => {
                // Character, spacing, span.
                let f = r.fixed(6, "punctuation");
                let ch = bytes[f];
                if !is_punct_char(ch) {
                    malformed(format_args!("punctuation byte {ch:#04x} at byte {at}"));
                }
                let spacing = match bytes[f + 1] {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    other => malformed(format_args!("spacing {other} of the punctuation at byte {at}")),
                };
                let mut punct = Punct::new(ch as char, spacing);
                punct.set_span(resolver.span(r.span_at(f + 2, spans), resolution));
                called!(Punct);
                called!(SetSpan);
                called!(TokenOut);
                trees.push(punct.into());
            }
            TAG_LITERAL => {
                // Span, length.
                let f = r.fixed(8, "literal");
                let located = r.span_at(f, spans);
                let (span, id) = (resolver.span(located, resolution), located.1);
                let text = r.text(r.u32_at(f + 4), "literal");
                let mut literal = match leaves.literal(id, text) {
                    Some(literal) => literal,
                    None => match made_literal(text) {
                        Some(literal) => literal,
                        None => {
                            called!(LiteralParse);
                            match Literal::from_str(text) {
                                Ok(literal) => literal,
                                Err(_) => malformed(format_args!("the literal {text:?} at byte {at} does not parse")),
                            }
                        }
                    },
                };
                literal.set_span(span);
                called!(SetSpan);
                called!(TokenOut);
                trees.push(literal.into());
            }
            TAG_GROUP => {
                // Delimiter, three spans.
                let f = r.fixed(13, "group");
                let delimiter = match bytes[f] {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => malformed(format_args!("delimiter {other} of the group at byte {at}")),
                };
                // The delimiters' spans are checked; a group takes its whole span.
                r.span_at(f + 1, spans);
                r.span_at(f + 5, spans);
                let whole = resolver.span(r.span_at(f + 9, spans), resolution);
                open.push((delimiter, whole, mem::take(&mut trees)));
            }
            TAG_GROUP_END => {
                let Some((delimiter, span, outer)) = open.pop() else {
                    malformed(format_args!("group end outside any group at byte {at}"))
                };
                let inner = mem::replace(&mut trees, outer);
                let mut group = Group::new(delimiter, inner.into_iter().collect());
                group.set_span(span);
                called!(Collect);
                called!(Group);
                called!(SetSpan);
                called!(TokenOut);
                trees.push(group.into());
            }
            tag => malformed(format_args!("unknown tag {tag:#04x} at byte {at}")),
        }
    }
    if !open.is_empty() {
        malformed(format_args!("{} group(s) left open at the end", open.len()));
    }
    called!(Collect);
    Decoded { tokens: trees.into_iter().collect(), refused: false }
}

#[cfg(test)]
mod tests {
    //! The constants above restate the C header; these checks fail when the
    //! two drift apart.

    use super::*;

    const HEADER: &str = include_str!("../engine/include/norvane_macros.h");

    /// The value the header gives `name`, as `#define NAME v` or `NAME = v,`.
    fn header_value(name: &str) -> u32 {
        for line in HEADER.lines() {
            let line = line.trim();
            let rest = line
                .strip_prefix("#define ")
                .and_then(|l| l.strip_prefix(name))
                .or_else(|| line.strip_prefix(name).and_then(|l| l.trim_start().strip_prefix('=')));
            let Some(rest) = rest else { continue };
            let value = rest.trim().trim_end_matches(',');
            if value.is_empty() || !(value.starts_with(|c: char| c.is_ascii_digit())) {
                continue;
            }
            return match value.strip_prefix("0x") {
                Some(hex) => u32::from_str_radix(hex, 16),
                None => value.parse(),
            }
            .unwrap_or_else(|_| panic!("{name} = {value:?} in the header"));
        }
        panic!("the header does not define {name}")
    }

    #[test]
    fn constants_match_the_c_header() {
        let constants = [
            ("NVM_WIRE_VERSION", u32::from(WIRE_VERSION)),
            ("NVM_TAG_IDENT", u32::from(TAG_IDENT)),
            ("NVM_TAG_PUNCT", u32::from(TAG_PUNCT)),
            ("NVM_TAG_LITERAL", u32::from(TAG_LITERAL)),
            ("NVM_TAG_GROUP", u32::from(TAG_GROUP)),
            ("NVM_TAG_GROUP_END", u32::from(TAG_GROUP_END)),
            ("NVM_RESOLUTION_OWN", u32::from(RESOLUTION_OWN)),
            ("NVM_RESOLUTION_MIXED_SITE", u32::from(RESOLUTION_MIXED_SITE)),
            ("NVM_RESOLUTION_CALL_SITE", u32::from(RESOLUTION_CALL_SITE)),
            ("NVM_STATUS_OK", STATUS_OK),
            ("NVM_STATUS_COMPILE_ERROR", STATUS_COMPILE_ERROR),
            ("NVM_STATUS_INTERNAL_ERROR", STATUS_INTERNAL_ERROR),
        ];
        for (name, value) in constants {
            assert_eq!(header_value(name), value, "{name}");
        }
    }

    /// The engine's table of derives: `NVM_DERIVE(Name, NUMBER, ...)` a row.
    const DERIVES: &str = include_str!("../engine/src/derives.def");

    #[test]
    fn derives_are_the_engines_table() {
        // Every variant, in the order of its number.
        let rust = [Derive::FromRequest, Derive::FromRequestParts, Derive::TypedPath, Derive::FromRef];
        let rows: Vec<(&str, &str)> = DERIVES
            .lines()
            .filter_map(|line| line.strip_prefix("NVM_DERIVE("))
            .map(|row| {
                let mut fields = row.split(", ");
                (fields.next().unwrap_or(""), fields.next().unwrap_or(""))
            })
            .collect();
        assert_eq!(rows.len(), rust.len(), "the engine's table has {} derives, `Derive` {}", rows.len(), rust.len());
        for (position, (&(name, number), derive)) in rows.iter().zip(rust).enumerate() {
            assert_eq!(format!("{derive:?}"), name, "the derive numbered {position}");
            assert_eq!(derive as u32, position as u32, "{name}");
            assert_eq!(header_value(number), derive as u32, "{name} is {number} in the header");
        }
        // The header numbers no derive that the table lacks.
        let numbered = HEADER.lines().filter(|l| l.trim_start().starts_with("NVM_DERIVE_")).count();
        assert_eq!(numbered, rows.len(), "the header numbers a derive that derives.def has no row for");
    }

    /// The engine's table of attributes: `NVM_ATTRIBUTE(Name, NUMBER, ...)` a row.
    const ATTRIBUTES: &str = include_str!("../engine/src/attributes.def");

    #[test]
    fn attributes_are_the_engines_table() {
        let rust = [Attribute::DebugHandler, Attribute::DebugMiddleware];
        let rows: Vec<(&str, &str)> = ATTRIBUTES
            .lines()
            .filter_map(|line| line.strip_prefix("NVM_ATTRIBUTE("))
            .map(|row| {
                let mut fields = row.split(", ");
                (fields.next().unwrap_or(""), fields.next().unwrap_or(""))
            })
            .collect();
        assert_eq!(rows.len(), rust.len(), "the engine has {} attributes, `Attribute` {}", rows.len(), rust.len());
        // Numbered after the derives, in the order of the rows.
        let derives = HEADER.lines().filter(|l| l.trim_start().starts_with("NVM_DERIVE_")).count() as u32;
        for (position, (&(name, number), attribute)) in rows.iter().zip(rust).enumerate() {
            assert_eq!(format!("{attribute:?}"), name, "the attribute numbered {position} after the derives");
            assert_eq!(attribute as u32, derives + position as u32, "{name}");
            assert_eq!(header_value(number), attribute as u32, "{name} is {number} in the header");
        }
        let numbered = HEADER.lines().filter(|l| l.trim_start().starts_with("NVM_ATTRIBUTE_")).count();
        assert_eq!(numbered, rows.len(), "the header numbers an attribute that attributes.def has no row for");
    }

    /// The string the header defines as `#define NAME "..."`.
    fn header_string(name: &str) -> &'static str {
        HEADER
            .lines()
            .find_map(|line| {
                line.strip_prefix("#define ")?.strip_prefix(name)?.trim().strip_prefix('"')?.strip_suffix('"')
            })
            .unwrap_or_else(|| panic!("the header does not define the string {name}"))
    }

    #[test]
    fn the_bridge_message_is_the_tables() {
        assert_eq!(
            diagnostic("InvalidCaptureName").replace("%capture%", "a-b"),
            "`a-b` is not a valid capture name: a capture is named by an identifier"
        );
    }

    #[test]
    fn lexical_facts_match_the_c_header() {
        let punct = header_string("NVM_PUNCT_CHARS").as_bytes();
        assert!(punct.len() > 20, "the header's punctuation is {punct:?}");
        for b in 0..=u8::MAX {
            assert_eq!(is_punct_char(b), punct.contains(&b), "punctuation {:?}", char::from(b));
        }
        let never_raw: Vec<&str> = header_string("NVM_NEVER_RAW").split(' ').collect();
        assert!(never_raw.contains(&"self"), "the header's names that cannot be raw: {never_raw:?}");
        for name in never_raw {
            assert!(check_ident(name, true).is_err(), "r#{name} is refused");
            assert!(check_ident(name, false).is_ok(), "{name} is an identifier");
        }
        for name in ["fn", "r#type", "Self_", "selfish", "crate2"] {
            let name = name.trim_start_matches("r#");
            assert!(check_ident(name, true).is_ok(), "r#{name} is an identifier");
        }
    }
}

//! The host side of the engine's C ABI (`engine/include/norvane_macros.h`):
//! encodes the input tokens, calls `nvm_expand` once, and makes the answer
//! into tokens of the compiler. It knows no derive: the engine numbers them,
//! and writes every message.
//!
//! Spans cannot cross the ABI, so they travel as ids into a table that lives
//! here for one expansion (`table`): id 0 is the call site, and every span
//! of the input gets the next id as the encoder meets it (`encode`); the
//! answer adds the spans it makes, each one of those resolving at the mixed
//! site or at the call site (`decode`). An identifier or a literal of the
//! answer that is the input's, at its own span with its own text, is that
//! token of the input, which the answer names by number, never one made
//! again from the text.

use proc_macro::TokenStream;
use std::fmt;

#[cfg(norvane_bridge_calls)]
mod calls;

/// Counts one call (`calls::Call`) into the compiler's token interface, or
/// `$n` of them, when the counters are compiled; nothing otherwise.
macro_rules! called {
    ($call:ident) => {
        #[cfg(norvane_bridge_calls)]
        super::calls::bump(super::calls::Call::$call)
    };
    ($call:ident, $n:expr) => {
        #[cfg(norvane_bridge_calls)]
        for _ in 0..$n {
            super::calls::bump(super::calls::Call::$call)
        }
    };
}

mod decode;
mod encode;
mod ffi;
mod table;

/// The derives the engine expands, numbered as `nvm_derive`.
#[derive(Clone, Copy)]
#[cfg_attr(norvane_bridge_calls, derive(Debug))]
pub(crate) enum Derive {
    FromRequest = 0,
    FromRequestParts = 1,
    TypedPath = 2,
    FromRef = 3,
}

pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let mut table = table::Table::new();
    let wire = encode::encode(input, &mut table);
    let (status, answer) = ffi::expand(derive as u32, &wire);
    let tokens = match status {
        ffi::STATUS_OK => {
            let decoded = decode::decode(answer.bytes(), &mut table);
            // Looked up at every expansion, so it can be set for one build.
            if !decoded.refused && std::env::var_os("NORVANE_MACROS_DEBUG").is_some() {
                eprintln!("{}", decoded.tokens);
            }
            decoded.tokens
        }
        ffi::STATUS_COMPILE_ERROR => decode::decode(answer.bytes(), &mut table).tokens,
        ffi::STATUS_INTERNAL_ERROR => internal_error(format_args!("{}", String::from_utf8_lossy(answer.bytes()))),
        other => internal_error(format_args!("the engine answered with unknown status {other}")),
    };
    #[cfg(norvane_bridge_calls)]
    calls::report(derive);
    tokens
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

/// A fault of the engine's answer: `what`, found at byte `at`. One
/// function, so that each place that finds one costs no message of its own.
#[cold]
#[inline(never)]
fn malformed(what: &str, at: usize) -> ! {
    internal_error(format_args!("malformed engine answer: {what} at byte {at}"))
}

/// A fault of the engine's answer: `what`, with the value read at byte `at`.
#[cold]
#[inline(never)]
fn malformed_value(what: &str, value: u64, at: usize) -> ! {
    internal_error(format_args!("malformed engine answer: {what} {value} at byte {at}"))
}

#[cfg(test)]
mod tests {
    //! The constants of `ffi` restate the C header; these checks fail when
    //! the two drift apart.

    use super::ffi::*;
    use super::Derive;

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
            if !rest.starts_with([' ', '=']) && !rest.is_empty() {
                continue;
            }
            let value = rest.trim().trim_start_matches('=').trim().trim_end_matches(',');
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
            ("NVM_TAG_IDENT_AGAIN", u32::from(TAG_IDENT_AGAIN)),
            ("NVM_TAG_LEAF", u32::from(TAG_LEAF)),
            ("NVM_TAG_LEAF_AT", u32::from(TAG_LEAF_AT)),
            ("NVM_TAG_SUBGROUP", u32::from(TAG_SUBGROUP)),
            ("NVM_TAG_TOP", u32::from(TAG_TOP)),
            ("NVM_TAG_HOLE", u32::from(TAG_HOLE)),
            ("NVM_NEW_SPAN", u32::from(NEW_SPAN)),
            ("NVM_SITE_MIXED", u32::from(SITE_MIXED)),
            ("NVM_SITE_CALL", u32::from(SITE_CALL)),
            ("NVM_STATUS_OK", STATUS_OK),
            ("NVM_STATUS_COMPILE_ERROR", STATUS_COMPILE_ERROR),
            ("NVM_STATUS_INTERNAL_ERROR", STATUS_INTERNAL_ERROR),
            ("NVM_DERIVE_FROM_REQUEST", Derive::FromRequest as u32),
            ("NVM_DERIVE_FROM_REQUEST_PARTS", Derive::FromRequestParts as u32),
            ("NVM_DERIVE_TYPED_PATH", Derive::TypedPath as u32),
            ("NVM_DERIVE_FROM_REF", Derive::FromRef as u32),
        ];
        for (name, value) in constants {
            assert_eq!(header_value(name), value, "{name}");
        }
        // Every derive of the header has its Rust twin.
        let derives = HEADER.lines().filter(|l| l.trim_start().starts_with("NVM_DERIVE_")).count();
        assert_eq!(derives, 4, "a derive was added to the header but not to `Derive`");
        // Every tag of the header is one of the above.
        let tags = HEADER.lines().filter(|l| l.starts_with("#define NVM_TAG_")).count();
        assert_eq!(tags, 11, "a tag was added to the header but not to `ffi`");
        assert!(HEADER.contains("Span ids are below 2^31") && SPAN_ID_LIMIT == 1 << 31);
    }
}

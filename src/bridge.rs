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

/// The derives the engine expands, numbered as `nvm_derive`: a copy of the
/// engine's table (`engine/src/derives.def`), which a unit test below checks.
#[cfg_attr(any(test, norvane_bridge_calls), derive(Clone, Copy, Debug))]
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
#[cfg_attr(any(test, norvane_bridge_calls), derive(Clone, Copy, Debug))]
pub(crate) enum Attribute {
    DebugHandler = 4,
    DebugMiddleware = 5,
}

pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let mut table = table::Table::new();
    let mut wire = encode::Wire::new();
    wire.stream(input, &mut table);
    let tokens = answer(derive as u32, wire.written(), &mut table);
    #[cfg(norvane_bridge_calls)]
    calls::report(format_args!("{derive:?}"));
    tokens
}

/// The item, followed by what the attribute writes beside it: its checks,
/// or the error that refuses the item.
#[cfg(feature = "debug-checks")]
pub(crate) fn expand_attribute(attribute: Attribute, args: TokenStream, item: TokenStream) -> TokenStream {
    let mut table = table::Table::new();
    let mut wire = encode::Wire::new();
    // The arguments, in a group of the host's making at the call site.
    wire.call_site_group(args, &mut table);
    wire.stream(item.clone(), &mut table);
    let written = answer(attribute as u32, wire.written(), &mut table);
    #[cfg(norvane_bridge_calls)]
    calls::report(format_args!("{attribute:?}"));
    let mut out = item;
    out.extend(written);
    out
}

/// Calls the engine for macro `number` on the input `wire`, whose spans and
/// leaves `table` holds, and makes its answer.
fn answer(number: u32, wire: &[u8], table: &mut table::Table) -> TokenStream {
    let (status, answer) = ffi::expand(number, wire);
    match status {
        ffi::STATUS_OK => {
            let decoded = decode::decode(answer.bytes(), table);
            // Looked up at every expansion, so it can be set for one build.
            if !decoded.refused && std::env::var_os("NORVANE_MACROS_DEBUG").is_some() {
                let tokens: &dyn fmt::Display = &decoded.tokens;
                eprintln!("{tokens}");
            }
            decoded.tokens
        }
        ffi::STATUS_COMPILE_ERROR => decode::decode(answer.bytes(), table).tokens,
        ffi::STATUS_INTERNAL_ERROR => match std::str::from_utf8(answer.bytes()) {
            Ok(description) => internal_error(format_args!("{description}")),
            Err(_) => internal_error(format_args!("the engine's description is not UTF-8")),
        },
        other => {
            let status: &dyn fmt::Display = &other;
            internal_error(format_args!("the engine answered with unknown status {status}"))
        }
    }
}

// The crate compiles unoptimised in every clean build of a service, where
// each function costs the compiler's checks and code generation, and each
// instance of the standard library's generic or inline code its own. So the
// messages below are formatted where they panic, never into a `String`, each
// value as a `&dyn Display`; errors of the answer panic where they are
// found, through one function; and loops, matches and casts stand where
// iterator adapters, combinators with closures and conversions would each
// bring in more code. (They are faster in those builds too.)

#[cold]
#[inline(never)]
fn internal_error(message: fmt::Arguments<'_>) -> ! {
    panic!("norvane-macros internal error: {message}")
}

/// A fault of the engine's answer: `what`, followed by the value read if
/// any (`&""` if none), found at byte `at`. One function, so that each
/// place that finds one costs no message of its own.
#[cold]
#[inline(never)]
fn malformed(what: &str, value: &dyn fmt::Display, at: usize) -> ! {
    internal_error(format_args!("malformed engine answer: {what}{value} at byte {at}"))
}

#[cfg(test)]
mod tests;

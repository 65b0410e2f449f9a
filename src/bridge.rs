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

pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let mut table = table::Table::new();
    let mut wire = encode::Wire::new();
    wire.stream(input, &mut table);
    let tokens = answer(derive as u32, &wire.finish(), &mut table);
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
    let written = answer(attribute as u32, &wire.finish(), &mut table);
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
                eprintln!("{}", decoded.tokens);
            }
            decoded.tokens
        }
        ffi::STATUS_COMPILE_ERROR => decode::decode(answer.bytes(), table).tokens,
        ffi::STATUS_INTERNAL_ERROR => internal_error(format_args!("{}", String::from_utf8_lossy(answer.bytes()))),
        other => internal_error(format_args!("the engine answered with unknown status {other}")),
    }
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
    use super::{Attribute, Derive};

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
        ];
        for (name, value) in constants {
            assert_eq!(header_value(name), value, "{name}");
        }
        // Every tag of the header is one of the above.
        let tags = HEADER.lines().filter(|l| l.starts_with("#define NVM_TAG_")).count();
        assert_eq!(tags, 11, "a tag was added to the header but not to `ffi`");
        assert!(HEADER.contains("Span ids are below 2^31") && SPAN_ID_LIMIT == 1 << 31);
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
}

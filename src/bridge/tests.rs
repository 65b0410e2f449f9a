//! The constants of `ffi` restate the C header; these checks fail when
//! the two drift apart.

use super::ffi::*;
use super::{Attribute, Derive};

const HEADER: &str = include_str!("../../engine/include/norvane_macros.h");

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

/// The name and the number of each row of an engine table, the rows being
/// the lines that start with `prefix`.
fn rows<'a>(table: &'a str, prefix: &str) -> Vec<(&'a str, &'a str)> {
    table
        .lines()
        .filter_map(|line| line.strip_prefix(prefix))
        .map(|row| {
            let mut fields = row.split(", ");
            (fields.next().unwrap_or(""), fields.next().unwrap_or(""))
        })
        .collect()
}

/// The engine's table of derives: `NVM_DERIVE(Name, NUMBER, ...)` a row.
const DERIVES: &str = include_str!("../../engine/src/derives.def");

#[test]
fn derives_are_the_engines_table() {
    // Every variant, in the order of its number.
    let rust = [Derive::FromRequest, Derive::FromRequestParts, Derive::TypedPath, Derive::FromRef];
    let rows = rows(DERIVES, "NVM_DERIVE(");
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
const ATTRIBUTES: &str = include_str!("../../engine/src/attributes.def");

#[test]
fn attributes_are_the_engines_table() {
    let rust = [Attribute::DebugHandler, Attribute::DebugMiddleware];
    let rows = rows(ATTRIBUTES, "NVM_ATTRIBUTE(");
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

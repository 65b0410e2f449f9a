//! Percent-encoding and decoding of URI components.
//!
//! Encoding writes a byte as `%XY` when it is outside ASCII or in the given
//! set; decoding turns every `%XY` back into its byte and leaves a `%` that is
//! not followed by two hex digits as it is.

use core::fmt;

/// A set of ASCII bytes to encode.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct AsciiSet {
    bits: u128,
}

impl AsciiSet {
    /// The control characters 0x00 to 0x1F and 0x7F.
    pub const CONTROLS: AsciiSet = AsciiSet { bits: 0xFFFF_FFFF | 1 << 0x7F };

    /// This set and `byte`.
    pub const fn add(self, byte: u8) -> AsciiSet {
        AsciiSet { bits: self.bits | 1 << byte }
    }

    /// This set without `byte`.
    pub const fn remove(self, byte: u8) -> AsciiSet {
        AsciiSet { bits: self.bits & !(1 << byte) }
    }

    /// Whether `byte` is encoded under this set: every non-ASCII byte is.
    pub const fn contains(&self, byte: u8) -> bool {
        byte >= 0x80 || self.bits & 1 << byte != 0
    }
}

/// What has to be encoded inside one path segment: controls, space, the
/// characters that end or delimit a path (`/ ? #`), `%` itself, and those
/// that are not safe in a URI (`" < > \` { }`).
pub const PATH_SEGMENT: &AsciiSet = &AsciiSet::CONTROLS
    .add(b' ')
    .add(b'"')
    .add(b'#')
    .add(b'%')
    .add(b'/')
    .add(b'<')
    .add(b'>')
    .add(b'?')
    .add(b'`')
    .add(b'{')
    .add(b'}');

/// What has to be encoded in a part of a path that spans segments: what
/// [`PATH_SEGMENT`] encodes but `/`, which stays a separator.
pub const PATH: &AsciiSet = &PATH_SEGMENT.remove(b'/');

/// `text` with the bytes of `set` encoded, for display.
pub fn encode<'a>(text: &'a str, set: &'static AsciiSet) -> Encoded<'a> {
    Encoded { text, set }
}

/// The encoded form of a text, written out when displayed.
#[derive(Debug, Clone, Copy)]
pub struct Encoded<'a> {
    text: &'a str,
    set: &'static AsciiSet,
}

impl fmt::Display for Encoded<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let mut rest = self.text;
        while let Some(at) = rest.bytes().position(|b| self.set.contains(b)) {
            f.write_str(&rest[..at])?;
            let len = rest[at..].chars().next().map_or(1, char::len_utf8);
            for byte in rest[at..at + len].bytes() {
                write!(f, "%{byte:02X}")?;
            }
            rest = &rest[at + len..];
        }
        f.write_str(rest)
    }
}

/// Decodes a path component. `None` when the bytes are not UTF-8.
pub fn decode(text: &str) -> Option<String> {
    decode_bytes(text.as_bytes(), false)
}

/// Decodes a component of a query string or of a form body, where `+` also
/// stands for a space. `None` when the bytes are not UTF-8.
pub fn decode_query(bytes: &[u8]) -> Option<String> {
    decode_bytes(bytes, true)
}

fn decode_bytes(bytes: &[u8], plus_is_space: bool) -> Option<String> {
    let mut out = Vec::with_capacity(bytes.len());
    let mut i = 0;
    while i < bytes.len() {
        let hex = |at: usize| bytes.get(at).and_then(|&b| (b as char).to_digit(16));
        match (bytes[i], hex(i + 1), hex(i + 2)) {
            (b'%', Some(high), Some(low)) => {
                out.push((high * 16 + low) as u8);
                i += 3;
                continue;
            }
            (b'+', _, _) if plus_is_space => out.push(b' '),
            (byte, _, _) => out.push(byte),
        }
        i += 1;
    }
    String::from_utf8(out).ok()
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn encodes_what_a_segment_cannot_hold_and_decodes_it_back() {
        for (text, encoded) in [
            ("plain-text_1.2~", "plain-text_1.2~"),
            ("a b/c?d#e%f", "a%20b%2Fc%3Fd%23e%25f"),
            ("{x}<\"`>", "%7Bx%7D%3C%22%60%3E"),
            ("é€", "%C3%A9%E2%82%AC"),
            ("tab\there\u{7f}", "tab%09here%7F"),
            ("", ""),
        ] {
            assert_eq!(encode(text, PATH_SEGMENT).to_string(), encoded, "{text:?}");
            assert_eq!(decode(encoded).as_deref(), Some(text), "{encoded:?}");
        }
    }

    #[test]
    fn a_path_keeps_its_slashes_and_encodes_the_rest_as_a_segment_does() {
        assert_eq!(encode("a b/c?d#e%f/{x}/", PATH).to_string(), "a%20b/c%3Fd%23e%25f/%7Bx%7D/");
        for byte in 0..=u8::MAX {
            assert_eq!(PATH.contains(byte), byte != b'/' && PATH_SEGMENT.contains(byte), "{byte:#04x}");
        }
    }

    #[test]
    fn decoding_keeps_stray_percents_and_refuses_broken_utf8() {
        for (text, path, query) in [
            ("100%", Some("100%"), Some("100%")),
            ("%zz%4", Some("%zz%4"), Some("%zz%4")),
            ("%41%42c", Some("ABc"), Some("ABc")),
            ("a+b%2B", Some("a+b+"), Some("a b+")),
            ("%FF", None, None),
            ("%C3", None, None),
        ] {
            assert_eq!((decode(text).as_deref(), decode_query(text.as_bytes()).as_deref()), (path, query), "{text:?}");
        }
    }
}

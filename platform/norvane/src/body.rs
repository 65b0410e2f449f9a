//! Request and response bodies, held in memory.

/// A body: the bytes, all of them, already read.
#[derive(Debug, Default, Clone, PartialEq, Eq)]
pub struct Body {
    bytes: Vec<u8>,
}

impl Body {
    /// A body with no bytes.
    pub fn empty() -> Body {
        Body::default()
    }

    /// The bytes.
    pub fn as_bytes(&self) -> &[u8] {
        &self.bytes
    }

    /// The bytes, by value.
    pub fn into_bytes(self) -> Vec<u8> {
        self.bytes
    }

    /// The number of bytes.
    pub fn len(&self) -> usize {
        self.bytes.len()
    }

    /// Whether there are no bytes.
    pub fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }
}

impl From<Vec<u8>> for Body {
    fn from(bytes: Vec<u8>) -> Body {
        Body { bytes }
    }
}

impl From<&[u8]> for Body {
    fn from(bytes: &[u8]) -> Body {
        Body { bytes: bytes.to_vec() }
    }
}

impl From<String> for Body {
    fn from(text: String) -> Body {
        Body { bytes: text.into_bytes() }
    }
}

impl From<&str> for Body {
    fn from(text: &str) -> Body {
        Body { bytes: text.as_bytes().to_vec() }
    }
}

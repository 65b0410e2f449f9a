//! A stand-in for `norvane_extra`, the framework's package of extras.
//!
//! It holds what `#[derive(TypedPath)]` names: the [`routing::TypedPath`]
//! trait (the derive is re-exported beside it, under the same name), and in
//! [`__private`] the percent-encoder that the generated
//! display implementations call. The extractor the derive writes uses the
//! framework's own `Path`.

#![forbid(unsafe_code)]
#![warn(missing_docs)]

pub mod routing;

/// What generated code calls; not an interface for people.
#[doc(hidden)]
pub mod __private {
    pub use norvane::http::percent::{encode as utf8_percent_encode, PATH, PATH_SEGMENT};
}

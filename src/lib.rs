//! Derive macros of the norvane web framework.
//!
//! The generated code names the framework by absolute paths
//! (`::norvane::extract::FromRef`, ...), so a crate that derives depends on
//! `norvane`, which re-exports the macros: `FromRef`, `FromRequest` and
//! `FromRequestParts` in `norvane::extract`, under the names of the traits
//! they implement (one `use` brings both), and `norvane::debug_handler` and
//! `norvane::debug_middleware`. `TypedPath`, whose trait belongs to the
//! framework's extra package, is named from this crate. Every derive hands
//! its input to the C++ engine built with this crate and returns what the
//! engine makes of it: the implementation, or a compile error that points at
//! the offending tokens.
//!
//! Setting the environment variable `NORVANE_MACROS_DEBUG` (to any value)
//! while compiling prints each successful expansion to standard error. It is
//! read while the deriving crate compiles, so only a build that recompiles
//! that crate prints anything.

// The README's service compiles without a warning, as a user's would.
#![doc(test(attr(deny(warnings))))]

use proc_macro::TokenStream;

// The README's Rust examples compile and run as this crate's doctests
// (private: a proc-macro crate exports nothing but its macros).
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
struct ReadmeDoctests;

mod bridge;

use bridge::Derive;

/// Derives `FromRequest`: the type is extracted from the whole request, its
/// body included, and can be the last argument of a handler.
///
/// Configured with `#[from_request(...)]` on the type and on its fields.
#[proc_macro_derive(FromRequest, attributes(from_request))]
pub fn derive_from_request(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::FromRequest, input)
}

/// Derives `FromRequestParts`: the type is extracted from the request's head
/// (method, URI, headers, extensions) without its body, and can be any
/// argument of a handler.
///
/// Configured with `#[from_request(...)]` on the type and on its fields.
#[proc_macro_derive(FromRequestParts, attributes(from_request))]
pub fn derive_from_request_parts(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::FromRequestParts, input)
}

/// Marks a handler function. The function is returned unchanged and any
/// arguments are ignored, so the attribute can stay in place in every build.
#[proc_macro_attribute]
pub fn debug_handler(_attr: TokenStream, item: TokenStream) -> TokenStream {
    item
}

/// Marks a middleware function. Like [`macro@debug_handler`], the function is
/// returned unchanged and any arguments are ignored.
#[proc_macro_attribute]
pub fn debug_middleware(_attr: TokenStream, item: TokenStream) -> TokenStream {
    item
}

/// Derives `TypedPath` for a type that stands for one route: the path
/// template is given with `#[typed_path("...")]`, and the fields of the type
/// are the path's parameters.
#[proc_macro_derive(TypedPath, attributes(typed_path))]
pub fn derive_typed_path(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::TypedPath, input)
}

/// Derives one `FromRef` implementation per field of a struct, so that each
/// field's type can be taken from the struct (as a clone of the field), for
/// example a part of the application state. A field marked
/// `#[from_ref(skip)]` gets none.
#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::FromRef, input)
}

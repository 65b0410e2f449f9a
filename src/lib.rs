// The crate's page; the macros' pages are under docs/rustdoc too. Their
// examples need the framework, which only the repository has (the stand-ins
// in platform/), so they run as doctests of tests/suites, not of this crate.
#![doc = include_str!("../docs/rustdoc/crate.md")]
// The catalogue of error messages closes the crate's page. Its examples are
// refused inputs, checked by tests/suites/tests/error_catalogue.rs, not doctests.
#![cfg_attr(all(doc, not(doctest)), doc = include_str!("../docs/ERRORS.md"))]

use proc_macro::TokenStream;

mod bridge;

use bridge::Derive;

#[doc = include_str!("../docs/rustdoc/from_request.md")]
#[proc_macro_derive(FromRequest, attributes(from_request))]
pub fn derive_from_request(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::FromRequest, input)
}

#[doc = include_str!("../docs/rustdoc/from_request_parts.md")]
#[proc_macro_derive(FromRequestParts, attributes(from_request))]
pub fn derive_from_request_parts(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::FromRequestParts, input)
}

#[doc = include_str!("../docs/rustdoc/debug_handler.md")]
#[proc_macro_attribute]
pub fn debug_handler(attr: TokenStream, item: TokenStream) -> TokenStream {
    #[cfg(feature = "debug-checks")]
    let item = bridge::expand_attribute(bridge::Attribute::DebugHandler, attr, item);
    #[cfg(not(feature = "debug-checks"))]
    let _ = attr;
    item
}

#[doc = include_str!("../docs/rustdoc/debug_middleware.md")]
#[proc_macro_attribute]
pub fn debug_middleware(attr: TokenStream, item: TokenStream) -> TokenStream {
    #[cfg(feature = "debug-checks")]
    let item = bridge::expand_attribute(bridge::Attribute::DebugMiddleware, attr, item);
    #[cfg(not(feature = "debug-checks"))]
    let _ = attr;
    item
}

#[doc = include_str!("../docs/rustdoc/typed_path.md")]
#[proc_macro_derive(TypedPath, attributes(typed_path))]
pub fn derive_typed_path(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::TypedPath, input)
}

#[doc = include_str!("../docs/rustdoc/from_ref.md")]
#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(input: TokenStream) -> TokenStream {
    bridge::expand(Derive::FromRef, input)
}

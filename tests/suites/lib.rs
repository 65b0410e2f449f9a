//! The examples of the README and of the macro crate's pages, run as this
//! crate's doctests: they need the framework, which the macro crate cannot
//! depend on (its package must build without this repository's stand-ins).

// Examples compile without a warning, as a user's code would.
#![doc(test(attr(deny(warnings), allow(dead_code))))]

/// Declares one private item per page, documented by the page, so that
/// rustdoc runs the page's examples.
macro_rules! pages {
    ($($name:ident = $file:literal,)*) => {$(
        #[cfg(doctest)]
        #[doc = include_str!(concat!("../../", $file))]
        struct $name;
    )*};
}

pages! {
    Readme = "README.md",
    CratePage = "docs/rustdoc/crate.md",
    FromRequest = "docs/rustdoc/from_request.md",
    FromRequestParts = "docs/rustdoc/from_request_parts.md",
    DebugHandler = "docs/rustdoc/debug_handler.md",
    DebugMiddleware = "docs/rustdoc/debug_middleware.md",
    TypedPath = "docs/rustdoc/typed_path.md",
    FromRef = "docs/rustdoc/from_ref.md",
}

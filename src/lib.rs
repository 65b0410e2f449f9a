//! Derive macros of the norvane web framework: `FromRequest` and
//! `FromRequestParts` make a struct or an enum a request extractor,
//! `TypedPath` ties a struct to a route path, and `FromRef` hands out the
//! fields of an application-state struct; `debug_handler` and
//! `debug_middleware` mark handlers and middleware, and with the feature
//! `debug-checks` check them at compile time in debug builds.
//!
//! Each derive hands its input to a C++ engine that `build.rs` compiles into
//! this crate, and returns what the engine makes of it: the implementation,
//! or a compile error at the offending tokens. The crate has no Rust
//! dependencies; building it needs a C++23 compiler (GCC 12 or later) and
//! `ar`. Every message a derive can report is explained, with its cause and
//! its fix, [at the end of this page](#error-messages-of-norvane-macros).
//!
//! # Dependencies of a service
//!
//! The generated code names the framework by absolute paths
//! (`::norvane::extract::FromRef`, `::norvane::async_trait`, ...), so a crate
//! that derives depends on `norvane`, and on the framework's extra package
//! `norvane_extra` when it derives `TypedPath`; it need not name this crate,
//! which the framework brings and re-exports: `FromRef`, `FromRequest` and
//! `FromRequestParts` in `norvane::extract`, under the names of the traits
//! they implement (one `use` brings both), `TypedPath` beside its trait in
//! `norvane_extra::routing`, and `norvane::debug_handler` and
//! `norvane::debug_middleware`.
//!
//! ```toml
//! [dependencies]
//! norvane = "..."       # the framework version you build on; it brings these macros
//! norvane_extra = "..." # only for TypedPath
//! ```
//!
//! ```rust
//! use norvane::extract::{FromRef, State};
//!
//! #[derive(Clone)]
//! struct Config {
//!     greeting: String,
//! }
//!
//! #[derive(FromRef)]
//! struct AppState {
//!     config: Config,
//! }
//!
//! // A handler that needs only the configuration.
//! async fn hello(State(config): State<Config>) -> String {
//!     config.greeting
//! }
//!
//! let state = AppState { config: Config { greeting: "hello".to_owned() } };
//! let reply = norvane::rt::block_on(hello(State(Config::from_ref(&state))));
//! assert_eq!(reply, "hello");
//! ```
//!
//! # Seeing what a derive writes
//!
//! While the environment variable `NORVANE_MACROS_DEBUG` is set (to any
//! value, the empty one included), every derive that succeeds prints the code
//! it writes to standard error, followed by a line feed; a derive that fails
//! prints nothing. The variable is read when the derive runs, that is while
//! the crate that derives compiles, so the crate must be rebuilt for the
//! echo to appear: cargo does not recompile a crate because the variable
//! changed.
//!
//! ```sh
//! touch src/main.rs && NORVANE_MACROS_DEBUG= cargo build
//! ```
//!
//! The command-line expander of this crate's repository does the same for a
//! file, without building anything: it expands every struct, enum or union
//! of the file whose `#[derive(...)]` names one of these derives, and prints
//! the generated code (laid out by `rustfmt` with `--format`), or each error
//! as `FILE:LINE:COL: error: MESSAGE`; `--help` tells the rest.
//!
//! ```sh
//! cmake --preset release && cmake --build --preset release --target norvane-expand
//! build/release/engine/norvane-expand --format examples/service.rs
//! ```
//!
//! The pages of the macros show what each writes for a small example, taken
//! from that output and laid out on lines.

// Examples compile without a warning, as a user's code would.
#![doc(test(attr(deny(warnings), allow(dead_code))))]
// The catalogue of error messages closes the crate's page. Its examples are
// refused inputs, checked by tests/error_catalogue.rs, not doctests.
#![cfg_attr(all(doc, not(doctest)), doc = include_str!("../docs/ERRORS.md"))]

use proc_macro::TokenStream;

// The README's Rust examples compile and run as this crate's doctests
// (private: a proc-macro crate exports nothing but its macros).
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
struct ReadmeDoctests;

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

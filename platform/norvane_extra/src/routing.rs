//! Routes named by types.

// The derive, under the name of the trait it implements.
pub use norvane_macros::TypedPath;

/// A type that stands for one route: its path template, with `:name` and
/// `*name` captures, is `PATH`. `#[derive(TypedPath)]` implements it, along
/// with `Display` (a value as the concrete path it names) and the framework's
/// `FromRequestParts` (a value from a request that was routed to `PATH`).
pub trait TypedPath {
    /// The route's path template, as the derive's attribute gives it.
    const PATH: &'static str;
}

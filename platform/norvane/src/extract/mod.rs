//! Types and traits that pull values out of a request or the application state.

mod from_ref;
mod state;

pub use from_ref::FromRef;
pub use state::State;

use crate::http::request::Parts;
use crate::response::IntoResponse;
use crate::BoxFuture;

/// Extracts a value from the request head (method, URI, headers) and the
/// application state `S`, without touching the body.
///
/// The method returns a boxed future rather than being an `async fn`, which is
/// what an `async fn` in an impl looks like once the framework's attribute has
/// boxed it.
pub trait FromRequestParts<S>: Sized {
    /// What the handler gets back when extraction fails.
    type Rejection: IntoResponse;

    /// Performs the extraction.
    fn from_request_parts<'a>(parts: &'a mut Parts, state: &'a S) -> BoxFuture<'a, Result<Self, Self::Rejection>>
    where
        Self: 'a;
}

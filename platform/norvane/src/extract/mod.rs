//! Types and traits that pull values out of a request or the application state.
//!
//! Two traits do the work. [`FromRequestParts`] extractors read the request
//! head (method, URI, headers, extensions) and may run in any number and
//! order; a [`FromRequest`] extractor takes the whole request, body included,
//! so a handler has at most one, last. Every head extractor is also a whole
//! request extractor, through the marker [`ViaParts`].

mod extension;
mod form;
mod from_ref;
mod params;
mod path;
mod query;
pub mod rejection;
mod state;

pub use extension::Extension;
pub use form::Form;
pub use from_ref::FromRef;
pub use params::{FromParams, Params, ParamsError};
pub use path::{Path, RouteCaptures};
pub use query::Query;
pub use state::State;
// The derives, each under the name of the trait it implements.
pub use norvane_macros::{FromRef, FromRequest, FromRequestParts};

use core::convert::Infallible;

use crate::async_trait;
use crate::body::Body;
use crate::http::request::Parts;
use crate::http::{HeaderMap, Method, Request, Uri};
use crate::response::IntoResponse;
use rejection::StringRejection;

/// Extracts a value from the request head and the application state `S`,
/// without touching the body.
///
/// A handler's arguments but the last, and a middleware's but the two last,
/// are such extractors; so are the fields of a struct that derives
/// `FromRequestParts`, and those of a `FromRequest` struct but the last.
#[diagnostic::on_unimplemented(
    label = "`{Self}` is no extractor of the request's head",
    note = "only the last argument of a handler, or the last field of a `#[derive(FromRequest)]` struct, may read the body: move an extractor such as `String` or `Form<T>` there, or extract a type that implements `FromRequestParts<{S}>`"
)]
#[async_trait]
pub trait FromRequestParts<S>: Sized {
    /// What the handler gets back when extraction fails.
    type Rejection: IntoResponse;

    /// Performs the extraction.
    async fn from_request_parts(parts: &mut Parts, state: &S) -> Result<Self, Self::Rejection>;
}

/// Extracts a value from the whole request, consuming its body, and the
/// application state `S`.
///
/// `M` tells the implementations apart: [`ViaRequest`] for extractors of the
/// whole request, [`ViaParts`] for the head extractors that are whole-request
/// extractors too. Callers leave it to inference.
#[diagnostic::on_unimplemented(
    label = "`{Self}` is no extractor of the request",
    note = "a handler's last argument may be any extractor: one of the request's head (`FromRequestParts<{S}>`) or of the whole request (`FromRequest<{S}>`), such as `String` or `Request`"
)]
#[async_trait]
pub trait FromRequest<S, M = ViaRequest>: Sized {
    /// What the handler gets back when extraction fails.
    type Rejection: IntoResponse;

    /// Performs the extraction.
    async fn from_request(req: Request<Body>, state: &S) -> Result<Self, Self::Rejection>;
}

/// Marks the [`FromRequest`] implementations written for the whole request.
#[derive(Debug)]
pub enum ViaRequest {}

/// Marks the [`FromRequest`] implementation every [`FromRequestParts`] type gets.
#[derive(Debug)]
pub enum ViaParts {}

#[async_trait]
impl<S, T> FromRequest<S, ViaParts> for T
where
    S: Send + Sync,
    T: FromRequestParts<S>,
{
    type Rejection = T::Rejection;

    async fn from_request(req: Request<Body>, state: &S) -> Result<T, T::Rejection> {
        let (mut parts, _body) = req.into_parts();
        T::from_request_parts(&mut parts, state).await
    }
}

/// Head pieces that extract as clones of themselves and cannot fail.
macro_rules! head_extractors {
    ($($ty:ty => |$parts:ident| $value:expr;)*) => {$(
        #[async_trait]
        impl<S: Send + Sync> FromRequestParts<S> for $ty {
            type Rejection = Infallible;

            async fn from_request_parts($parts: &mut Parts, _state: &S) -> Result<Self, Infallible> {
                Ok($value)
            }
        }
    )*};
}

head_extractors! {
    Method => |parts| parts.method;
    Uri => |parts| parts.uri.clone();
    HeaderMap => |parts| parts.headers.clone();
}

#[async_trait]
impl<S: Send + Sync> FromRequest<S> for Request<Body> {
    type Rejection = Infallible;

    async fn from_request(req: Request<Body>, _state: &S) -> Result<Self, Infallible> {
        Ok(req)
    }
}

#[async_trait]
impl<S: Send + Sync> FromRequest<S> for Body {
    type Rejection = Infallible;

    async fn from_request(req: Request<Body>, _state: &S) -> Result<Self, Infallible> {
        Ok(req.into_body())
    }
}

/// The extractor's value, or `None` where it refuses: never a rejection.
#[async_trait]
impl<S: Send + Sync, T: FromRequestParts<S>> FromRequestParts<S> for Option<T> {
    type Rejection = Infallible;

    async fn from_request_parts(parts: &mut Parts, state: &S) -> Result<Self, Infallible> {
        Ok(T::from_request_parts(parts, state).await.ok())
    }
}

/// The extractor's value, or its rejection for the handler to look at: never
/// a rejection itself.
#[async_trait]
impl<S: Send + Sync, T: FromRequestParts<S>> FromRequestParts<S> for Result<T, T::Rejection> {
    type Rejection = Infallible;

    async fn from_request_parts(parts: &mut Parts, state: &S) -> Result<Self, Infallible> {
        Ok(T::from_request_parts(parts, state).await)
    }
}

/// The whole-request extractor's value, or `None` where it refuses.
#[async_trait]
impl<S: Send + Sync, T: FromRequest<S>> FromRequest<S> for Option<T> {
    type Rejection = Infallible;

    async fn from_request(req: Request<Body>, state: &S) -> Result<Self, Infallible> {
        Ok(T::from_request(req, state).await.ok())
    }
}

/// The whole-request extractor's value, or its rejection.
#[async_trait]
impl<S: Send + Sync, T: FromRequest<S>> FromRequest<S> for Result<T, T::Rejection> {
    type Rejection = Infallible;

    async fn from_request(req: Request<Body>, state: &S) -> Result<Self, Infallible> {
        Ok(T::from_request(req, state).await)
    }
}

/// The body as text; a body that is not UTF-8 is refused.
#[async_trait]
impl<S: Send + Sync> FromRequest<S> for String {
    type Rejection = StringRejection;

    async fn from_request(req: Request<Body>, _state: &S) -> Result<Self, StringRejection> {
        String::from_utf8(req.into_body().into_bytes())
            .map_err(|error| StringRejection::InvalidUtf8 { valid_up_to: error.utf8_error().valid_up_to() })
    }
}

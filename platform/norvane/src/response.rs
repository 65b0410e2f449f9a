//! Responses, and turning handler results into them.

use core::convert::Infallible;

use crate::body::Body;
use crate::http::{HeaderMap, StatusCode};

/// A response: status, headers and body.
#[derive(Debug, Default, Clone, PartialEq, Eq)]
pub struct Response<B = Body> {
    status: StatusCode,
    headers: HeaderMap,
    body: B,
}

impl<B> Response<B> {
    /// A `200 OK` response without headers.
    pub fn new(body: B) -> Response<B> {
        Response { status: StatusCode::OK, headers: HeaderMap::new(), body }
    }

    /// The status.
    pub fn status(&self) -> StatusCode {
        self.status
    }

    /// The status, for changing.
    pub fn status_mut(&mut self) -> &mut StatusCode {
        &mut self.status
    }

    /// The headers.
    pub fn headers(&self) -> &HeaderMap {
        &self.headers
    }

    /// The headers, for changing.
    pub fn headers_mut(&mut self) -> &mut HeaderMap {
        &mut self.headers
    }

    /// The body.
    pub fn body(&self) -> &B {
        &self.body
    }

    /// Drops status and headers and keeps the body.
    pub fn into_body(self) -> B {
        self.body
    }
}

/// Turns a value into a [`Response`]. Handlers return it; extractors reject with it.
#[diagnostic::on_unimplemented(
    label = "`{Self}` is no response",
    note = "a handler returns a type that implements `IntoResponse`, such as `String`, `StatusCode`, `(StatusCode, String)`, `Response` or a `Result` of two of them"
)]
pub trait IntoResponse {
    /// Does the conversion.
    fn into_response(self) -> Response;
}

impl IntoResponse for Response {
    fn into_response(self) -> Response {
        self
    }
}

impl IntoResponse for Infallible {
    fn into_response(self) -> Response {
        match self {}
    }
}

impl IntoResponse for () {
    fn into_response(self) -> Response {
        Response::new(Body::empty())
    }
}

impl IntoResponse for StatusCode {
    fn into_response(self) -> Response {
        let mut response = ().into_response();
        *response.status_mut() = self;
        response
    }
}

impl IntoResponse for &'static str {
    fn into_response(self) -> Response {
        Body::from(self).into_response()
    }
}

impl IntoResponse for String {
    fn into_response(self) -> Response {
        Body::from(self).into_response()
    }
}

impl IntoResponse for Body {
    fn into_response(self) -> Response {
        let mut response = Response::new(self);
        response.headers_mut().insert("content-type", "text/plain; charset=utf-8");
        response
    }
}

impl<T: IntoResponse> IntoResponse for (StatusCode, T) {
    fn into_response(self) -> Response {
        let mut response = self.1.into_response();
        *response.status_mut() = self.0;
        response
    }
}

impl<T: IntoResponse, E: IntoResponse> IntoResponse for Result<T, E> {
    fn into_response(self) -> Response {
        match self {
            Ok(value) => value.into_response(),
            Err(error) => error.into_response(),
        }
    }
}

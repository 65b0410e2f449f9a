//! Requests and their head.

use super::{Extensions, HeaderMap, Method, Uri};
use crate::body::Body;

/// The head of a request: everything but the body.
#[derive(Debug, Default, Clone)]
pub struct Parts {
    /// The request method.
    pub method: Method,
    /// The request target.
    pub uri: Uri,
    /// The request headers.
    pub headers: HeaderMap,
    /// Values attached to the request by the application or the router.
    pub extensions: Extensions,
}

/// A request with a body of type `B`.
#[derive(Debug, Default, Clone)]
pub struct Request<B = Body> {
    head: Parts,
    body: B,
}

impl Request<Body> {
    /// Starts building a `GET /` request.
    pub fn builder() -> Builder {
        Builder::default()
    }
}

impl<B> Request<B> {
    /// A `GET /` request without headers carrying `body`.
    pub fn new(body: B) -> Request<B> {
        Request { head: Parts::default(), body }
    }

    /// Splits the request into its head and body.
    pub fn into_parts(self) -> (Parts, B) {
        (self.head, self.body)
    }

    /// Joins a head and a body back into a request.
    pub fn from_parts(head: Parts, body: B) -> Request<B> {
        Request { head, body }
    }

    /// The request method.
    pub fn method(&self) -> Method {
        self.head.method
    }

    /// The request target.
    pub fn uri(&self) -> &Uri {
        &self.head.uri
    }

    /// The request headers.
    pub fn headers(&self) -> &HeaderMap {
        &self.head.headers
    }

    /// The request headers, for changing.
    pub fn headers_mut(&mut self) -> &mut HeaderMap {
        &mut self.head.headers
    }

    /// The values attached to the request.
    pub fn extensions(&self) -> &Extensions {
        &self.head.extensions
    }

    /// The values attached to the request, for changing.
    pub fn extensions_mut(&mut self) -> &mut Extensions {
        &mut self.head.extensions
    }

    /// The body.
    pub fn body(&self) -> &B {
        &self.body
    }

    /// Drops the head and keeps the body.
    pub fn into_body(self) -> B {
        self.body
    }
}

/// Builds a [`Request`] step by step.
#[derive(Debug, Default, Clone)]
pub struct Builder {
    head: Parts,
}

impl Builder {
    /// Sets the method.
    pub fn method(mut self, method: Method) -> Builder {
        self.head.method = method;
        self
    }

    /// Sets the target, e.g. `/users/7?full=1`.
    pub fn uri(mut self, target: &str) -> Builder {
        self.head.uri = Uri::new(target);
        self
    }

    /// Appends a header.
    pub fn header(mut self, name: &str, value: &str) -> Builder {
        self.head.headers.append(name, value);
        self
    }

    /// Attaches a value, as [`Extensions::insert`] does.
    pub fn extension<T: Clone + Send + Sync + 'static>(mut self, value: T) -> Builder {
        self.head.extensions.insert(value);
        self
    }

    /// Finishes the request with `body`.
    pub fn body<B>(self, body: B) -> Request<B> {
        Request::from_parts(self.head, body)
    }
}

//! Middleware: an `async fn` that runs in front of a route's handler and
//! decides what becomes of the request.
//!
//! Its arguments are extractors, as a handler's are, followed by [`Next`],
//! the rest of the route: every extractor but the last reads the request's
//! head ([`FromRequestParts`]), the last may take the whole request
//! ([`FromRequest`]), usually the request itself, to hand on with
//! [`Next::run`]. It returns anything that is [`IntoResponse`], and its
//! future is `Send`. [`from_fn`] makes a layer of it, and
//! [`Router::route_layer`](crate::routing::Router::route_layer) puts the
//! layer in front of the routes.
//!
//! ```text
//! async fn require_key(headers: HeaderMap, request: Request, next: Next) -> Response {
//!     match headers.get("x-key") {
//!         Some("secret") => next.run(request).await,
//!         _ => StatusCode::UNAUTHORIZED.into_response(),
//!     }
//! }
//!
//! let app = Router::new().route("/", get(root)).route_layer(from_fn(require_key));
//! ```

use core::future::Future;
use core::marker::PhantomData;
use std::sync::Arc;

use crate::body::Body;
use crate::extract::{FromRequest, FromRequestParts};
use crate::http::Request;
use crate::response::{IntoResponse, Response};
use crate::routing::{extract_or_answer, for_each_arity, BoxedHandler, ErasedHandler, HandlerFuture};

/// The rest of the route behind a middleware: the next middleware, or the
/// handler.
pub struct Next {
    rest: Box<dyn FnOnce(Request<Body>) -> HandlerFuture<'static> + Send>,
}

impl Next {
    /// Runs the rest of the route on `request` and returns its response.
    pub async fn run(self, request: Request<Body>) -> Response {
        (self.rest)(request).await
    }
}

/// A middleware function with application state `S`: an `async fn` of
/// extractors and [`Next`] (see the module's page). `T` tells the
/// implementations apart by the arguments' types; callers leave it to
/// inference.
#[diagnostic::on_unimplemented(
    note = "a middleware is an `async fn` of extractors followed by `Next`, that returns a type that is `IntoResponse`, and whose future is `Send`: `#[debug_middleware]` on it, with the feature `debug-checks` of norvane, says which of these fails, and where"
)]
pub trait Middleware<T, S>: Clone + Send + Sync + 'static {
    /// Extracts the arguments from `request` and `state`, then runs the
    /// function with `next`; a refusing extractor's rejection is the answer.
    fn call<'a>(&'a self, request: Request<Body>, state: &'a S, next: Next) -> HandlerFuture<'a>;
}

impl<F, Fut, R, S> Middleware<((),), S> for F
where
    F: Fn(Next) -> Fut + Clone + Send + Sync + 'static,
    Fut: Future<Output = R> + Send,
    R: IntoResponse,
{
    fn call<'a>(&'a self, _request: Request<Body>, _state: &'a S, next: Next) -> HandlerFuture<'a> {
        Box::pin(async move { self(next).await.into_response() })
    }
}

/// The implementations for middleware of one to sixteen extractors before
/// `Next`: `$head` are the head extractors, `$last` the one before `Next`.
macro_rules! middleware {
    ($(($($head:ident)*) $last:ident;)*) => {$(
        #[allow(non_snake_case)]
        impl<F, Fut, R, S, M, $($head,)* $last> Middleware<(M, $($head,)* $last,), S> for F
        where
            F: Fn($($head,)* $last, Next) -> Fut + Clone + Send + Sync + 'static,
            Fut: Future<Output = R> + Send,
            R: IntoResponse,
            S: Send + Sync,
            $($head: FromRequestParts<S> + Send,)*
            $last: FromRequest<S, M> + Send,
        {
            fn call<'a>(&'a self, request: Request<Body>, state: &'a S, next: Next) -> HandlerFuture<'a> {
                Box::pin(async move {
                    #[allow(unused_mut)]
                    let (mut parts, body) = request.into_parts();
                    $(let $head = extract_or_answer!($head::from_request_parts(&mut parts, state));)*
                    let $last = extract_or_answer!($last::from_request(Request::from_parts(parts, body), state));
                    self($($head,)* $last, next).await.into_response()
                })
            }
        }
    )*};
}

for_each_arity!(middleware);

/// A middleware function made a layer by [`from_fn`].
pub struct FromFn<F, T> {
    f: F,
    arguments: PhantomData<fn() -> T>,
}

/// The layer that runs `f` in front of the routes it is put on.
pub fn from_fn<F, T>(f: F) -> FromFn<F, T> {
    FromFn { f, arguments: PhantomData }
}

/// A middleware with its argument types forgotten.
pub(crate) trait ErasedMiddleware<S>: Send + Sync {
    fn call<'a>(&'a self, request: Request<Body>, state: &'a S, next: Next) -> HandlerFuture<'a>;
}

impl<F: Middleware<T, S>, T, S> ErasedMiddleware<S> for FromFn<F, T> {
    fn call<'a>(&'a self, request: Request<Body>, state: &'a S, next: Next) -> HandlerFuture<'a> {
        self.f.call(request, state, next)
    }
}

impl<F, T: 'static> FromFn<F, T> {
    pub(crate) fn into_erased<S>(self) -> Arc<dyn ErasedMiddleware<S>>
    where
        F: Middleware<T, S>,
    {
        Arc::new(self)
    }
}

/// A handler with a middleware in front of it.
pub(crate) struct Layered<S> {
    layer: Arc<dyn ErasedMiddleware<S>>,
    inner: BoxedHandler<S>,
}

impl<S> Layered<S> {
    pub(crate) fn new(layer: Arc<dyn ErasedMiddleware<S>>, inner: BoxedHandler<S>) -> Layered<S> {
        Layered { layer, inner }
    }
}

impl<S: Clone + Send + Sync + 'static> ErasedHandler<S> for Layered<S> {
    fn call<'a>(&'a self, request: Request<Body>, state: &'a S) -> HandlerFuture<'a> {
        // The rest of the route outlives this call's borrows: it holds the
        // handler and a clone of the state.
        let (inner, state_of_rest) = (self.inner.clone(), state.clone());
        let next =
            Next { rest: Box::new(move |request| Box::pin(async move { inner.call(request, &state_of_rest).await })) };
        self.layer.call(request, state, next)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::extract::{Query, State};
    use crate::http::StatusCode;
    use crate::routing::{get, Router};

    async fn handler(State(trail): State<&'static str>) -> String {
        format!("{trail} handler")
    }

    async fn outer(request: Request, next: Next) -> String {
        let response = next.run(request).await;
        format!("outer({})", String::from_utf8_lossy(response.body().as_bytes()))
    }

    /// Needs `?n=<number>`: its refusal answers before the rest runs.
    async fn inner(Query(n): Query<u8>, request: Request, next: Next) -> Response {
        let response = next.run(request).await;
        (StatusCode::ACCEPTED, format!("inner{n}({})", String::from_utf8_lossy(response.body().as_bytes())))
            .into_response()
    }

    #[test]
    fn layers_run_outermost_last_added_and_may_answer_themselves() {
        let router = Router::new()
            .route("/", get(handler))
            .route_layer(from_fn(inner))
            .route_layer(from_fn(outer))
            .route("/bare", get(handler));
        let answer = |target: &str| {
            let response = router.call_blocking(Request::builder().uri(target).body(Body::empty()), &"state");
            (response.status().as_u16(), String::from_utf8(response.into_body().into_bytes()).unwrap())
        };
        assert_eq!(answer("/?n=7"), (200, "outer(inner7(state handler))".into()));
        // The query extractor of `inner` refuses: `outer` gets its rejection,
        // and the handler does not run.
        let (status, body) = answer("/?n=x");
        assert!(status == 200 && body.starts_with("outer(") && !body.contains("handler"), "{status} {body}");
        assert_eq!(answer("/bare"), (200, "state handler".into()));
    }
}

//! A router: route templates matched against request paths, the handlers
//! that answer them, and the captures they leave for the path extractor.
//!
//! A template is the path with variable segments: `:name` takes one
//! non-empty segment, `*name` the rest of the path (every segment after it,
//! joined with `/`); any other segment must be equal. The captures keep the
//! text as it stood in the path, still percent-encoded;
//! [`Path`](crate::extract::Path) decodes them.
//!
//! A handler is an `async fn` of at most 16 arguments that are extractors:
//! every one but the last a [`FromRequestParts`] extractor, the last any
//! [`FromRequest`] extractor (it may read the body); it returns anything that
//! is [`IntoResponse`], and its future is `Send`, as a runtime that moves
//! tasks between threads needs. An extractor that refuses answers with its
//! rejection, and the handler does not run. [`Router::route_layer`] puts
//! [middleware](crate::middleware) in front of the routes.
//!
//! ```text
//! async fn show(path: OrderPath, State(db): State<DbPool>) -> String { ... }
//! async fn create(State(db): State<DbPool>, body: String) -> (StatusCode, String) { ... }
//!
//! let app = Router::new().route("/orders/:id", get(show)).route("/orders", post(create));
//! ```

use core::future::Future;
use core::marker::PhantomData;
use core::pin::Pin;
use std::sync::Arc;

use crate::body::Body;
use crate::extract::{FromRequest, FromRequestParts, RouteCaptures};
use crate::http::{Method, Request, StatusCode};
use crate::middleware::{FromFn, Layered, Middleware};
use crate::response::{IntoResponse, Response};
use crate::rt::block_on;

/// The captures of `path` under the route template `template`, in the
/// template's order; `None` when the path does not match.
pub fn captures(template: &str, path: &str) -> Option<RouteCaptures> {
    let mut found = Vec::new();
    let mut segments = path.split('/');
    for piece in template.split('/') {
        if let Some(name) = piece.strip_prefix('*') {
            found.push((name, segments.by_ref().collect::<Vec<_>>().join("/")));
            return Some(found.into_iter().collect());
        }
        let segment = segments.next()?;
        match piece.strip_prefix(':') {
            Some(name) if !segment.is_empty() => found.push((name, segment.to_owned())),
            None if piece == segment => {}
            _ => return None,
        }
    }
    segments.next().is_none().then(|| found.into_iter().collect())
}

/// The future a handler returns once its arguments are bound.
pub type HandlerFuture<'a> = Pin<Box<dyn Future<Output = Response> + Send + 'a>>;

/// A function that answers requests with application state `S`: an `async
/// fn` of extractors (see the module's page). `T` tells the implementations
/// apart by the arguments' types; callers leave it to inference.
#[diagnostic::on_unimplemented(
    note = "a handler is an `async fn` of at most 16 extractors that returns a type that is `IntoResponse`, and whose future is `Send`: `#[debug_handler]` on it, with the feature `debug-checks` of norvane, says which of these fails, and where"
)]
pub trait Handler<T, S>: Clone + Send + Sync + 'static {
    /// Extracts the arguments from `request` and `state`, then runs the
    /// function; a refusing extractor's rejection is the answer.
    fn call<'a>(&'a self, request: Request<Body>, state: &'a S) -> HandlerFuture<'a>;
}

/// Unwraps an extraction or answers with its rejection.
macro_rules! extract_or_answer {
    ($extraction:expr) => {
        match $extraction.await {
            Ok(value) => value,
            Err(rejection) => return rejection.into_response(),
        }
    };
}
pub(crate) use extract_or_answer;

impl<F, Fut, R, S> Handler<(), S> for F
where
    F: Fn() -> Fut + Clone + Send + Sync + 'static,
    Fut: Future<Output = R> + Send,
    R: IntoResponse,
{
    fn call<'a>(&'a self, _request: Request<Body>, _state: &'a S) -> HandlerFuture<'a> {
        Box::pin(async move { self().await.into_response() })
    }
}

/// The implementations for handlers of one to sixteen arguments: `$head`
/// are the head extractors, `$last` the last argument. The extracted values
/// wait in the future for the ones after them, so they are `Send`.
macro_rules! handlers {
    ($(($($head:ident)*) $last:ident;)*) => {$(
        #[allow(non_snake_case)]
        impl<F, Fut, R, S, M, $($head,)* $last> Handler<(M, $($head,)* $last,), S> for F
        where
            F: Fn($($head,)* $last) -> Fut + Clone + Send + Sync + 'static,
            Fut: Future<Output = R> + Send,
            R: IntoResponse,
            S: Send + Sync,
            $($head: FromRequestParts<S> + Send,)*
            $last: FromRequest<S, M> + Send,
        {
            fn call<'a>(&'a self, request: Request<Body>, state: &'a S) -> HandlerFuture<'a> {
                Box::pin(async move {
                    #[allow(unused_mut)]
                    let (mut parts, body) = request.into_parts();
                    $(let $head = extract_or_answer!($head::from_request_parts(&mut parts, state));)*
                    let $last = extract_or_answer!($last::from_request(Request::from_parts(parts, body), state));
                    self($($head,)* $last).await.into_response()
                })
            }
        }
    )*};
}

/// Calls `$m!` with the argument lists of one to sixteen extractors, as
/// `(head types) last type;` each.
macro_rules! for_each_arity {
    ($m:ident) => {
        $m! {
            () T1;
            (T1) T2;
            (T1 T2) T3;
            (T1 T2 T3) T4;
            (T1 T2 T3 T4) T5;
            (T1 T2 T3 T4 T5) T6;
            (T1 T2 T3 T4 T5 T6) T7;
            (T1 T2 T3 T4 T5 T6 T7) T8;
            (T1 T2 T3 T4 T5 T6 T7 T8) T9;
            (T1 T2 T3 T4 T5 T6 T7 T8 T9) T10;
            (T1 T2 T3 T4 T5 T6 T7 T8 T9 T10) T11;
            (T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T11) T12;
            (T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T11 T12) T13;
            (T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T11 T12 T13) T14;
            (T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T11 T12 T13 T14) T15;
            (T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T11 T12 T13 T14 T15) T16;
        }
    };
}
pub(crate) use for_each_arity;

for_each_arity!(handlers);

/// A handler with its argument types forgotten, so that one route can hold
/// handlers of different arguments.
pub(crate) trait ErasedHandler<S>: Send + Sync {
    fn call<'a>(&'a self, request: Request<Body>, state: &'a S) -> HandlerFuture<'a>;
}

struct Erased<H, T>(H, PhantomData<fn() -> T>);

impl<H: Handler<T, S>, T, S> ErasedHandler<S> for Erased<H, T> {
    fn call<'a>(&'a self, request: Request<Body>, state: &'a S) -> HandlerFuture<'a> {
        self.0.call(request, state)
    }
}

pub(crate) type BoxedHandler<S> = Arc<dyn ErasedHandler<S>>;

fn boxed<H: Handler<T, S>, T: 'static, S: 'static>(handler: H) -> BoxedHandler<S> {
    Arc::new(Erased(handler, PhantomData))
}

/// The handlers of one route, by method.
pub struct MethodRouter<S> {
    handlers: Vec<(Method, BoxedHandler<S>)>,
}

impl<S> Clone for MethodRouter<S> {
    fn clone(&self) -> Self {
        MethodRouter { handlers: self.handlers.clone() }
    }
}

/// A route's handler for `method`.
pub fn on<H: Handler<T, S>, T: 'static, S: 'static>(method: Method, handler: H) -> MethodRouter<S> {
    MethodRouter { handlers: vec![(method, boxed(handler))] }
}

/// Declares the method functions and builders from one list.
macro_rules! method_functions {
    ($($name:ident => $method:ident,)*) => {
        $(
            #[doc = concat!("A route's handler for `", stringify!($method), "` requests.")]
            pub fn $name<H: Handler<T, S>, T: 'static, S: 'static>(handler: H) -> MethodRouter<S> {
                on(Method::$method, handler)
            }
        )*

        impl<S: 'static> MethodRouter<S> {
            $(
                #[doc = concat!("Adds the handler for `", stringify!($method), "` requests.")]
                pub fn $name<H: Handler<T, S>, T: 'static>(self, handler: H) -> MethodRouter<S> {
                    self.on(Method::$method, handler)
                }
            )*
        }
    };
}

method_functions! {
    get => Get,
    post => Post,
    put => Put,
    patch => Patch,
    delete => Delete,
}

impl<S: 'static> MethodRouter<S> {
    /// Adds the handler for `method`; the first one given for a method wins.
    pub fn on<H: Handler<T, S>, T: 'static>(mut self, method: Method, handler: H) -> MethodRouter<S> {
        self.handlers.push((method, boxed(handler)));
        self
    }

    /// The handler for `method`: a `HEAD` request runs the `GET` handler
    /// unless there is one of its own (the server sends no body for it).
    fn handler(&self, method: Method) -> Option<&BoxedHandler<S>> {
        let find = |wanted| self.handlers.iter().find(|(m, _)| *m == wanted).map(|(_, h)| h);
        find(method).or_else(|| if method == Method::Head { find(Method::Get) } else { None })
    }
}

/// What [`Router::map_response`] keeps.
type ResponseMap<S> = Arc<dyn Fn(&S, Response) -> Response + Send + Sync>;

/// Routes each request to the first route whose template matches its path.
pub struct Router<S> {
    routes: Vec<(String, MethodRouter<S>)>,
    map_response: Option<ResponseMap<S>>,
}

impl<S> Default for Router<S> {
    fn default() -> Self {
        Router { routes: Vec::new(), map_response: None }
    }
}

impl<S: 'static> Router<S> {
    /// A router without routes.
    pub fn new() -> Router<S> {
        Router::default()
    }

    /// Adds a route: requests whose path matches `template` go to the
    /// handler of their method in `methods`.
    pub fn route(mut self, template: &str, methods: MethodRouter<S>) -> Router<S> {
        self.routes.push((template.to_owned(), methods));
        self
    }

    /// Passes every answer, the router's own 404 and 405 included, through
    /// `f` with the state before it leaves: what the whole service adds to
    /// its responses.
    pub fn map_response(mut self, f: impl Fn(&S, Response) -> Response + Send + Sync + 'static) -> Router<S> {
        self.map_response = Some(Arc::new(f));
        self
    }

    /// Answers a request: the first route whose template matches and that
    /// has a handler for the request's method runs it, with the route's
    /// captures in the request's extensions. No matching template is a 404;
    /// templates that match but have no handler for the method, a 405 whose
    /// `allow` header lists the methods that those templates answer.
    pub async fn call(&self, mut request: Request<Body>, state: &S) -> Response {
        let path = request.uri().path().to_owned();
        let method = request.method();
        let mut matched = Vec::new();
        let mut chosen = None;
        for (template, methods) in &self.routes {
            if let Some(found) = captures(template, &path) {
                if let Some(handler) = methods.handler(method) {
                    chosen = Some((found, handler));
                    break;
                }
                matched.push(methods);
            }
        }
        let response = match chosen {
            Some((found, handler)) => {
                request.extensions_mut().insert(found);
                handler.call(request, state).await
            }
            None if !matched.is_empty() => {
                let allowed: Vec<&str> = Method::ALL
                    .into_iter()
                    .filter(|&method| matched.iter().any(|methods| methods.handler(method).is_some()))
                    .map(Method::as_str)
                    .collect();
                let mut response = StatusCode::METHOD_NOT_ALLOWED.into_response();
                response.headers_mut().insert("allow", allowed.join(", "));
                response
            }
            None => StatusCode::NOT_FOUND.into_response(),
        };
        match &self.map_response {
            Some(f) => f(state, response),
            None => response,
        }
    }

    /// [`Router::call`], run to completion on this thread.
    pub fn call_blocking(&self, request: Request<Body>, state: &S) -> Response {
        block_on(self.call(request, state))
    }
}

impl<S: Clone + Send + Sync + 'static> Router<S> {
    /// Puts the middleware `layer` in front of every handler of the routes
    /// added so far: it runs when one of them is chosen, and its [`Next`]
    /// runs the handler (or the middleware put in front of it before). The
    /// router's own 404 and 405 answers do not pass through it.
    ///
    /// [`Next`]: crate::middleware::Next
    pub fn route_layer<F: Middleware<T, S>, T: 'static>(mut self, layer: FromFn<F, T>) -> Router<S> {
        let layer = layer.into_erased();
        for (_, methods) in &mut self.routes {
            for (_, handler) in &mut methods.handlers {
                *handler = Arc::new(Layered::new(layer.clone(), handler.clone()));
            }
        }
        self
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::extract::{Path, State};

    #[test]
    #[allow(clippy::type_complexity)] // a table of cases
    fn templates_match_segment_by_segment() {
        let cases: [(&str, &str, Option<&[(&str, &str)]>); 7] = [
            ("/users/:id", "/users/7", Some(&[("id", "7")])),
            ("/users/:id", "/users/", None),
            ("/users/:id", "/users/7/posts", None),
            ("/files/*rest", "/files/a/b%20c", Some(&[("rest", "a/b%20c")])),
            ("/files/*rest", "/files/", Some(&[("rest", "")])),
            ("/a/:x/c", "/a/b/d", None),
            ("/", "/", Some(&[])),
        ];
        for (template, path, expected) in cases {
            let expected = expected.map(|pairs| pairs.iter().copied().collect::<RouteCaptures>());
            assert_eq!(captures(template, path), expected, "{template} {path}");
        }
    }

    async fn form() -> &'static str {
        "form"
    }

    async fn user(Path(id): Path<u32>, State(prefix): State<&'static str>) -> String {
        format!("{prefix} {id}")
    }

    async fn rename(Path(id): Path<u32>, name: String) -> (StatusCode, String) {
        (StatusCode::CREATED, format!("{id} is now {name}"))
    }

    #[test]
    fn a_request_goes_to_the_first_matching_route_and_method_with_its_captures() {
        let router = Router::<&'static str>::new()
            .route("/users/new", get(form))
            .route("/users/:id", get(user))
            // A later route of the same template adds a method.
            .route("/users/:id", put(rename))
            .map_response(|_, mut response| {
                response.headers_mut().insert("x-mapped", "1");
                response
            });
        let respond = |method, target: &str, body: &str| {
            let request = Request::builder().method(method).uri(target).body(Body::from(body));
            let response = router.call_blocking(request, &"user");
            assert_eq!(response.headers().get("x-mapped"), Some("1"), "{method} {target}");
            response
        };
        let answer = |method, target: &str, body: &str| {
            let response = respond(method, target, body);
            (response.status().as_u16(), String::from_utf8(response.into_body().into_bytes()).unwrap())
        };
        assert_eq!(answer(Method::Get, "/users/new", ""), (200, "form".into()));
        assert_eq!(answer(Method::Get, "/users/%37", ""), (200, "user 7".into()));
        assert_eq!(answer(Method::Head, "/users/7", ""), (200, "user 7".into()));
        assert_eq!(answer(Method::Put, "/users/7", "ann"), (201, "7 is now ann".into()));
        // The path extractor refuses before the body is read.
        assert_eq!(answer(Method::Put, "/users/x", "ann").0, 400);
        assert_eq!(answer(Method::Delete, "/users/7", "").0, 405);
        // `/users/new` matches `/users/:id` too, which has no POST either.
        assert_eq!(answer(Method::Post, "/users/new", "").0, 405);
        // Past `/users/new`, which has no PUT, to the route that has one.
        assert_eq!(answer(Method::Put, "/users/new", "bob").0, 400);
        assert_eq!(answer(Method::Get, "/teams/1", "").0, 404);
        // A 405 names what every template that matched answers: `/users/new`
        // matches both routes of `/users/:id` too; HEAD comes with GET.
        for (method, target, allow) in
            [(Method::Delete, "/users/7", "GET, HEAD, PUT"), (Method::Post, "/users/new", "GET, HEAD, PUT")]
        {
            let response = respond(method, target, "");
            assert_eq!(response.status().as_u16(), 405, "{method} {target}");
            assert_eq!(response.headers().get("allow"), Some(allow), "{method} {target}");
        }
        for (method, target) in [(Method::Get, "/users/7"), (Method::Get, "/teams/1")] {
            assert_eq!(respond(method, target, "").headers().get("allow"), None, "{method} {target}");
        }
        let posts_only = Router::<()>::new().route("/orders", post(form));
        let request = Request::builder().method(Method::Get).uri("/orders").body(Body::from(""));
        assert_eq!(posts_only.call_blocking(request, &()).headers().get("allow"), Some("POST"));
    }
}

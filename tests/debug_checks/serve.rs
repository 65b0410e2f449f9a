//! Handlers and middleware of every shape under the attributes, which check
//! them and find nothing wrong, served on a router; and items that are no
//! functions, which the attributes hand back as they are. Compiled as a test
//! of its own, in a debug and in a release build, and run.

#![deny(warnings)]

use std::io::{Read, Write};
use std::net::TcpStream;

use norvane::extract::rejection::QueryRejection;
use norvane::extract::{FromRef, FromRequest, FromRequestParts, Query, State};
use norvane::http::{HeaderMap, Method, Request, StatusCode};
use norvane::middleware::{from_fn, Next};
use norvane::response::{IntoResponse, Response};
use norvane::routing::{get, post, Router};
use norvane::serve::{Server, DEFAULT_ADDR};
use norvane::{debug_handler, debug_middleware};

#[derive(Clone)]
pub struct Config {
    greeting: &'static str,
}

#[derive(Clone, FromRef)]
pub struct AppState {
    config: Config,
    key: &'static str,
}

#[debug_handler]
async fn no_arguments() -> &'static str {
    "root"
}

// The state type inferred from `State<T>`.
#[debug_handler]
async fn inferred(State(state): State<AppState>, Query(n): Query<u32>, method: Method) -> String {
    format!("{} {n} {method:?}", state.config.greeting)
}

// A piece of the state: the state type given.
#[debug_handler(state = AppState)]
async fn given(State(config): State<Config>, body: String) -> (StatusCode, String) {
    (StatusCode::CREATED, format!("{} {body}", config.greeting))
}

#[debug_handler]
async fn optional(
    page: Option<Query<u32>>,
    checked: Result<Query<u8>, QueryRejection>,
    body: Option<String>,
) -> String {
    format!("{:?} {} {:?}", page.map(|Query(n)| n), checked.is_ok(), body)
}

#[derive(FromRequestParts)]
pub struct Head {
    method: Method,
    state: State<AppState>,
}

#[derive(FromRequest)]
pub struct Submission {
    query: Query<u32>,
    body: String,
}

// Derived extractors: `Head` extracts for `AppState` alone.
#[debug_handler(state = AppState)]
async fn derived(head: Head, submission: Submission) -> Result<String, StatusCode> {
    let State(state) = head.state;
    Ok(format!("{:?} {} {} {}", head.method, state.key, submission.query.0, submission.body))
}

#[debug_handler]
async fn opaque() -> impl IntoResponse {
    (StatusCode::ACCEPTED, "opaque")
}

#[debug_handler]
async fn r#match(Query(word): Query<String>) -> String {
    word
}

#[allow(clippy::too_many_arguments)]
#[debug_handler]
async fn sixteen(
    _h1: HeaderMap,
    _h2: HeaderMap,
    _h3: HeaderMap,
    _h4: HeaderMap,
    _h5: HeaderMap,
    _h6: HeaderMap,
    _h7: HeaderMap,
    _h8: HeaderMap,
    _h9: HeaderMap,
    _h10: HeaderMap,
    _h11: HeaderMap,
    _h12: HeaderMap,
    _h13: HeaderMap,
    _h14: HeaderMap,
    _h15: Method,
    body: String,
) -> String {
    format!("sixteen {body}")
}

// Deprecated, and its state too: the checks name neither where the compiler
// would report it.
#[deprecated = "a handler on its way out"]
#[derive(Clone)]
pub struct OldState;

#[allow(deprecated)]
#[debug_handler(state = OldState)]
#[deprecated = "use another route"]
async fn old_route(State(_state): State<OldState>) -> &'static str {
    "old"
}

// A handler a macro writes, its types fragments of the macro's input.
macro_rules! echo_handler {
    ($name:ident, $query:ty, $out:ty) => {
        #[debug_handler]
        async fn $name(Query(word): $query) -> $out {
            word
        }
    };
}
echo_handler!(from_a_macro, Query<String>, String);

// The state's key in `x-key`, or a 401.
#[debug_middleware(state = AppState)]
async fn require_key(State(state): State<AppState>, headers: HeaderMap, request: Request, next: Next) -> Response {
    if headers.get("x-key") != Some(state.key) {
        return StatusCode::UNAUTHORIZED.into_response();
    }
    next.run(request).await
}

#[debug_middleware]
async fn tag(request: Request, next: Next) -> Response {
    let mut response = next.run(request).await;
    response.headers_mut().insert("x-tagged", "1");
    response
}

#[debug_middleware]
async fn by_path(request: Request, next: norvane::middleware::Next) -> impl IntoResponse {
    next.run(request).await
}

// No functions: handed back as they are, whatever the arguments.
#[debug_handler(1 + )]
#[derive(Debug, PartialEq)]
struct NotAFunction(u8);

#[debug_middleware(what ever)]
impl NotAFunction {
    fn get(&self) -> u8 {
        self.0
    }
}

#[debug_handler(state = AppState)]
const NOT_A_FUNCTION: u8 = 5;

#[debug_middleware]
trait AlsoNotAFunction {
    fn provided(&self) -> u8 {
        6
    }
}

impl AlsoNotAFunction for NotAFunction {}

/// Sends `request` to the server at `addr` and returns the status, whether
/// the answer was tagged, and the body.
fn send(addr: std::net::SocketAddr, request: &str) -> (u16, bool, String) {
    let mut stream = TcpStream::connect(addr).unwrap();
    stream.write_all(request.as_bytes()).unwrap();
    let mut answer = String::new();
    stream.read_to_string(&mut answer).unwrap();
    let status = answer.split(' ').nth(1).and_then(|code| code.parse().ok()).unwrap_or(0);
    let (head, body) = answer.split_once("\r\n\r\n").unwrap_or((answer.as_str(), ""));
    (status, head.contains("x-tagged: 1"), body.to_owned())
}

#[test]
fn checked_handlers_and_middleware_serve() {
    let router = Router::new()
        .route("/", get(no_arguments))
        .route("/inferred", get(inferred))
        .route("/given", post(given))
        .route("/optional", post(optional))
        .route("/derived", post(derived))
        .route("/opaque", get(opaque))
        .route("/match", get(r#match))
        .route("/macro", get(from_a_macro))
        .route("/sixteen", post(sixteen))
        .route_layer(from_fn(by_path))
        .route_layer(from_fn(tag))
        .route("/keyed", get(no_arguments))
        .route_layer(from_fn(require_key));
    let state = AppState { config: Config { greeting: "hello" }, key: "k" };
    let server = Server::bind(DEFAULT_ADDR, router, state).unwrap().spawn().unwrap();
    let addr = server.local_addr();
    let request = |line: &str, body: &str| {
        format!("{line} HTTP/1.1\r\nHost: x\r\nx-key: k\r\nContent-Length: {}\r\n\r\n{body}", body.len())
    };
    let cases = [
        (request("GET /", ""), (200, true, "root")),
        (request("GET /inferred?n=3", ""), (200, true, "hello 3 Get")),
        (request("POST /given", "world"), (201, true, "hello world")),
        (request("POST /optional?x=a", "b"), (200, true, "None false Some(\"b\")")),
        (request("POST /derived?query=7", "text"), (200, true, "Post k 7 text")),
        (request("GET /opaque", ""), (202, true, "opaque")),
        (request("GET /match?word=w", ""), (200, true, "w")),
        (request("GET /macro?word=m", ""), (200, true, "m")),
        (request("POST /sixteen", "b"), (200, true, "sixteen b")),
        (request("GET /keyed", ""), (200, false, "root")),
        ("GET / HTTP/1.1\r\nHost: x\r\n\r\n".to_owned(), (401, false, "")),
    ];
    for (request, (status, tagged, body)) in cases {
        assert_eq!(send(addr, &request), (status, tagged, body.to_owned()), "{request}");
    }
    server.shutdown();

    #[allow(deprecated)]
    let old = norvane::rt::block_on(old_route(State(OldState)));
    assert_eq!(old, "old");
    assert_eq!(NotAFunction(4).get(), 4);
    assert_eq!(NOT_A_FUNCTION + NotAFunction(0).provided(), 11);
}

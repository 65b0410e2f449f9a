//! The server over real TCP on the loopback interface: handlers answer
//! through extractors and middleware, and requests that break the limits or the grammar get
//! their 4xx answer while the server goes on serving. Every read has a
//! timeout, so that a server that never answers fails the test instead of
//! hanging it.

use std::io::{Read, Write};
use std::net::{Shutdown, SocketAddr, TcpStream};
use std::time::Duration;

use norvane::extract::{Path, State};
use norvane::http::{HeaderMap, Request, StatusCode};
use norvane::middleware::{from_fn, Next};
use norvane::response::{IntoResponse, Response};
use norvane::routing::{get, Router};
use norvane::serve::{Limits, Running, Server, DEFAULT_ADDR};

async fn echo(Path(word): Path<String>, State(greeting): State<&'static str>) -> String {
    format!("{greeting} {word}")
}

async fn store(Path(word): Path<String>, body: String) -> (StatusCode, String) {
    (StatusCode::CREATED, format!("{word}={body}"))
}

/// Lets a request through to the route when its `x-key` is the greeting.
async fn require_key(State(key): State<&'static str>, headers: HeaderMap, request: Request, next: Next) -> Response {
    if headers.get("x-key") != Some(key) {
        return (StatusCode::UNAUTHORIZED, "no key").into_response();
    }
    let response = next.run(request).await;
    (response.status(), format!("{} (with key)", String::from_utf8_lossy(response.body().as_bytes()))).into_response()
}

async fn panics() -> String {
    panic!("a handler that fails")
}

async fn splits_headers() -> norvane::response::Response {
    let mut response = norvane::response::IntoResponse::into_response("x");
    response.headers_mut().insert("x-next", "a\r\nset-cookie: stolen=1");
    response
}

const LIMITS: Limits = Limits {
    request_line: 64,
    header_bytes: 256,
    headers: 8,
    body: 32,
    read_timeout: Duration::from_secs(10),
    connections: 16,
};

fn start(limits: Limits) -> Running {
    let router = Router::new()
        .route("/guarded/:word", get(echo))
        .route_layer(from_fn(require_key))
        .route("/echo/:word", get(echo).post(store))
        .route("/panic", get(panics))
        .route("/split", get(splits_headers));
    Server::bind(DEFAULT_ADDR, router, "hello").unwrap().limits(limits).spawn().unwrap()
}

fn connect(addr: SocketAddr) -> TcpStream {
    let stream = TcpStream::connect(addr).unwrap();
    stream.set_read_timeout(Some(Duration::from_secs(10))).unwrap();
    stream
}

/// The status and the body of the answer on `stream`, read to its end,
/// after any interim (1xx) answers.
fn answer(mut stream: TcpStream) -> (u16, String) {
    let mut bytes = Vec::new();
    stream.read_to_end(&mut bytes).expect("an answer before the client's timeout");
    let mut text = String::from_utf8_lossy(&bytes).into_owned();
    while text.starts_with("HTTP/1.1 1") {
        text = text.split_once("\r\n\r\n").map_or("", |(_, rest)| rest).to_owned();
    }
    let status = text.split(' ').nth(1).and_then(|code| code.parse().ok()).unwrap_or(0);
    let body = text.split_once("\r\n\r\n").map_or("", |(_, body)| body).to_owned();
    (status, body)
}

/// Sends `request` whole, closes the sending side, and reads the answer.
fn send(addr: SocketAddr, request: &[u8]) -> (u16, String) {
    let mut stream = connect(addr);
    stream.write_all(request).unwrap();
    stream.shutdown(Shutdown::Write).unwrap();
    answer(stream)
}

#[test]
fn requests_are_answered_or_refused_and_the_server_goes_on() {
    let server = start(LIMITS);
    let addr = server.local_addr();
    let long_target = format!("GET /echo/{} HTTP/1.1\r\nHost: x\r\n\r\n", "a".repeat(60));
    let big_header = format!("GET /echo/a HTTP/1.1\r\nHost: x\r\nx-big: {}\r\n\r\n", "b".repeat(250));
    let many_headers = format!("GET /echo/a HTTP/1.1\r\nHost: x\r\n{}\r\n", "x-n: 1\r\n".repeat(8));
    let cases: [(&str, &[u8], u16, Option<&str>); 29] = [
        ("plain GET", b"GET /echo/hi HTTP/1.1\r\nHost: x\r\n\r\n", 200, Some("hello hi")),
        (
            "middleware lets through",
            b"GET /guarded/hi HTTP/1.1\r\nHost: x\r\nx-key: hello\r\n\r\n",
            200,
            Some("hello hi (with key)"),
        ),
        ("middleware answers itself", b"GET /guarded/hi HTTP/1.1\r\nHost: x\r\n\r\n", 401, Some("no key")),
        ("bare LF line ends", b"GET /echo/hi HTTP/1.1\nHost: x\n\n", 200, Some("hello hi")),
        ("HTTP/1.0 without host", b"GET /echo/%C3%A9 HTTP/1.0\r\n\r\n", 200, Some("hello \u{e9}")),
        ("HEAD has no body", b"HEAD /echo/hi HTTP/1.1\r\nHost: x\r\n\r\n", 200, Some("")),
        ("a body", b"POST /echo/k HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nvalue", 201, Some("k=value")),
        (
            "100-continue",
            b"POST /echo/k HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 1\r\n\r\nv",
            201,
            Some("k=v"),
        ),
        ("rejected by an extractor", b"POST /echo/k HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\n\xff", 400, None),
        ("no route", b"GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, None),
        ("no handler for the method", b"DELETE /echo/hi HTTP/1.1\r\nHost: x\r\n\r\n", 405, None),
        ("a handler panics", b"GET /panic HTTP/1.1\r\nHost: x\r\n\r\n", 500, None),
        ("a header value with a line break", b"GET /split HTTP/1.1\r\nHost: x\r\n\r\n", 500, None),
        ("not a request line", b"GARBAGE\r\n\r\n", 400, None),
        ("two spaces", b"GET  /echo/hi HTTP/1.1\r\nHost: x\r\n\r\n", 400, None),
        ("a target without a slash", b"GET echo HTTP/1.1\r\nHost: x\r\n\r\n", 400, None),
        ("HTTP/1.1 without host", b"GET /echo/hi HTTP/1.1\r\n\r\n", 400, None),
        ("a header without a colon", b"GET /echo/hi HTTP/1.1\r\nHost x\r\n\r\n", 400, None),
        ("white space before the colon", b"GET /echo/hi HTTP/1.1\r\nHost : x\r\n\r\n", 400, None),
        ("a folded header line", b"GET /echo/hi HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", 400, None),
        (
            "lengths that differ",
            b"POST /echo/k HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
            400,
            None,
        ),
        (
            "a body shorter than its length",
            b"POST /echo/k HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\nab",
            400,
            None,
        ),
        ("a request line too long", long_target.as_bytes(), 414, None),
        ("a header too large", big_header.as_bytes(), 431, None),
        ("too many headers", many_headers.as_bytes(), 431, None),
        ("a body too large", b"POST /echo/k HTTP/1.1\r\nHost: x\r\nContent-Length: 33\r\n\r\n", 413, None),
        ("an unknown method", b"BREW /echo/hi HTTP/1.1\r\nHost: x\r\n\r\n", 501, None),
        (
            "a transfer coding",
            b"POST /echo/k HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
            501,
            None,
        ),
        ("another version", b"GET /echo/hi HTTP/2.0\r\nHost: x\r\n\r\n", 505, None),
    ];
    for (name, request, status, body) in cases {
        let (got, text) = send(addr, request);
        assert_eq!(got, status, "{name}: {text}");
        if let Some(body) = body {
            assert_eq!(text, body, "{name}");
        }
    }
    assert_eq!(send(addr, b"GET /echo/after HTTP/1.1\r\nHost: x\r\n\r\n"), (200, "hello after".into()));
    server.shutdown();
}

#[test]
fn a_client_that_does_not_finish_its_request_is_answered_408() {
    let server = start(Limits { read_timeout: Duration::from_millis(200), ..LIMITS });
    let mut slow = connect(server.local_addr());
    slow.write_all(b"GET /echo/hi HTTP/1.1\r\nHost: x\r\n").unwrap();
    assert_eq!(answer(slow).0, 408);
    assert_eq!(send(server.local_addr(), b"GET /echo/hi HTTP/1.1\r\nHost: x\r\n\r\n").0, 200);
    server.shutdown();
}

#[test]
fn connections_beyond_the_limit_are_answered_503() {
    let server = start(Limits { connections: 1, ..LIMITS });
    // Accepted first, so it holds the one place while it sends nothing.
    let mut first = connect(server.local_addr());
    assert_eq!(send(server.local_addr(), b"GET /echo/hi HTTP/1.1\r\nHost: x\r\n\r\n").0, 503);
    first.write_all(b"GET /echo/first HTTP/1.1\r\nHost: x\r\n\r\n").unwrap();
    assert_eq!(answer(first), (200, "hello first".into()));
    server.shutdown();
}

#[test]
fn refusing_clients_past_the_limit_holds_up_no_other() {
    let server = start(Limits { connections: 1, ..LIMITS });
    let addr = server.local_addr();
    let mut first = connect(addr);
    // Past the limit, clients that send nothing and keep their connection
    // open. A refusal that waited for each in turn, for a moment each, would
    // keep the next client waiting longer than its read timeout; it is
    // answered at once, if only with 503 while `first` holds the place.
    let silent: Vec<TcpStream> = (0..40).map(|_| connect(addr)).collect();
    let check = || send(addr, b"GET /echo/check HTTP/1.1\r\nHost: x\r\n\r\n");
    assert_eq!(check().0, 503);
    first.write_all(b"GET /echo/first HTTP/1.1\r\nHost: x\r\n\r\n").unwrap();
    assert_eq!(answer(first), (200, "hello first".into()));
    // The place is free once the thread of `first` has ended.
    let mut answered = check();
    for _ in 0..1000 {
        if answered.0 != 503 {
            break;
        }
        answered = check();
    }
    assert_eq!(answered, (200, "hello check".into()));
    for stream in silent {
        assert_eq!(answer(stream).0, 503);
    }
    server.shutdown();
}

//! Serving a [`Router`] over HTTP/1.1, on std's TCP alone.
//!
//! One thread a connection, one request a connection: every answer says
//! `connection: close` and the server closes after it. A request whose head
//! or body breaks the [`Limits`] is answered with a 4xx status and the
//! connection closed without reading further:
//!
//! | what | answer |
//! |---|---|
//! | a request line that is not `METHOD /target HTTP/1.x` | 400 |
//! | a request line longer than [`Limits::request_line`] | 414 |
//! | header lines longer together than [`Limits::header_bytes`], or more than [`Limits::headers`] of them | 431 |
//! | a malformed header line, a missing `Host` (HTTP/1.1), a bad `Content-Length` | 400 |
//! | a `Content-Length` above [`Limits::body`] | 413 |
//! | a request not complete within [`Limits::read_timeout`] of the connection | 408 |
//! | an unknown method, a `Transfer-Encoding` | 501 |
//! | a version other than 1.0 and 1.1 | 505 |
//! | more connections at once than [`Limits::connections`] | 503 |
//!
//! The server listens on exactly the address it is given, by default
//! [`DEFAULT_ADDR`]: the loopback interface with a port the system chooses.

use std::io::{self, Read, Write};
use std::net::{IpAddr, Ipv4Addr, Ipv6Addr, Shutdown, SocketAddr, TcpListener, TcpStream, ToSocketAddrs};
use std::panic::{self, AssertUnwindSafe};
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::{Arc, Condvar, Mutex};
use std::thread::{self, JoinHandle};
use std::time::{Duration, Instant};

use crate::body::Body;
use crate::http::{HeaderMap, Method, Request, StatusCode};
use crate::response::{IntoResponse, Response};
use crate::routing::Router;

/// Where a server listens unless told otherwise: the loopback interface,
/// with a port the system chooses ([`Server::local_addr`] tells which).
pub const DEFAULT_ADDR: &str = "127.0.0.1:0";

/// What one request may take of the server.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct Limits {
    /// Bytes of the request line, without its line end.
    pub request_line: usize,
    /// Bytes of all header lines together, without their line ends.
    pub header_bytes: usize,
    /// Number of header lines.
    pub headers: usize,
    /// Bytes of the body.
    pub body: usize,
    /// Time from the connection's accept to the last byte of its request:
    /// a client that sends slowly, or not at all, is answered 408.
    pub read_timeout: Duration,
    /// Connections served at once; one more is answered 503, on a thread of
    /// its own that lets the client read the answer, so that the server goes
    /// on accepting meanwhile. Past as many refusals at once, the answer is
    /// written without waiting for the client and the connection closed.
    pub connections: usize,
}

impl Default for Limits {
    fn default() -> Limits {
        Limits {
            request_line: 8 * 1024,
            header_bytes: 16 * 1024,
            headers: 100,
            body: 1024 * 1024,
            read_timeout: Duration::from_secs(10),
            connections: 64,
        }
    }
}

/// A router and its state, bound to an address and ready to serve.
pub struct Server<S> {
    listener: TcpListener,
    router: Router<S>,
    state: S,
    limits: Limits,
}

/// What every connection's thread reads.
struct Shared<S> {
    router: Router<S>,
    state: S,
    limits: Limits,
    open: Connections,
    /// The connections past the limit being answered 503.
    refusing: Connections,
}

impl<S: Send + Sync + 'static> Server<S> {
    /// Listens on `addr` ([`DEFAULT_ADDR`] for the loopback interface and
    /// any free port) for requests to `router`, whose handlers get `state`.
    pub fn bind(addr: impl ToSocketAddrs, router: Router<S>, state: S) -> io::Result<Server<S>> {
        Ok(Server::from_listener(TcpListener::bind(addr)?, router, state))
    }

    /// Serves on a listener bound already, for a caller that needs the
    /// address before it makes the state.
    pub fn from_listener(listener: TcpListener, router: Router<S>, state: S) -> Server<S> {
        Server { listener, router, state, limits: Limits::default() }
    }

    /// Replaces the default [`Limits`].
    pub fn limits(self, limits: Limits) -> Server<S> {
        Server { limits, ..self }
    }

    /// The address the server listens on, with the port the system chose.
    pub fn local_addr(&self) -> io::Result<SocketAddr> {
        self.listener.local_addr()
    }

    /// Serves on this thread until the process ends.
    pub fn run(self) {
        let (listener, shared) = self.into_shared();
        accept_loop(&listener, &shared, &AtomicBool::new(false));
    }

    /// Serves on a thread of its own until [`Running::shutdown`].
    pub fn spawn(self) -> io::Result<Running> {
        let addr = self.local_addr()?;
        let (listener, shared) = self.into_shared();
        let stop = Arc::new(AtomicBool::new(false));
        let thread = {
            let (stop, shared) = (Arc::clone(&stop), Arc::clone(&shared));
            thread::Builder::new()
                .name("norvane-accept".to_owned())
                .spawn(move || accept_loop(&listener, &shared, &stop))?
        };
        let wait_for_connections = Box::new(move || {
            shared.open.wait_for_none();
            shared.refusing.wait_for_none();
        });
        Ok(Running { addr, stop, thread: Some(thread), wait_for_connections })
    }

    fn into_shared(self) -> (TcpListener, Arc<Shared<S>>) {
        let Server { listener, router, state, limits } = self;
        let (open, refusing) = (Connections::default(), Connections::default());
        (listener, Arc::new(Shared { router, state, limits, open, refusing }))
    }
}

/// A server serving on its own thread.
pub struct Running {
    addr: SocketAddr,
    stop: Arc<AtomicBool>,
    thread: Option<JoinHandle<()>>,
    wait_for_connections: Box<dyn Fn() + Send>,
}

impl Running {
    /// The address the server listens on.
    pub fn local_addr(&self) -> SocketAddr {
        self.addr
    }

    /// Stops accepting, and returns once the connections being served or
    /// refused are answered and closed.
    pub fn shutdown(mut self) {
        self.stop_accepting();
        (self.wait_for_connections)();
    }

    fn stop_accepting(&mut self) {
        let Some(thread) = self.thread.take() else { return };
        self.stop.store(true, Ordering::SeqCst);
        // The accept loop looks at the flag when a connection comes: make one.
        let mut wake = self.addr;
        if wake.ip().is_unspecified() {
            wake.set_ip(match wake.ip() {
                IpAddr::V4(_) => IpAddr::V4(Ipv4Addr::LOCALHOST),
                IpAddr::V6(_) => IpAddr::V6(Ipv6Addr::LOCALHOST),
            });
        }
        if TcpStream::connect_timeout(&wake, Duration::from_secs(5)).is_ok() {
            let _ = thread.join();
        }
    }
}

impl Drop for Running {
    fn drop(&mut self) {
        self.stop_accepting();
    }
}

/// The number of connections being served, and a way to wait until none is.
#[derive(Default)]
struct Connections {
    count: Mutex<usize>,
    none_left: Condvar,
}

impl Connections {
    /// Counts one more connection, unless `limit` are open already.
    fn enter(&self, limit: usize) -> bool {
        let mut count = self.count.lock().unwrap_or_else(|e| e.into_inner());
        let admitted = *count < limit;
        *count += usize::from(admitted);
        admitted
    }

    fn leave(&self) {
        let mut count = self.count.lock().unwrap_or_else(|e| e.into_inner());
        *count -= 1;
        if *count == 0 {
            self.none_left.notify_all();
        }
    }

    fn wait_for_none(&self) {
        let count = self.count.lock().unwrap_or_else(|e| e.into_inner());
        drop(self.none_left.wait_while(count, |count| *count > 0).unwrap_or_else(|e| e.into_inner()));
    }
}

/// Counts a connection out when its thread ends, however it ends.
struct Admitted<S>(Arc<Shared<S>>);

impl<S> Drop for Admitted<S> {
    fn drop(&mut self) {
        self.0.open.leave();
    }
}

/// Counts a refusal out when its thread ends.
struct Refusing<S>(Arc<Shared<S>>);

impl<S> Drop for Refusing<S> {
    fn drop(&mut self) {
        self.0.refusing.leave();
    }
}

fn accept_loop<S: Send + Sync + 'static>(listener: &TcpListener, shared: &Arc<Shared<S>>, stop: &AtomicBool) {
    for stream in listener.incoming() {
        if stop.load(Ordering::SeqCst) {
            return;
        }
        let stream = match stream {
            Ok(stream) => stream,
            // Out of descriptors, a connection reset before it was taken:
            // the next one may do better.
            Err(error) => {
                eprintln!("norvane: accepting a connection failed: {error}");
                thread::sleep(Duration::from_millis(10));
                continue;
            }
        };
        if !shared.open.enter(shared.limits.connections) {
            refuse(stream, shared);
            continue;
        }
        let admitted = Admitted(Arc::clone(shared));
        let spawned = thread::Builder::new().name("norvane-connection".to_owned()).spawn(move || {
            serve_connection(&stream, &admitted.0);
            drop(admitted);
        });
        if let Err(error) = spawned {
            // The closure, and with it the count and the stream, is dropped.
            eprintln!("norvane: starting a connection's thread failed: {error}");
        }
    }
}

/// Answers a connection past the limit with 503 without holding up the
/// accept loop: on a thread of its own, which reads what the client sends
/// for a moment (see [`finish`]), while fewer refusals than the limit are
/// under way; else at once, written only as far as the socket takes it
/// without waiting, and closed.
fn refuse<S: Send + Sync + 'static>(stream: TcpStream, shared: &Arc<Shared<S>>) {
    let answer = || refusal(StatusCode::SERVICE_UNAVAILABLE, "too many connections");
    if !shared.refusing.enter(shared.limits.connections) {
        if stream.set_nonblocking(true).is_ok() {
            finish(&stream, answer(), false, false);
        }
        return;
    }
    let refusing = Refusing(Arc::clone(shared));
    let spawned = thread::Builder::new().name("norvane-refusal".to_owned()).spawn(move || {
        let _ = stream.set_write_timeout(Some(Duration::from_secs(1)));
        finish(&stream, answer(), false, true);
        drop(refusing);
    });
    if let Err(error) = spawned {
        // The closure, and with it the count and the stream, is dropped.
        eprintln!("norvane: starting a refusal's thread failed: {error}");
    }
}

fn serve_connection<S: Send + Sync + 'static>(stream: &TcpStream, shared: &Shared<S>) {
    let limits = &shared.limits;
    let _ = stream.set_write_timeout(Some(limits.read_timeout));
    let mut reader = Reader { stream, buffer: Vec::new(), start: 0, deadline: Instant::now() + limits.read_timeout };
    match read_request(&mut reader, limits) {
        Ok(request) => {
            let head_only = request.method() == Method::Head;
            let answer = panic::catch_unwind(AssertUnwindSafe(|| shared.router.call_blocking(request, &shared.state)));
            let response = answer.unwrap_or_else(|_| StatusCode::INTERNAL_SERVER_ERROR.into_response());
            finish(stream, response, head_only, false);
        }
        Err(Refused::Answer(status, why)) => finish(stream, refusal(status, why), false, true),
        Err(Refused::Gone) => {}
    }
}

/// A refusal's response: the status and a line saying why.
fn refusal(status: StatusCode, why: &str) -> Response {
    (status, format!("{why}\n")).into_response()
}

/// Why a request is not handed to the router.
#[derive(Debug)]
enum Refused {
    /// Answered with this status and text.
    Answer(StatusCode, &'static str),
    /// The client went away before its request was complete.
    Gone,
}

fn bad(why: &'static str) -> Refused {
    Refused::Answer(StatusCode::BAD_REQUEST, why)
}

/// Reads a connection's bytes, a line or a length at a time, until the
/// connection's deadline.
struct Reader<'a> {
    stream: &'a TcpStream,
    buffer: Vec<u8>,
    /// Where the unread bytes of `buffer` begin.
    start: usize,
    deadline: Instant,
}

impl Reader<'_> {
    /// Reads more bytes; false at the end of the stream.
    fn fill(&mut self) -> Result<bool, Refused> {
        self.buffer.drain(..self.start);
        self.start = 0;
        let mut chunk = [0u8; 8192];
        loop {
            let left = self.deadline.saturating_duration_since(Instant::now());
            if left.is_zero() {
                return Err(Refused::Answer(StatusCode::REQUEST_TIMEOUT, "the request did not arrive in time"));
            }
            self.stream.set_read_timeout(Some(left)).map_err(|_| Refused::Gone)?;
            match self.stream.read(&mut chunk) {
                Ok(0) => return Ok(false),
                Ok(n) => {
                    self.buffer.extend_from_slice(&chunk[..n]);
                    return Ok(true);
                }
                Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                Err(e) if matches!(e.kind(), io::ErrorKind::WouldBlock | io::ErrorKind::TimedOut) => {}
                Err(_) => return Err(Refused::Gone),
            }
        }
    }

    /// The next line, without its line end (CRLF, or a bare LF); `too_long`
    /// when it has more than `limit` bytes. `None` when the stream ends
    /// before the first byte.
    fn line(&mut self, limit: usize, too_long: Refused) -> Result<Option<Vec<u8>>, Refused> {
        let mut searched = 0;
        loop {
            let unread = &self.buffer[self.start..];
            if let Some(at) = unread[searched..].iter().position(|&b| b == b'\n').map(|at| at + searched) {
                let line = unread[..at].strip_suffix(b"\r").unwrap_or(&unread[..at]);
                if line.len() > limit {
                    return Err(too_long);
                }
                let line = line.to_vec();
                self.start += at + 1;
                return Ok(Some(line));
            }
            // A line end may still come after `limit` bytes and a CR.
            if unread.len() > limit + 1 {
                return Err(too_long);
            }
            searched = unread.len();
            if !self.fill()? {
                return if searched == 0 { Ok(None) } else { Err(bad("the request ended early")) };
            }
        }
    }

    /// Exactly `len` bytes.
    fn bytes(&mut self, len: usize) -> Result<Vec<u8>, Refused> {
        while self.buffer.len() - self.start < len {
            if !self.fill()? {
                return Err(bad("the body ended before its content-length"));
            }
        }
        let bytes = self.buffer[self.start..self.start + len].to_vec();
        self.start += len;
        Ok(bytes)
    }
}

/// A token of the grammar: method and header names.
fn is_token(text: &[u8]) -> bool {
    !text.is_empty() && text.iter().all(|&b| b.is_ascii_alphanumeric() || b"!#$%&'*+-.^_`|~".contains(&b))
}

fn read_request(reader: &mut Reader<'_>, limits: &Limits) -> Result<Request<Body>, Refused> {
    let too_long = Refused::Answer(StatusCode::URI_TOO_LONG, "the request line is too long");
    let line = reader.line(limits.request_line, too_long)?.ok_or(Refused::Gone)?;
    let (method, target, http_1_1) = request_line(&line)?;

    let mut headers = HeaderMap::new();
    let mut budget = limits.header_bytes;
    let too_large = || Refused::Answer(StatusCode::REQUEST_HEADER_FIELDS_TOO_LARGE, "the header fields are too large");
    loop {
        let line = reader.line(budget, too_large())?.ok_or_else(|| bad("the request ended early"))?;
        if line.is_empty() {
            break;
        }
        if headers.len() == limits.headers {
            return Err(too_large());
        }
        budget -= line.len();
        let (name, value) = header_line(&line)?;
        headers.append(name, value);
    }

    if http_1_1 && headers.get_all("host").count() != 1 {
        return Err(bad("an HTTP/1.1 request needs one host header"));
    }
    if headers.contains("transfer-encoding") {
        return Err(Refused::Answer(StatusCode::NOT_IMPLEMENTED, "transfer codings are not supported"));
    }
    let len = content_length(&headers)?;
    if len > limits.body {
        return Err(Refused::Answer(StatusCode::PAYLOAD_TOO_LARGE, "the body is too large"));
    }
    if let Some(expect) = headers.get("expect") {
        if !expect.eq_ignore_ascii_case("100-continue") {
            return Err(Refused::Answer(StatusCode::EXPECTATION_FAILED, "only 100-continue is understood"));
        }
        if http_1_1 && len > 0 {
            reader.stream.write_all(b"HTTP/1.1 100 Continue\r\n\r\n").map_err(|_| Refused::Gone)?;
        }
    }
    let body = reader.bytes(len)?;

    let mut builder = Request::builder().method(method).uri(&target);
    for (name, value) in headers.iter() {
        builder = builder.header(name, value);
    }
    Ok(builder.body(Body::from(body)))
}

/// The method, the target and whether the version is 1.1 (not 1.0).
fn request_line(line: &[u8]) -> Result<(Method, String, bool), Refused> {
    let malformed = || bad("the request line is not METHOD /target HTTP/1.1");
    let mut words = line.split(|&b| b == b' ');
    let (Some(method), Some(target), Some(version), None) = (words.next(), words.next(), words.next(), words.next())
    else {
        return Err(malformed());
    };
    let version = version.strip_prefix(b"HTTP/").ok_or_else(malformed)?;
    let http_1_1 = match version {
        b"1.1" => true,
        b"1.0" => false,
        [major, b'.', minor] if major.is_ascii_digit() && minor.is_ascii_digit() => {
            return Err(Refused::Answer(StatusCode::HTTP_VERSION_NOT_SUPPORTED, "only HTTP/1.0 and 1.1 are served"))
        }
        _ => return Err(malformed()),
    };
    if !target.starts_with(b"/") || !target.iter().all(|b| b.is_ascii_graphic()) {
        return Err(malformed());
    }
    if !is_token(method) {
        return Err(malformed());
    }
    let method = std::str::from_utf8(method).ok().and_then(Method::from_name);
    let method = method.ok_or(Refused::Answer(StatusCode::NOT_IMPLEMENTED, "the method is not supported"))?;
    // Graphic ASCII is UTF-8.
    Ok((method, String::from_utf8_lossy(target).into_owned(), http_1_1))
}

/// A header line's name and value, the value without the white space around it.
fn header_line(line: &[u8]) -> Result<(String, String), Refused> {
    let at = line.iter().position(|&b| b == b':').ok_or_else(|| bad("a header line has no colon"))?;
    let (name, value) = (&line[..at], &line[at + 1..]);
    // A line that starts with white space continues the one before: an old
    // form that nothing needs and that hides headers from other readers.
    if !is_token(name) {
        return Err(bad("a header name is malformed"));
    }
    let value = value.trim_ascii();
    if value.iter().any(|&b| b.is_ascii_control() && b != b'\t') {
        return Err(bad("a header value holds a control character"));
    }
    let value = std::str::from_utf8(value).map_err(|_| bad("a header value is not UTF-8"))?;
    Ok((String::from_utf8_lossy(name).into_owned(), value.to_owned()))
}

/// The body's length: 0 without the header; every value given must agree.
fn content_length(headers: &HeaderMap) -> Result<usize, Refused> {
    let mut length = None;
    for value in headers.get_all("content-length").flat_map(|v| v.split(',')) {
        let value = value.trim();
        if value.is_empty() || !value.bytes().all(|b| b.is_ascii_digit()) {
            return Err(bad("the content-length is not a number"));
        }
        // Too many digits for a usize is too large for any limit.
        let parsed = value.parse::<usize>().unwrap_or(usize::MAX);
        if length.is_some_and(|seen| seen != parsed) {
            return Err(bad("the content-length values differ"));
        }
        length = Some(parsed);
    }
    Ok(length.unwrap_or(0))
}

/// Writes `response` and closes the connection. After a refusal the rest of
/// the request is read and dropped for a moment, so that closing with unread
/// bytes does not reset the connection before the client reads the answer.
fn finish(stream: &TcpStream, response: Response, head_only: bool, refused: bool) {
    let bytes = match encode(&response, head_only) {
        Some(bytes) => bytes,
        None => encode(&refusal(StatusCode::INTERNAL_SERVER_ERROR, "the response is malformed"), false)
            .expect("a refusal is well-formed"),
    };
    let mut writer = stream;
    if writer.write_all(&bytes).and_then(|()| writer.flush()).is_err() {
        return;
    }
    let _ = stream.shutdown(Shutdown::Write);
    if refused {
        let deadline = Instant::now() + Duration::from_millis(500);
        let mut sink = [0u8; 8192];
        let mut left: usize = 1024 * 1024;
        while left > 0 {
            let time = deadline.saturating_duration_since(Instant::now());
            if time.is_zero() || stream.set_read_timeout(Some(time)).is_err() {
                break;
            }
            match (&*stream).read(&mut sink) {
                Ok(0) | Err(_) => break,
                Ok(n) => left = left.saturating_sub(n),
            }
        }
    }
}

/// The response as it goes on the wire; `None` when a header name or value
/// could not be written as it stands (a line break in a value would start a
/// header, or a response, of its own).
fn encode(response: &Response, head_only: bool) -> Option<Vec<u8>> {
    let status = response.status();
    let code = status.as_u16();
    let mut out = format!("HTTP/1.1 {code} {}\r\n", status.canonical_reason().unwrap_or("")).into_bytes();
    for (name, value) in response.headers().iter() {
        if !is_token(name.as_bytes()) || value.bytes().any(|b| b.is_ascii_control() && b != b'\t') {
            return None;
        }
        // The server frames the message itself.
        if ["content-length", "transfer-encoding", "connection"].iter().any(|own| name.eq_ignore_ascii_case(own)) {
            continue;
        }
        out.extend_from_slice(format!("{name}: {value}\r\n").as_bytes());
    }
    let bodiless = code < 200 || code == 204 || code == 304;
    if !bodiless {
        out.extend_from_slice(format!("content-length: {}\r\n", response.body().len()).as_bytes());
    }
    out.extend_from_slice(b"connection: close\r\n\r\n");
    if !bodiless && !head_only {
        out.extend_from_slice(response.body().as_bytes());
    }
    Some(out)
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn responses_are_framed_by_the_server_and_never_split() {
        let mut response = (StatusCode::CREATED, "made").into_response();
        response.headers_mut().insert("Content-Length", "99");
        response.headers_mut().insert("x-id", "7");
        let text = |bytes: Option<Vec<u8>>| bytes.map(|b| String::from_utf8(b).unwrap());
        assert_eq!(
            text(encode(&response, false)).as_deref(),
            Some(
                "HTTP/1.1 201 Created\r\ncontent-type: text/plain; charset=utf-8\r\nx-id: 7\r\n\
                 content-length: 4\r\nconnection: close\r\n\r\nmade"
            )
        );
        // HEAD gets the length of the body it does not get.
        assert!(text(encode(&response, true)).unwrap().ends_with("content-length: 4\r\nconnection: close\r\n\r\n"));
        assert_eq!(
            text(encode(&StatusCode::NO_CONTENT.into_response(), false)).as_deref(),
            Some("HTTP/1.1 204 No Content\r\nconnection: close\r\n\r\n")
        );
        for (name, value) in [("x-next", "a\r\nset-cookie: b"), ("bad name", "1"), ("x-nul", "a\0")] {
            response.headers_mut().insert(name, value);
            assert_eq!(encode(&response, false), None, "{name:?}: {value:?}");
            response.headers_mut().remove(name);
        }
    }

    #[test]
    fn content_lengths_must_be_digits_and_agree() {
        let cases: [(&[&str], Result<usize, ()>); 7] = [
            (&[], Ok(0)),
            (&["12"], Ok(12)),
            (&["12", "12"], Ok(12)),
            (&["12, 12"], Ok(12)),
            (&["12", "13"], Err(())),
            (&["+12"], Err(())),
            (&["99999999999999999999999"], Ok(usize::MAX)),
        ];
        for (values, expected) in cases {
            let mut headers = HeaderMap::new();
            values.iter().for_each(|v| headers.append("Content-Length", *v));
            assert_eq!(content_length(&headers).map_err(|_| ()), expected, "{values:?}");
        }
    }
}

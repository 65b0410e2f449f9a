//! A small orders service that uses every derive of the crate.
//!
//! - `AppState` derives `FromRef`: a handler asks for `State<Config>` or
//!   `State<DbPool>` while the service runs with the whole state.
//! - `OrderPath` and `Health` derive `TypedPath`: the router matches their
//!   `PATH`, the handler gets the parsed path, and links are written by
//!   displaying a value.
//! - `Listing` derives `FromRequestParts` through `Query`; `NewOrder`
//!   derives `FromRequest` field by field, its last field taking the body.
//!
//! It runs on the stand-in framework in platform/norvane, whose server
//! answers HTTP/1.1 on the address it is given.
//!
//! ```text
//! cargo run --example service                       # serves on a free port, sends its demo requests, exits
//! cargo run --example service -- serve [ADDR]      # serves on ADDR (default 127.0.0.1:0) until stopped
//! ```

use std::io::{self, Read, Write};
use std::net::{SocketAddr, TcpListener, TcpStream};
use std::process::ExitCode;
use std::sync::Arc;
use std::time::Duration;

use norvane::extract::rejection::PathRejection;
use norvane::extract::{FromParams, FromRef, FromRequest, FromRequestParts, Params, ParamsError, Query, State};
use norvane::http::{Method, StatusCode};
use norvane::response::{IntoResponse, Response};
use norvane::routing::{get, Router};
use norvane::serve::{Server, DEFAULT_ADDR};
use norvane_extra::routing::TypedPath;

/// A handle on a connection pool: cloning it shares the pool.
#[derive(Clone)]
struct DbPool(Arc<Pool>);

struct Pool {
    url: String,
    max_connections: u32,
}

#[derive(Clone)]
struct Config {
    /// Where the service listens, for the links it writes.
    listen: SocketAddr,
    page_size: u32,
}

/// Not `Clone` on purpose: it stays inside `AppState`.
struct SigningKey(Vec<u8>);

impl SigningKey {
    /// The key used when `SERVICE_SIGNING_KEY` is not set: fine for trying
    /// the example, never for a deployment.
    const DEVELOPMENT: &'static str = "k3y!";

    /// The key from the `SERVICE_SIGNING_KEY` setting.
    fn from_setting() -> SigningKey {
        let key = std::env::var("SERVICE_SIGNING_KEY").unwrap_or_else(|_| SigningKey::DEVELOPMENT.to_owned());
        SigningKey(key.into_bytes())
    }
}

#[derive(FromRef)]
struct AppState {
    db: DbPool,
    config: Config,
    service_name: &'static str,
    /// Handlers never get the key; only the service itself signs.
    #[from_ref(skip)]
    signing_key: SigningKey,
}

/// `/orders/:id`: one order.
#[derive(TypedPath, Debug)]
#[typed_path("/orders/:id", rejection(NotFound))]
struct OrderPath {
    id: u32,
}

impl FromParams for OrderPath {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(OrderPath { id: params.parse("id")? })
    }
}

#[derive(TypedPath)]
#[typed_path("/health")]
struct Health;

/// A path that does not name an order.
struct NotFound;

impl From<PathRejection> for NotFound {
    fn from(_: PathRejection) -> NotFound {
        NotFound
    }
}

impl IntoResponse for NotFound {
    fn into_response(self) -> Response {
        (StatusCode::NOT_FOUND, "no such order").into_response()
    }
}

/// `?page=N`, the page of a listing; the first page when absent.
#[derive(FromRequestParts)]
#[from_request(via(Query))]
struct Listing {
    page: u32,
}

impl FromParams for Listing {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(Listing { page: params.get("page").map_or(Ok(1), |_| params.parse("page"))? })
    }
}

/// A new order: the request's method, the state's configuration, and the
/// order's text as the body. `State<Config>` alone would make `Config` the
/// state type; `state(AppState)` says which state the service runs with.
#[derive(FromRequest)]
#[from_request(state(AppState))]
struct NewOrder {
    method: Method,
    config: State<Config>,
    body: String,
}

async fn show_order(path: OrderPath, State(db): State<DbPool>) -> String {
    format!("order {} from {} (link: {path})", path.id, db.0.url)
}

async fn health(_: Health, State(name): State<&'static str>, State(db): State<DbPool>) -> String {
    format!("{name} is up; the pool allows {} connections", db.0.max_connections)
}

/// How many orders a listing links to.
const LINKS: u32 = 3;

/// The id of the first order on `page`, if the page exists: pages count
/// from 1, and every order on one has an id.
fn first_on_page(page: u32, page_size: u32) -> Option<u32> {
    let first = page.checked_sub(1)?.checked_mul(page_size)?.checked_add(1)?;
    first.checked_add(LINKS - 1).map(|_| first)
}

async fn list_orders(listing: Listing, State(config): State<Config>) -> Result<String, (StatusCode, String)> {
    let Some(first) = first_on_page(listing.page, config.page_size) else {
        let last = (u32::MAX - LINKS) / config.page_size.max(1) + 1;
        return Err((
            StatusCode::BAD_REQUEST,
            format!("page {} is out of range: pages run from 1 to {last}", listing.page),
        ));
    };
    let links: Vec<String> =
        (first..first + LINKS).map(|id| format!("http://{}{}", config.listen, OrderPath { id })).collect();
    Ok(format!("page {}: {}", listing.page, links.join(" ")))
}

async fn create_order(order: NewOrder) -> (StatusCode, String) {
    let answer = format!("{} accepted {:?}; pages hold {} orders", order.method, order.body, order.config.0.page_size);
    (StatusCode::CREATED, answer)
}

fn router() -> Router<AppState> {
    Router::new()
        .route(Health::PATH, get(health))
        .route(OrderPath::PATH, get(show_order))
        .route("/orders", get(list_orders).post(create_order))
        // Only the service signs: handlers never see the key.
        .map_response(|state: &AppState, mut response: Response| {
            let signature = sign(response.body().as_bytes(), &state.signing_key);
            response.headers_mut().insert("x-signature", format!("{signature:08x}"));
            response
        })
}

/// A toy checksum standing in for a real signature.
fn sign(bytes: &[u8], key: &SigningKey) -> u32 {
    bytes
        .iter()
        .zip(key.0.iter().cycle())
        .fold(0x811c_9dc5, |h: u32, (b, k)| (h ^ u32::from(b ^ k)).wrapping_mul(0x0100_0193))
}

/// The service on `addr`, with its state.
fn bind(addr: &str) -> io::Result<Server<AppState>> {
    let listener = TcpListener::bind(addr)?;
    let state = AppState {
        db: DbPool(Arc::new(Pool { url: "postgres://localhost/orders".to_owned(), max_connections: 16 })),
        config: Config { listen: listener.local_addr()?, page_size: 20 },
        service_name: "orders-api",
        signing_key: SigningKey::from_setting(),
    };
    Ok(Server::from_listener(listener, router(), state))
}

/// The demo's requests, with the status each must get and the start of a
/// line its answer must hold.
const DEMO: [(&str, &str, &str, u16, &str); 11] = [
    ("GET", "/health", "", 200, "orders-api is up; the pool allows 16 connections"),
    ("GET", "/orders/42", "", 200, "order 42 from postgres://localhost/orders (link: /orders/42)"),
    ("GET", "/orders/forty-two", "", 404, "no such order"),
    ("GET", "/orders?page=2", "", 200, "page 2: http://"),
    ("GET", "/orders?page=214748365", "", 200, "page 214748365: http://"),
    ("GET", "/orders?page=0", "", 400, "page 0 is out of range: pages run from 1 to 214748365"),
    ("GET", "/orders?page=214748366", "", 400, "page 214748366 is out of range: pages run from 1 to 214748365"),
    ("POST", "/orders", "two books", 201, "POST accepted \"two books\"; pages hold 20 orders"),
    ("DELETE", "/orders", "", 405, "allow: GET, HEAD, POST"),
    ("DELETE", "/orders/42", "", 405, "allow: GET, HEAD"),
    ("GET", "/customers", "", 404, "content-length: 0"),
];

/// Sends one request over a connection of its own and reads the whole answer.
fn exchange(addr: SocketAddr, method: &str, target: &str, body: &str) -> io::Result<String> {
    let mut stream = TcpStream::connect(addr)?;
    stream.set_read_timeout(Some(Duration::from_secs(10)))?;
    let length = body.len();
    write!(stream, "{method} {target} HTTP/1.1\r\nhost: {addr}\r\ncontent-length: {length}\r\n\r\n{body}")?;
    let mut answer = String::new();
    stream.read_to_string(&mut answer)?;
    Ok(answer)
}

/// Serves on a free loopback port, sends the demo's requests to itself over
/// TCP, prints each exchange, and stops.
fn demo() -> io::Result<bool> {
    let server = bind(DEFAULT_ADDR)?.spawn()?;
    let addr = server.local_addr();
    println!("listening on http://{addr}");
    let mut all_as_expected = true;
    for (method, target, body, expected, line) in DEMO {
        println!(
            "\n> {method} {target} HTTP/1.1{}",
            if body.is_empty() { String::new() } else { format!(" [{body}]") }
        );
        let answer = exchange(addr, method, target, body)?;
        for line in answer.lines() {
            println!("< {line}");
        }
        let status = answer.split(' ').nth(1).and_then(|code| code.parse::<u16>().ok());
        if status != Some(expected) {
            eprintln!("service: {method} {target} was answered {status:?}, not {expected}");
            all_as_expected = false;
        }
        if !answer.lines().any(|l| l.starts_with(line)) {
            eprintln!("service: the answer to {method} {target} has no line that starts with {line:?}");
            all_as_expected = false;
        }
    }
    server.shutdown();
    Ok(all_as_expected)
}

fn main() -> ExitCode {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let outcome = match args.iter().map(String::as_str).collect::<Vec<_>>()[..] {
        [] => demo(),
        ["serve"] | ["serve", _] => bind(args.get(1).map_or(DEFAULT_ADDR, String::as_str)).and_then(|server| {
            println!("listening on http://{}", server.local_addr()?);
            server.run();
            Ok(true)
        }),
        _ => {
            eprintln!("usage: service [serve [ADDR]]");
            return ExitCode::from(2);
        }
    };
    match outcome {
        Ok(true) => ExitCode::SUCCESS,
        Ok(false) => ExitCode::FAILURE,
        Err(error) => {
            eprintln!("service: {error}");
            ExitCode::FAILURE
        }
    }
}

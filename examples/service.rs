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
//! Runs against the stand-in framework in platform/norvane: the requests are
//! made up in `main` and every future is driven by `block_on`.
//!
//! ```text
//! cargo run --example service
//! ```

use std::sync::Arc;

use norvane::body::Body;
use norvane::extract::rejection::PathRejection;
use norvane::extract::{FromParams, FromRef, FromRequest, FromRequestParts, Params, ParamsError, Query, State};
use norvane::http::{Method, Request, StatusCode};
use norvane::response::{IntoResponse, Response};
use norvane::routing::Router;
use norvane::rt::block_on;
use norvane_macros::TypedPath;

/// A handle on a connection pool: cloning it shares the pool.
#[derive(Clone)]
struct DbPool(Arc<Pool>);

struct Pool {
    url: String,
    max_connections: u32,
}

#[derive(Clone)]
struct Config {
    listen: String,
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

async fn list_orders(listing: Listing, State(config): State<Config>) -> String {
    let first = (listing.page - 1) * config.page_size + 1;
    let links: Vec<String> = (first..first + 3).map(|id| OrderPath { id }.to_string()).collect();
    format!("page {} on {}: {}", listing.page, config.listen, links.join(" "))
}

async fn create_order(order: NewOrder) -> String {
    format!("{} accepted {:?}; pages hold {} orders", order.method, order.body, order.config.0.page_size)
}

/// Runs a handler of one request-parts extractor and a state piece.
fn parts_route<T, P, F>(handler: fn(T, State<P>) -> F) -> impl Fn(Request<Body>, &AppState) -> Response
where
    T: FromRequestParts<AppState>,
    State<P>: FromRequestParts<AppState>,
    F: std::future::Future<Output = String>,
{
    move |request, state| {
        let (mut parts, _) = request.into_parts();
        block_on(async {
            let first = match T::from_request_parts(&mut parts, state).await {
                Ok(value) => value,
                Err(rejection) => return rejection.into_response(),
            };
            match State::<P>::from_request_parts(&mut parts, state).await {
                Ok(piece) => handler(first, piece).await.into_response(),
                Err(rejection) => rejection.into_response(),
            }
        })
    }
}

fn router() -> Router<AppState> {
    Router::new()
        .route(<Health as norvane_extra::routing::TypedPath>::PATH, |request, state| {
            let (mut parts, _) = request.into_parts();
            block_on(async {
                match (
                    Health::from_request_parts(&mut parts, state).await,
                    State::from_request_parts(&mut parts, state).await,
                    State::from_request_parts(&mut parts, state).await,
                ) {
                    (Ok(path), Ok(name), Ok(db)) => health(path, name, db).await.into_response(),
                    _ => StatusCode::INTERNAL_SERVER_ERROR.into_response(),
                }
            })
        })
        .route(<OrderPath as norvane_extra::routing::TypedPath>::PATH, parts_route(show_order))
        .route("/orders", |request, state| {
            if request.method() == Method::Post {
                match block_on(NewOrder::from_request(request, state)) {
                    Ok(order) => block_on(create_order(order)).into_response(),
                    Err(rejection) => rejection,
                }
            } else {
                parts_route(list_orders)(request, state)
            }
        })
}

/// A toy checksum standing in for a real signature.
fn sign(bytes: &[u8], key: &SigningKey) -> u32 {
    bytes
        .iter()
        .zip(key.0.iter().cycle())
        .fold(0x811c_9dc5, |h: u32, (b, k)| (h ^ u32::from(b ^ k)).wrapping_mul(0x0100_0193))
}

fn main() {
    let state = AppState {
        db: DbPool(Arc::new(Pool { url: "postgres://localhost/orders".to_owned(), max_connections: 16 })),
        config: Config { listen: "127.0.0.1:8080".to_owned(), page_size: 20 },
        service_name: "orders-api",
        signing_key: SigningKey::from_setting(),
    };
    let router = router();
    let requests: [(Method, &str, &[u8]); 6] = [
        (Method::Get, "/health", b""),
        (Method::Get, "/orders/42", b""),
        (Method::Get, "/orders/forty-two", b""),
        (Method::Get, "/orders?page=2", b""),
        (Method::Post, "/orders", b"two books"),
        (Method::Get, "/customers", b""),
    ];
    for (method, target, body) in requests {
        let request = Request::builder().method(method).uri(target).body(Body::from(body));
        let mut response = router.call(request, &state);
        let signature = sign(response.body().as_bytes(), &state.signing_key);
        response.headers_mut().insert("x-signature", format!("{signature:08x}"));
        println!(
            "{method} {target} -> {} {} [x-signature: {}]",
            response.status(),
            String::from_utf8_lossy(response.body().as_bytes()),
            response.headers().get("x-signature").unwrap_or("-"),
        );
    }
}

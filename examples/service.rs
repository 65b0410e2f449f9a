//! A small service whose handlers each take only the part of the
//! application state they need.
//!
//! `AppState` derives `FromRef`, which gives every field's type an impl of
//! `FromRef<AppState>`; the `State<T>` extractor uses it, so a handler can ask
//! for `State<Config>` while the service runs with the whole `AppState`.
//!
//! Runs against the stand-in framework in platform/norvane: the requests are
//! made up in `main` and every future is driven by `block_on`.
//!
//! ```text
//! cargo run --example service
//! ```

use std::convert::Infallible;
use std::sync::Arc;

use norvane::body::Body;
use norvane::extract::{FromRef, FromRequestParts, State};
use norvane::http::request::Parts;
use norvane::http::{Method, Request, StatusCode};
use norvane::response::{IntoResponse, Response};
use norvane::rt::block_on;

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
    request_timeout_ms: u64,
}

/// Not `Clone` on purpose: it stays inside `AppState`.
struct SigningKey([u8; 4]);

#[derive(FromRef)]
struct AppState {
    db: DbPool,
    config: Config,
    service_name: &'static str,
    /// Handlers never get the key; only the service itself signs.
    #[from_ref(skip)]
    signing_key: SigningKey,
}

/// Runs an extractor whose rejection cannot happen, as `State` is.
async fn extract<T>(parts: &mut Parts, state: &AppState) -> T
where
    T: FromRequestParts<AppState, Rejection = Infallible>,
{
    match T::from_request_parts(parts, state).await {
        Ok(value) => value,
        Err(never) => match never {},
    }
}

async fn show_config(State(config): State<Config>) -> String {
    format!("listening on {}, requests time out after {} ms", config.listen, config.request_timeout_ms)
}

async fn health(State(name): State<&'static str>, State(db): State<DbPool>) -> String {
    format!(
        "{name} is up; pool {} allows {} connections and has {} handles",
        db.0.url,
        db.0.max_connections,
        Arc::strong_count(&db.0)
    )
}

async fn handle(request: Request, state: &AppState) -> Response {
    let (mut parts, _body) = request.into_parts();
    let route = (parts.method, parts.uri.path().to_owned());
    let mut response = match (route.0, route.1.as_str()) {
        (Method::Get, "/config") => show_config(extract(&mut parts, state).await).await.into_response(),
        (Method::Get, "/health") => {
            let name = extract(&mut parts, state).await;
            let db = extract(&mut parts, state).await;
            health(name, db).await.into_response()
        }
        (method, path) => (StatusCode::NOT_FOUND, format!("no route for {method} {path}")).into_response(),
    };
    let signature = sign(response.body().as_bytes(), &state.signing_key);
    response.headers_mut().insert("x-signature", format!("{signature:08x}"));
    response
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
        config: Config { listen: "127.0.0.1:8080".to_owned(), request_timeout_ms: 2500 },
        service_name: "orders-api",
        signing_key: SigningKey(*b"k3y!"),
    };

    for (method, target) in [(Method::Get, "/config"), (Method::Get, "/health?verbose=1"), (Method::Post, "/orders")] {
        let request = Request::builder().method(method).uri(target).header("accept", "text/plain").body(Body::empty());
        let response = block_on(handle(request, &state));
        println!(
            "{method} {target} -> {} {} [x-signature: {}]",
            response.status(),
            String::from_utf8_lossy(response.body().as_bytes()),
            response.headers().get("x-signature").unwrap_or("-"),
        );
    }
}

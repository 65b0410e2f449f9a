//! The service that bench/service-build builds: a JSON endpoint on hyper
//! under `#[tokio::main]`, its state split by `#[derive(FromRef)]` (from the
//! crate the benchmark names `derives`), its bodies by serde's derives. The
//! server is built, not run: the benchmark measures the build.

use std::convert::Infallible;
use std::net::SocketAddr;

use derives::FromRef;
use hyper::service::{make_service_fn, service_fn};
use hyper::{Body, Request, Response, Server, StatusCode};
use serde::{Deserialize, Serialize};

#[derive(Clone)]
struct Pool {
    url: String,
    size: usize,
}

#[derive(Clone, Serialize, Deserialize)]
struct Config {
    name: String,
    greeting: String,
    tags: Vec<String>,
}

#[derive(Clone, FromRef)]
struct AppState {
    pool: Pool,
    config: Config,
    #[from_ref(skip)]
    started: u64,
}

#[derive(Serialize, Deserialize)]
struct Greeting {
    message: String,
    pool: String,
    connections: usize,
    uptime: Option<u64>,
}

async fn handle(state: AppState, request: Request<Body>) -> Result<Response<Body>, Infallible> {
    let config = <Config as norvane::extract::FromRef<AppState>>::from_ref(&state);
    let pool = <Pool as norvane::extract::FromRef<AppState>>::from_ref(&state);
    let greeting = Greeting {
        message: format!("{} from {} at {}", config.greeting, config.name, request.uri().path()),
        pool: pool.url,
        connections: pool.size,
        uptime: Some(state.started),
    };
    Ok(match serde_json::to_string(&greeting) {
        Ok(body) => Response::new(Body::from(body)),
        Err(_) => {
            let mut response = Response::new(Body::empty());
            *response.status_mut() = StatusCode::INTERNAL_SERVER_ERROR;
            response
        }
    })
}

#[tokio::main]
async fn main() {
    let config: Config =
        serde_json::from_str(r#"{"name":"service","greeting":"hello","tags":["bench"]}"#).expect("a valid config");
    let state = AppState { pool: Pool { url: "memory:".into(), size: 4 }, config, started: 0 };
    let make_service = make_service_fn(move |_connection| {
        let state = state.clone();
        async move { Ok::<_, Infallible>(service_fn(move |request| handle(state.clone(), request))) }
    });
    let address = SocketAddr::from(([127, 0, 0, 1], 0));
    if let Ok(builder) = Server::try_bind(&address) {
        // Not awaited: the server exists and is dropped.
        let _server = builder.serve(make_service);
    }
}

//! What only the compiler can tell about a middleware, in debug builds.

use std::rc::Rc;

use norvane::extract::Query;
use norvane::http::{HeaderMap, Request};
use norvane::middleware::Next;
use norvane::response::Response;
use norvane::debug_middleware;

pub struct NoResponse;

#[debug_middleware]
pub async fn middle(_headers: HeaderMap, _n: u32, request: Request, next: Next) -> Response {
//~                                          ^^^ the trait bound `u32: FromRequestParts<()>` is not satisfied
    next.run(request).await
}

// The argument before `Next` may take the whole request, and must be an
// extractor all the same.
#[debug_middleware]
pub async fn before_next(_query: Query<u8>, _n: u32, next: Next) -> Response {
//~                                             ^^^ the trait bound `u32: FromRequest<(), ViaParts>` is not satisfied
    drop(next);
    Response::default()
}

#[debug_middleware]
pub async fn not_a_response(request: Request, next: Next) -> NoResponse {
//~                                                          ^^^^^^^^^^ the trait bound `NoResponse: IntoResponse` is not satisfied
    next.run(request).await;
    NoResponse
}

#[debug_middleware]
pub async fn not_send(request: Request, next: Next) -> Response {
//~          ^^^^^^^^ future cannot be sent between threads safely
    let shared = Rc::new(1);
    let response = next.run(request).await;
    drop(shared);
    response
}

//! What `#[debug_middleware]` refuses itself, in every build.

use norvane::http::Request;
use norvane::middleware::Next;
use norvane::response::Response;
use norvane::debug_middleware;

#[debug_middleware]
pub fn not_async(request: Request, next: Next) -> Request {
//~ ^^ middleware must be `async` functions
    drop(next);
    request
}

#[debug_middleware]
pub async fn generic<B>(request: Request, next: Next, _b: B) -> Response {
//~                 ^ `#[debug_middleware]` cannot check a generic function
    next.run(request).await
}

#[debug_middleware]
pub async fn next_not_last(next: Next, request: Request) -> Response {
//~                                             ^^^^^^^ the last argument of a middleware must be `Next`
    next.run(request).await
}

#[debug_middleware]
pub async fn nothing() {}
//~                 ^^ the last argument of a middleware must be `Next`

pub mod two {
    use norvane::extract::State;
    use norvane::http::Request;
    use norvane::middleware::Next;
    use norvane::debug_middleware;

    #[debug_middleware]
    pub async fn states(_a: State<u8>, _b: State<u16>, request: Request, next: Next) {
//~                                              ^^^ cannot infer the state type: add `#[debug_middleware(state = ...)]`
        next.run(request).await;
    }

    #[debug_middleware(state = u8 u16)]
//~                               ^^^ expected `state = Type`
    pub async fn bad_argument(request: Request, next: Next) {
        next.run(request).await;
    }
}

//! What only the compiler can tell about a handler, reported at the token
//! the check is written for: in debug builds only. These functions build in
//! release builds, where no check is compiled.

use std::rc::Rc;

use norvane::extract::{Query, State};
use norvane::http::StatusCode;
use norvane::debug_handler;

#[derive(Clone)]
pub struct AppState;

#[derive(Clone)]
pub struct Config;

pub struct NotAResponse;

#[debug_handler]
pub async fn middle_argument(State(_name): State<&'static str>, _n: u32, _body: String) {}
//~                                                                 ^^^ the trait bound `u32: FromRequestParts<&'static str>` is not satisfied

// The body may only be read by the last argument.
#[debug_handler]
pub async fn body_first(_body: String, _query: Query<u8>) {}
//~                            ^^^^^^ the trait bound `String: FromRequestParts<()>` is not satisfied

#[debug_handler]
pub async fn last_argument(State(_name): State<&'static str>, _n: u32) {}
//~                                                               ^^^ the trait bound `u32: FromRequest<&'static str, ViaParts>` is not satisfied

// The given state: `Config` cannot be made from it.
#[debug_handler(state = AppState)]
pub async fn sub_state(_config: State<Config>) {}
//~                             ^^^^^^^^^^^^^ the trait bound `Config: FromRef<AppState>` is not satisfied

#[debug_handler]
pub async fn not_a_response() -> NotAResponse {
//~                              ^^^^^^^^^^^^ the trait bound `NotAResponse: IntoResponse` is not satisfied
    NotAResponse
}

#[debug_handler]
pub async fn pair(_query: Query<u8>) -> (StatusCode, NotAResponse) {
//~                                     ^^^^^^^^^^^^^^^^^^^^^^^^^^ the trait bound `NotAResponse: IntoResponse` is not satisfied
    (StatusCode::OK, NotAResponse)
}

#[debug_handler]
pub async fn opaque() -> impl std::fmt::Display {
//~                      ^^^^ the trait bound `impl std::fmt::Display: IntoResponse` is not satisfied
    1
}

#[debug_handler]
pub async fn not_send(_query: Query<u8>) -> String {
//~          ^^^^^^^^ future cannot be sent between threads safely
    let shared = Rc::new(1);
    std::future::ready(()).await;
    shared.to_string()
}

// A handler a macro writes: the fault at the type the macro was given.
macro_rules! handler_of {
    ($name:ident, $arg:ty) => {
        #[debug_handler]
        pub async fn $name(_arg: $arg) {}
    };
}
handler_of!(from_a_macro, Option<u32>);
//~                       ^^^^^^^^^^^ the trait bound `Option<u32>: FromRequest<(), _>` is not satisfied

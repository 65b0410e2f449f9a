//! What `#[debug_handler]` refuses itself, in every build: the function,
//! and the attribute's arguments.

use norvane::extract::{Query, State};
use norvane::debug_handler;

pub struct AppState;

#[debug_handler]
pub fn not_async() -> &'static str {
//~ ^^ handlers must be `async` functions
    "sync"
}

pub struct Service;

impl Service {
    #[debug_handler]
    pub async fn method(&self, query: Query<u32>) -> String {
//~                      ^^^^ handlers cannot take `self`
        query.0.to_string()
    }

    #[debug_handler]
    pub async fn by_value(mut self: Box<Self>) {}
//~                           ^^^^ handlers cannot take `self`
}

#[debug_handler]
pub async fn generic<T: Send>(query: Query<T>) {}
//~                 ^ `#[debug_handler]` cannot check a generic function

#[debug_handler]
pub async fn argument_of_impl_trait(query: Query<impl Send>) {}
//~                                              ^^^^ `#[debug_handler]` cannot check a generic function

#[debug_handler]
pub async fn seventeen(
    _1: Query<u8>,
    _2: Query<u8>,
    _3: Query<u8>,
    _4: Query<u8>,
    _5: Query<u8>,
    _6: Query<u8>,
    _7: Query<u8>,
    _8: Query<u8>,
    _9: Query<u8>,
    _10: Query<u8>,
    _11: Query<u8>,
    _12: Query<u8>,
    _13: Query<u8>,
    _14: Query<u8>,
    _15: Query<u8>,
    _16: Query<u8>,
    _17: Query<u8>,
//~ ^^^^^^^^^^^^^^ handlers take at most 16 arguments
    _18: Query<u8>,
) {
}

// The first `State<T>` that differs from the ones before it.
#[debug_handler]
pub async fn two_states(_a: State<AppState>, _b: State<self::AppState>, _c: State<AppState>) {}
//~                                                    ^^^^^^^^^^^^^^ cannot infer the state type: add `#[debug_handler(state = ...)]`

pub mod arguments {
    use norvane::debug_handler;

    pub struct AppState;

    // At the end of the arguments, the error is at the attribute.
    #[debug_handler(state)]
//~ ^^^^^^^^^^^^^^^^^^^^^^^ unexpected end of input, expected `state = Type`
    pub async fn no_type() {}

    #[debug_handler(state = )]
//~ ^^^^^^^^^^^^^^^^^^^^^^^^^^ unexpected end of input, expected `state = Type`
    pub async fn empty_type() {}

    #[debug_handler(state: AppState)]
//~                      ^ expected `state = Type`
    pub async fn colon() {}

    #[debug_handler(state = AppState, other = 1)]
//~                                 ^ expected `state = Type`
    pub async fn more() {}

    #[debug_handler(State = AppState)]
//~                 ^^^^^ expected `state = Type`
    pub async fn capital() {}

    #[debug_handler(state = 1)]
//~                         ^ expected `state = Type`
    pub async fn not_a_type() {}
}

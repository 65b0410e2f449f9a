//! `#[debug_handler]` and `#[debug_middleware]` leave their item as it was,
//! whatever the item and whatever the arguments.

use norvane::extract::State;
use norvane::rt::block_on;
use norvane_macros::{debug_handler, debug_middleware};

use super::from_ref::Config;

#[debug_handler]
async fn no_arguments() -> &'static str {
    "plain"
}

#[debug_handler]
async fn with_extractor(State(config): State<Config>) -> String {
    format!("port {}", config.port)
}

#[debug_handler(state = Config)]
/// Documentation and attributes after the macro stay too.
#[must_use]
pub(crate) async fn with_attribute_arguments<'a>(name: &'a str, _other: &str) -> &'a str {
    name
}

#[debug_handler(1 + )]
fn malformed_arguments<T>(x: T) -> u32
where
    T: Into<u32> + Copy,
{
    x.into() + 1
}

#[debug_middleware]
async fn middleware(request: norvane::http::Request) -> norvane::http::Request {
    request
}

#[debug_middleware(what ever = [1, ] ::)]
fn r#gen() -> u8 {
    11
}

#[debug_handler]
#[derive(Debug, PartialEq)]
struct NotAFunction(u8);

#[debug_middleware]
impl NotAFunction {
    fn get(&self) -> u8 {
        self.0
    }
}

#[debug_handler]
const NOT_A_FUNCTION: u8 = 5;

#[debug_handler]
trait AlsoNotAFunction {
    fn provided(&self) -> u8 {
        6
    }
}

impl AlsoNotAFunction for NotAFunction {}

struct Service;

impl Service {
    #[debug_handler]
    async fn method(&self, x: u8) -> u8 {
        x
    }
}

#[test]
fn items_pass_through_unchanged() {
    assert_eq!(block_on(no_arguments()), "plain");
    assert_eq!(block_on(with_extractor(State(Config { port: 3 }))), "port 3");
    assert_eq!(block_on(with_attribute_arguments("borrowed", "other")), "borrowed");
    assert_eq!(malformed_arguments(4u8), 5);
    let request = block_on(middleware(norvane::http::Request::builder().uri("/m").body(Default::default())));
    assert_eq!(request.uri().path(), "/m");
    assert_eq!(r#gen(), 11);
    assert_eq!(NotAFunction(4).get(), 4);
    assert_eq!(NotAFunction(4), NotAFunction(4));
    assert_eq!(NOT_A_FUNCTION, 5);
    assert_eq!(NotAFunction(0).provided(), 6);
    assert_eq!(block_on(Service.method(8)), 8);
}

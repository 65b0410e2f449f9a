//! A service of a user of the packaged crate: every derive and both
//! attributes, through the framework's re-exports, answering requests.

use norvane::body::Body;
use norvane::extract::{FromParams, FromRef, FromRequest, FromRequestParts, Params, ParamsError, Query, State};
use norvane::http::{Method, Request};
use norvane::routing::{get, Router};
use norvane_extra::routing::TypedPath;

#[derive(Clone)]
struct Config {
    name: &'static str,
}

#[derive(FromRef)]
struct AppState {
    config: Config,
}

#[derive(TypedPath)]
#[typed_path("/items/:id")]
struct ItemPath {
    id: u32,
}

impl FromParams for ItemPath {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(ItemPath { id: params.parse("id")? })
    }
}

#[derive(FromRequestParts)]
#[from_request(via(Query))]
struct Page {
    page: u32,
}

impl FromParams for Page {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(Page { page: params.parse("page")? })
    }
}

#[derive(FromRequest)]
#[from_request(state(AppState))]
struct NewItem {
    config: State<Config>,
    text: String,
}

#[norvane::debug_handler]
async fn show(path: ItemPath, page: Page, State(config): State<Config>) -> String {
    format!("{}: item {} on page {} at {path}", config.name, path.id, page.page)
}

#[norvane::debug_handler]
async fn create(item: NewItem) -> String {
    format!("{} stores {:?}", item.config.name, item.text)
}

#[norvane::debug_middleware]
async fn tag(mut request: Request) -> Request {
    request.headers_mut().insert("x-tagged", "1");
    request
}

fn main() {
    let app = Router::new().route(ItemPath::PATH, get(show)).route("/items", get(show).post(create));
    let state = AppState { config: Config { name: "shop" } };
    let answer = |method, target: &str, body: &str| {
        let request = Request::builder().method(method).uri(target).body(Body::from(body));
        let request = norvane::rt::block_on(tag(request));
        assert_eq!(request.headers().get("x-tagged"), Some("1"));
        let response = app.call_blocking(request, &state);
        String::from_utf8(response.into_body().into_bytes()).expect("a text answer")
    };
    assert_eq!(answer(Method::Get, "/items/7?page=2", ""), "shop: item 7 on page 2 at /items/7");
    assert_eq!(answer(Method::Post, "/items", "a lamp"), "shop stores \"a lamp\"");
    println!("the packaged crate derives in a user's service");
}

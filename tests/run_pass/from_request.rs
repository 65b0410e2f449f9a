//! `#[derive(FromRequest)]` and `#[derive(FromRequestParts)]`, run on built
//! requests: fields extracted one by one in order, a whole value through
//! another extractor, enums, the state type, custom rejections.

use std::convert::Infallible;

use norvane::body::Body;
use norvane::extract::rejection::{FormRejection, MissingExtension, QueryRejection, StringRejection};
use norvane::extract::{
    Extension, Form, FromParams, FromRef, FromRequest, FromRequestParts, Params, ParamsError, Query, State,
};
use norvane::http::request::Parts;
use norvane::http::{Method, Request, StatusCode};
use norvane::response::{IntoResponse, Response};
use norvane::rt::block_on;

/// `T` extracted from the whole request, its marker left to inference.
pub(super) fn run<T: FromRequest<S, M>, S, M>(req: Request<Body>, state: &S) -> Result<T, T::Rejection> {
    block_on(T::from_request(req, state))
}

/// `T` extracted from the request's head.
pub(super) fn run_parts<T: FromRequestParts<S>, S>(req: Request<Body>, state: &S) -> Result<T, T::Rejection> {
    let (mut parts, _) = req.into_parts();
    block_on(T::from_request_parts(&mut parts, state))
}

pub(super) fn request(target: &str, user: Option<User>, body: &[u8]) -> Request<Body> {
    let mut req = Request::builder().method(Method::Post).uri(target).body(Body::from(body));
    if let Some(user) = user {
        req.extensions_mut().insert(user);
    }
    req
}

/// A rejection as the client sees it.
fn answer(response: Response) -> (u16, String) {
    (response.status().as_u16(), String::from_utf8(response.into_body().into_bytes()).unwrap())
}

#[derive(Debug, Clone, PartialEq)]
pub struct User(pub &'static str);

/// Numbers the extractors of its kind that ran on one request, through the
/// request's extensions: the second sees the first's mark only if the
/// request was put back together between the fields.
#[derive(Debug, Clone, PartialEq)]
pub struct Seen(pub u32);

#[norvane::async_trait]
impl<S: Send + Sync> FromRequestParts<S> for Seen {
    type Rejection = Infallible;

    async fn from_request_parts(parts: &mut Parts, _: &S) -> Result<Self, Self::Rejection> {
        let seen = Seen(parts.extensions.get::<Seen>().map_or(1, |earlier| earlier.0 + 1));
        parts.extensions.insert(seen.clone());
        Ok(seen)
    }
}

#[derive(Debug, PartialEq)]
pub struct Page(pub u32);

impl FromParams for Page {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        params.parse("page").map(Page)
    }
}

/// A rejection of the user's own, made from the extractors' rejections.
#[derive(Debug, PartialEq)]
pub enum ApiError {
    NoUser,
    BadBody(StringRejection),
    BadForm(String),
}

impl From<Infallible> for ApiError {
    fn from(never: Infallible) -> ApiError {
        match never {}
    }
}

impl From<MissingExtension> for ApiError {
    fn from(_: MissingExtension) -> ApiError {
        ApiError::NoUser
    }
}

impl From<StringRejection> for ApiError {
    fn from(rejection: StringRejection) -> ApiError {
        ApiError::BadBody(rejection)
    }
}

impl From<FormRejection> for ApiError {
    fn from(rejection: FormRejection) -> ApiError {
        ApiError::BadForm(rejection.to_string())
    }
}

impl IntoResponse for ApiError {
    fn into_response(self) -> Response {
        (StatusCode::BAD_REQUEST, format!("{self:?}")).into_response()
    }
}

#[derive(FromRequest, Debug, PartialEq)]
#[from_request(rejection(ApiError))]
pub struct Order {
    first: Seen,
    #[from_request(via(Extension))]
    user: User,
    page: Option<Query<Page>>,
    fallible: Result<Query<Page>, QueryRejection>,
    second: Seen,
    body: String,
}

#[test]
fn fields_run_in_order_and_the_last_takes_the_body() {
    let order = |page: Option<u32>, fallible| Order {
        first: Seen(1),
        user: User("ann"),
        page: page.map(|p| Query(Page(p))),
        fallible,
        second: Seen(2),
        body: "two books".to_owned(),
    };
    let not_a_number = ParamsError::Invalid {
        name: "page".into(),
        value: "two".into(),
        reason: "invalid digit found in string".into(),
    };
    let ann = || Some(User("ann"));
    for (target, user, body, expected) in [
        ("/?page=2", ann(), &b"two books"[..], Ok(order(Some(2), Ok(Query(Page(2)))))),
        // An optional field that fails is `None`; a fallible one holds the rejection.
        ("/?page=two", ann(), b"two books", Ok(order(None, Err(QueryRejection::Params(not_a_number))))),
        // A plain field's rejection converts into the custom one and stops
        // the extraction: the first failing field decides, the body is last.
        ("/", None, b"\xFF", Err(ApiError::NoUser)),
        ("/", ann(), b"\xFF", Err(ApiError::BadBody(StringRejection::InvalidUtf8 { valid_up_to: 0 }))),
    ] {
        assert_eq!(run::<Order, _, _>(request(target, user, body), &()), expected, "{target}");
    }
}

/// The state type comes from the one `State<...>` field.
#[derive(FromRef, Clone, Debug, PartialEq)]
pub struct AppState {
    name: &'static str,
    limit: Limit,
}

#[derive(Clone, Debug, PartialEq)]
pub struct Limit(pub u32);

const APP: AppState = AppState { name: "shop", limit: Limit(10) };

#[derive(FromRequestParts, Debug, PartialEq)]
struct Head(State<AppState>, Method, Option<Extension<User>>);

/// `state(...)` names the state; the fields take pieces of it.
#[derive(FromRequestParts, Debug, PartialEq)]
#[from_request(state(AppState))]
struct Pieces {
    limit: State<Limit>,
    #[from_request(via(State))]
    name: &'static str,
}

/// No `State` at all: any state type will do.
#[derive(FromRequest, Debug, PartialEq)]
struct Anywhere {
    method: Method,
}

#[test]
fn the_state_type_is_inferred_given_or_left_generic() {
    let head = run_parts::<Head, _>(request("/", Some(User("bo")), b""), &APP);
    assert_eq!(head, Ok(Head(State(APP), Method::Post, Some(Extension(User("bo"))))));
    // Through the whole-request trait too, which every head extractor has.
    assert_eq!(run::<Head, _, _>(request("/", None, b""), &APP), Ok(Head(State(APP), Method::Post, None)));

    let pieces = run_parts::<Pieces, _>(request("/", None, b""), &APP);
    assert_eq!(pieces, Ok(Pieces { limit: State(Limit(10)), name: "shop" }));

    assert_eq!(run::<Anywhere, _, _>(request("/", None, b""), &()), Ok(Anywhere { method: Method::Post }));
    assert_eq!(run::<Anywhere, _, _>(request("/", None, b""), &APP), Ok(Anywhere { method: Method::Post }));
}

#[derive(Debug, PartialEq)]
pub struct Pagination {
    page: u32,
    per_page: u32,
}

impl FromParams for Pagination {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(Pagination { page: params.parse("page")?, per_page: params.parse("per_page")? })
    }
}

/// A whole struct through a head extractor, under a rejection of its own.
#[derive(FromRequestParts, Debug, PartialEq)]
#[from_request(via(Query), rejection(BadQuery))]
struct Listing {
    page: u32,
    per_page: u32,
}

impl FromParams for Listing {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        let Pagination { page, per_page } = Pagination::from_params(params)?;
        Ok(Listing { page, per_page })
    }
}

#[derive(Debug, PartialEq)]
pub struct BadQuery(String);

impl From<QueryRejection> for BadQuery {
    fn from(rejection: QueryRejection) -> BadQuery {
        BadQuery(rejection.to_string())
    }
}

impl IntoResponse for BadQuery {
    fn into_response(self) -> Response {
        (StatusCode::BAD_REQUEST, self.0).into_response()
    }
}

/// A generic wrapper: the body extractor runs for `T`.
#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Form))]
struct Wrapped<T>(T);

/// Itself through `State`, under both traits: `FromRequest` takes the marker
/// of the head extractor `State`.
#[derive(FromRequest, Clone, Debug, PartialEq)]
#[from_request(via(State))]
struct Settings {
    debug: bool,
}

#[derive(FromRequestParts, Clone, Debug, PartialEq)]
#[from_request(via(norvane::extract::State))]
struct Secrets {
    key: u64,
}

#[test]
fn a_whole_struct_comes_through_another_extractor() {
    let get = |target| request(target, None, b"");
    assert_eq!(run_parts(get("/?per_page=50&page=2"), &()), Ok(Listing { page: 2, per_page: 50 }));
    assert_eq!(
        run_parts::<Listing, _>(get("/?page=2"), &()),
        Err(BadQuery("invalid query string: missing parameter `per_page`".into()))
    );

    let form = |content_type: &str| {
        let mut req = request("/", None, b"page=2&per_page=50");
        req.headers_mut().insert("Content-Type", content_type);
        req
    };
    let wrapped = run::<Wrapped<Pagination>, _, _>(form("application/x-www-form-urlencoded"), &());
    assert_eq!(wrapped, Ok(Wrapped(Pagination { page: 2, per_page: 50 })));
    let refused = run::<Wrapped<Pagination>, _, _>(form("text/plain"), &()).unwrap_err();
    assert_eq!(answer(refused), (415, "expected a form body, got content-type \"text/plain\"".into()));

    let settings = Settings { debug: true };
    assert_eq!(run::<Settings, _, _>(get("/"), &settings), Ok(settings));
    let secrets = Secrets { key: 7 };
    assert_eq!(run_parts::<Secrets, _>(get("/"), &secrets), Ok(secrets.clone()));
    assert_eq!(run::<Secrets, _, _>(get("/"), &secrets), Ok(secrets));
}

#[derive(FromRequestParts, Debug, PartialEq)]
#[from_request(via(Query))]
enum Sort {
    Asc,
    Desc,
}

impl FromParams for Sort {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        match params.get("sort") {
            Some("asc") => Ok(Sort::Asc),
            Some("desc") => Ok(Sort::Desc),
            Some(other) => {
                Err(ParamsError::Invalid { name: "sort".into(), value: other.into(), reason: "not asc or desc".into() })
            }
            None => Err(ParamsError::Missing { name: "sort".into() }),
        }
    }
}

/// An enum through a body extractor, with a rejection of its own.
#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Form), rejection(ApiError))]
enum Vote {
    Yes,
    No = 3,
}

impl FromParams for Vote {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        match params.get("vote") {
            Some("yes") => Ok(Vote::Yes),
            _ => Ok(Vote::No),
        }
    }
}

#[test]
fn an_enum_comes_through_another_extractor() {
    let sort = |target| run_parts::<Sort, _>(request(target, None, b""), &APP).map_err(answer);
    assert_eq!(sort("/?sort=desc"), Ok(Sort::Desc));
    assert_eq!(
        sort("/?sort=up"),
        Err((400, "invalid query string: parameter `sort` = \"up\": not asc or desc".into()))
    );

    let vote = |content_type: &str| {
        let mut req = request("/", None, b"vote=yes");
        req.headers_mut().insert("Content-Type", content_type);
        run::<Vote, _, _>(req, &())
    };
    assert_eq!(vote("application/x-www-form-urlencoded"), Ok(Vote::Yes));
    assert!(matches!(vote("text/plain"), Err(ApiError::BadForm(_))));
}

/// Without head fields the request parameter, declared `mut` so that head
/// fields can take it apart, is never changed; that must not warn.
#[derive(FromRequest, Debug, PartialEq)]
struct Nothing;

#[derive(FromRequest, Debug, PartialEq)]
struct OnlyBody {
    body: String,
}

#[test]
fn a_struct_without_head_fields_takes_the_request_as_it_is() {
    assert_eq!(run::<Nothing, _, _>(request("/", None, b"\xFF"), &()), Ok(Nothing));
    assert_eq!(run::<OnlyBody, _, _>(request("/", None, b"text"), &()), Ok(OnlyBody { body: "text".into() }));
    let refused = run::<OnlyBody, _, _>(request("/", None, b"\xFF"), &()).unwrap_err();
    assert_eq!(answer(refused).0, 400);
}

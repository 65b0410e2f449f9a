//! The extractor impls that `#[derive(FromRequest)]` and
//! `#[derive(FromRequestParts)]` write, written out by hand token for token,
//! and run on built requests.
//!
//! They hold the stand-in to what the derives' output asks of it: the trait
//! functions called without naming the extractor (rustc infers it from how
//! the result is used), the `M` marker left to inference, the request split
//! and put back together between fields, rejections converted into
//! `Response` or into a rejection of the user's own. The module `app` is a
//! user's crate: it imports from `norvane` only what its own code names, and
//! each impl stands where the derive would put it, right after its type.

#![deny(warnings)]
// The derives write these so, the same for every field and extractor, and
// clippy passes over what a macro writes; written out by hand, it would word
// them otherwise.
#![allow(clippy::map_identity, clippy::init_numbered_fields)]

mod app {
    use std::convert::Infallible;

    use norvane::async_trait;
    use norvane::extract::rejection::{MissingExtension, PathRejection, QueryRejection, StringRejection};
    use norvane::extract::{Extension, Form, FromParams, FromRequestParts, Params, ParamsError, Path, Query, State};
    use norvane::http::request::Parts;
    use norvane::http::{Method, StatusCode};
    use norvane::response::{IntoResponse, Response};

    #[derive(Debug, Clone, PartialEq)]
    pub struct User(pub &'static str);

    #[derive(Debug, PartialEq)]
    pub struct Page(pub u32);

    impl FromParams for Page {
        fn from_params(params: &Params) -> Result<Self, ParamsError> {
            params.parse("page").map(Page)
        }
    }

    #[derive(Debug, PartialEq)]
    pub struct Note(pub String);

    impl FromParams for Note {
        fn from_params(params: &Params) -> Result<Self, ParamsError> {
            params.parse("note").map(Note)
        }
    }

    /// Counts the extractors of its kind that ran on one request before it,
    /// in the request's extensions: a later field sees what an earlier one
    /// left only if the request was put back together in between.
    #[derive(Debug, Clone, PartialEq)]
    pub struct Hops(pub u32);

    #[async_trait]
    impl<S: Send + Sync> FromRequestParts<S> for Hops {
        type Rejection = Infallible;

        async fn from_request_parts(parts: &mut Parts, _: &S) -> Result<Self, Self::Rejection> {
            let hops = Hops(parts.extensions.get::<Hops>().map_or(1, |seen| seen.0 + 1));
            parts.extensions.insert(hops.clone());
            Ok(hops)
        }
    }

    /// Extracts itself whole, through `State` (the container `via(State)`).
    #[derive(Debug, Clone, PartialEq)]
    pub struct AppState {
        pub name: &'static str,
    }

    #[rustfmt::skip]
    #[::norvane::async_trait]
    #[automatically_derived]
    impl<M> ::norvane::extract::FromRequest<AppState, M> for AppState
    where
        State<Self>: ::norvane::extract::FromRequest<AppState, M>,
    {
        type Rejection = ::norvane::response::Response;
        async fn from_request(req: ::norvane::http::Request<::norvane::body::Body>, state: &AppState,) -> ::std::result::Result<Self, Self::Rejection> {
            ::norvane::extract::FromRequest::from_request(req, state).await.map(|State(value)| value).map_err(::norvane::response::IntoResponse::into_response)
        }
    }

    #[derive(Debug, PartialEq)]
    pub enum ApiError {
        NoUser,
        BadBody(StringRejection),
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

    impl IntoResponse for ApiError {
        fn into_response(self) -> Response {
            StatusCode::UNAUTHORIZED.into_response()
        }
    }

    /// Field by field under `FromRequest`, with `rejection(ApiError)`; the
    /// `State<AppState>` field makes `AppState` the state type.
    #[derive(Debug, PartialEq)]
    pub struct Checkout {
        pub first: Hops,
        pub state: State<AppState>,
        // #[from_request(via(Extension))]
        pub user: User,
        pub page: Option<Query<Page>>,
        pub note: Result<Query<Note>, QueryRejection>,
        pub second: Hops,
        pub body: String,
    }

    #[rustfmt::skip]
    #[::norvane::async_trait]
    #[automatically_derived]
    impl<> ::norvane::extract::FromRequest<AppState> for Checkout where {
        type Rejection = ApiError;
        async fn from_request(mut req: ::norvane::http::Request<::norvane::body::Body>, state: &AppState,) -> ::std::result::Result<Self, Self::Rejection> {
            ::std::result::Result::Ok(Self {
                first: {
                    let (mut parts, body) = req.into_parts();
                    let value = ::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await.map(::std::convert::identity).map_err(<ApiError as ::std::convert::From<_>>::from)?;
                    req = ::norvane::http::Request::from_parts(parts, body);
                    value
                },
                state: {
                    let (mut parts, body) = req.into_parts();
                    let value = ::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await.map(::std::convert::identity).map_err(<ApiError as ::std::convert::From<_>>::from)?;
                    req = ::norvane::http::Request::from_parts(parts, body);
                    value
                },
                user: {
                    let (mut parts, body) = req.into_parts();
                    let value = ::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await.map(|Extension(inner)| inner).map_err(<ApiError as ::std::convert::From<_>>::from)?;
                    req = ::norvane::http::Request::from_parts(parts, body);
                    value
                },
                page: {
                    let (mut parts, body) = req.into_parts();
                    let value = ::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await.ok().map(::std::convert::identity);
                    req = ::norvane::http::Request::from_parts(parts, body);
                    value
                },
                note: {
                    let (mut parts, body) = req.into_parts();
                    let value = ::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await.map(::std::convert::identity);
                    req = ::norvane::http::Request::from_parts(parts, body);
                    value
                },
                second: {
                    let (mut parts, body) = req.into_parts();
                    let value = ::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await.map(::std::convert::identity).map_err(<ApiError as ::std::convert::From<_>>::from)?;
                    req = ::norvane::http::Request::from_parts(parts, body);
                    value
                },
                body: {
                    ::norvane::extract::FromRequest::from_request(req, state).await.map(::std::convert::identity).map_err(<ApiError as ::std::convert::From<_>>::from)?
                },
            })
        }
    }

    /// Field by field under `FromRequestParts`, tuple fields, no state field
    /// (generic over `S`) and no rejection of its own.
    #[derive(Debug, PartialEq)]
    pub struct Head(
        pub Method,
        pub Option<Query<Page>>,
        pub Result<Path<u32>, PathRejection>,
        // #[from_request(via(Extension))]
        pub User,
    );

    #[rustfmt::skip]
    #[::norvane::async_trait]
    #[automatically_derived]
    impl<S> ::norvane::extract::FromRequestParts<S> for Head where S : ::std::marker::Send + ::std::marker::Sync , {
        type Rejection = ::norvane::response::Response;
        async fn from_request_parts(parts: &mut ::norvane::http::request::Parts, state: &S,) -> ::std::result::Result<Self, Self::Rejection> {
            ::std::result::Result::Ok(Self {
                0: { ::norvane::extract::FromRequestParts::from_request_parts(parts, state,).await.map(::std::convert::identity).map_err(::norvane::response::IntoResponse::into_response)? },
                1: { ::norvane::extract::FromRequestParts::from_request_parts(parts, state,).await.ok().map(::std::convert::identity) },
                2: { ::norvane::extract::FromRequestParts::from_request_parts(parts, state,).await.map(::std::convert::identity) },
                3: { ::norvane::extract::FromRequestParts::from_request_parts(parts, state,).await.map(|Extension(inner)| inner).map_err(::norvane::response::IntoResponse::into_response)? },
            })
        }
    }

    /// Extracted whole through `Query`, under `FromRequestParts`, with
    /// `rejection(BadPage)` and `state(AppState)`.
    #[derive(Debug, PartialEq)]
    pub struct Pagination {
        pub page: u32,
        pub per_page: u32,
    }

    impl FromParams for Pagination {
        fn from_params(params: &Params) -> Result<Self, ParamsError> {
            Ok(Pagination { page: params.parse("page")?, per_page: params.parse("per_page")? })
        }
    }

    #[derive(Debug, PartialEq)]
    pub struct BadPage(pub String);

    impl From<QueryRejection> for BadPage {
        fn from(rejection: QueryRejection) -> BadPage {
            BadPage(rejection.to_string())
        }
    }

    impl IntoResponse for BadPage {
        fn into_response(self) -> Response {
            (StatusCode::BAD_REQUEST, self.0).into_response()
        }
    }

    #[rustfmt::skip]
    #[::norvane::async_trait]
    #[automatically_derived]
    impl<> ::norvane::extract::FromRequestParts<AppState> for Pagination
    where
        Query<Self>: ::norvane::extract::FromRequestParts<AppState>,
        BadPage: ::std::convert::From<<Query<Self> as ::norvane::extract::FromRequestParts<AppState>>::Rejection>,
    {
        type Rejection = BadPage;
        async fn from_request_parts(parts: &mut ::norvane::http::request::Parts, state: &AppState,) -> ::std::result::Result<Self, Self::Rejection> {
            ::norvane::extract::FromRequestParts::from_request_parts(parts, state).await.map(|Query(value)| value).map_err(::std::convert::From::from)
        }
    }

    /// A generic wrapper extracted through `Form`, under `FromRequest`.
    #[derive(Debug, PartialEq)]
    pub struct Wrapped<T>(pub T);

    #[rustfmt::skip]
    #[::norvane::async_trait]
    #[automatically_derived]
    impl<S, T> ::norvane::extract::FromRequest<S> for Wrapped<T>
    where
        Form<T>: ::norvane::extract::FromRequest<S>,
        S : ::std::marker::Send + ::std::marker::Sync ,
    {
        type Rejection = ::norvane::response::Response;
        async fn from_request(req: ::norvane::http::Request<::norvane::body::Body>, state: &S,) -> ::std::result::Result<Self, Self::Rejection> {
            ::norvane::extract::FromRequest::from_request(req, state).await.map(|Form(value)| Wrapped(value)).map_err(::norvane::response::IntoResponse::into_response)
        }
    }

    /// An enum extracted through `Query`, a head extractor, under
    /// `FromRequest`.
    #[derive(Debug, PartialEq)]
    pub enum Sort {
        Asc,
        Desc,
    }

    impl FromParams for Sort {
        fn from_params(params: &Params) -> Result<Self, ParamsError> {
            match params.parse::<String>("sort")?.as_str() {
                "asc" => Ok(Sort::Asc),
                "desc" => Ok(Sort::Desc),
                other => Err(ParamsError::Invalid {
                    name: "sort".into(),
                    value: other.into(),
                    reason: "not asc or desc".into(),
                }),
            }
        }
    }

    #[rustfmt::skip]
    #[::norvane::async_trait]
    #[automatically_derived]
    impl<S> ::norvane::extract::FromRequest<S> for Sort where S : ::std::marker::Send + ::std::marker::Sync , {
        type Rejection = ::norvane::response::Response;
        async fn from_request(req: ::norvane::http::Request<::norvane::body::Body>, state: &S,) -> ::std::result::Result<Self, Self::Rejection> {
            ::norvane::extract::FromRequest::from_request(req, state).await.map(|Query(inner)| inner).map_err(::norvane::response::IntoResponse::into_response)
        }
    }
}

use app::*;
use norvane::body::Body;
use norvane::extract::rejection::{PathRejection, QueryRejection, StringRejection};
use norvane::extract::{FromRequest, FromRequestParts, ParamsError, Path, Query, RouteCaptures, State};
use norvane::http::{Method, Request};
use norvane::response::Response;
use norvane::rt::block_on;

const APP: AppState = AppState { name: "shop" };

/// What a handler's argument gets: `T` extracted from the whole request, its
/// marker left to inference as a framework leaves it.
fn run<T: FromRequest<S, M>, S, M>(req: Request<Body>, state: &S) -> Result<T, T::Rejection> {
    block_on(T::from_request(req, state))
}

/// `T` extracted from the request's head.
fn run_parts<T: FromRequestParts<S>, S>(req: Request<Body>, state: &S) -> Result<T, T::Rejection> {
    let (mut parts, _) = req.into_parts();
    block_on(T::from_request_parts(&mut parts, state))
}

/// A request to `target`, attaching `user` when there is one.
fn request(method: Method, target: &str, user: Option<User>, body: &[u8]) -> Request<Body> {
    let mut req = Request::builder().method(method).uri(target).body(Body::from(body));
    if let Some(user) = user {
        req.extensions_mut().insert(user);
    }
    req
}

/// A rejection as the client sees it.
fn answer(response: Response) -> (u16, String) {
    (response.status().as_u16(), String::from_utf8(response.into_body().into_bytes()).unwrap())
}

#[test]
fn fields_run_in_order_on_the_head_and_the_last_one_takes_the_body() {
    let ann = || Some(User("ann"));
    let checkout = |page, note| Checkout {
        first: Hops(1),
        state: State(APP),
        user: User("ann"),
        page,
        note,
        second: Hops(2),
        body: "one item".to_owned(),
    };
    let no_note = Err(QueryRejection::Params(ParamsError::Missing { name: "note".into() }));
    for (target, user, body, expected) in [
        (
            "/?page=2&note=gift",
            ann(),
            &b"one item"[..],
            Ok(checkout(Some(Query(Page(2))), Ok(Query(Note("gift".into()))))),
        ),
        // An optional field that fails is `None`; a fallible one holds the rejection.
        ("/?page=two", ann(), b"one item", Ok(checkout(None, no_note))),
        ("/?note=x", None, b"one item", Err(ApiError::NoUser)),
        ("/?note=x", ann(), b"\xFFitem", Err(ApiError::BadBody(StringRejection::InvalidUtf8 { valid_up_to: 0 }))),
        // The first field that fails decides, and the body comes last.
        ("/", None, b"\xFF", Err(ApiError::NoUser)),
    ] {
        assert_eq!(run::<Checkout, _, _>(request(Method::Post, target, user, body), &APP), expected, "{target}");
    }
}

#[test]
fn head_fields_read_the_given_parts() {
    let routed = |id: &str| {
        let mut req = request(Method::Put, "/items/x?page=3", Some(User("bo")), b"");
        req.extensions_mut().insert([("id", id)].into_iter().collect::<RouteCaptures>());
        req
    };
    let head = run_parts::<Head, _>(routed("7"), &()).unwrap();
    assert_eq!(head, Head(Method::Put, Some(Query(Page(3))), Ok(Path(7)), User("bo")));

    let invalid =
        ParamsError::Invalid { name: "id".into(), value: "x 1".into(), reason: "invalid digit found in string".into() };
    let Head(_, _, path, _) = run_parts(routed("x%201"), &APP).unwrap();
    assert_eq!(path, Err(PathRejection::Params(invalid)));
    let Head(_, _, path, _) = run_parts(request(Method::Get, "/", Some(User("bo")), b""), &()).unwrap();
    assert_eq!(path, Err(PathRejection::NotRouted));

    // A plain field's rejection becomes the response.
    let rejected = run_parts::<Head, _>(request(Method::Get, "/", None, b""), &()).unwrap_err();
    assert_eq!(answer(rejected), (500, format!("missing request extension `{}`", std::any::type_name::<User>())));
    // And through the whole-request trait, which every head extractor has.
    assert!(run::<Head, _, _>(request(Method::Get, "/", None, b""), &()).is_err());
}

#[test]
fn whole_values_come_through_another_extractor() {
    let get = |target| request(Method::Get, target, None, b"");
    let pagination = Pagination { page: 2, per_page: 50 };
    assert_eq!(run_parts(get("/?per_page=50&page=2"), &APP), Ok(Pagination { page: 2, per_page: 50 }));
    assert_eq!(
        run::<Pagination, _, _>(get("/?page=2"), &APP),
        Err(BadPage("invalid query string: missing parameter `per_page`".into()))
    );

    let form = |content_type: &str| {
        let mut req = request(Method::Post, "/", None, b"page=2&per_page=50");
        req.headers_mut().insert("Content-Type", content_type);
        req
    };
    assert_eq!(run(form("application/x-www-form-urlencoded; charset=utf-8"), &()).ok(), Some(Wrapped(pagination)));
    let refused = run::<Wrapped<Pagination>, _, _>(form("text/plain"), &()).unwrap_err();
    assert_eq!(answer(refused), (415, "expected a form body, got content-type \"text/plain\"".into()));

    // Through `State`, which takes the marker of a head extractor.
    assert_eq!(run::<AppState, _, _>(get("/"), &APP), Ok(APP));
}

#[test]
fn enums_come_through_another_extractor() {
    let sort = |target| run::<Sort, _, _>(request(Method::Get, target, None, b""), &APP).map_err(answer);
    assert_eq!(sort("/?sort=asc"), Ok(Sort::Asc));
    assert_eq!(sort("/?sort=desc&sort=asc"), Ok(Sort::Desc));
    assert_eq!(
        sort("/?sort=up"),
        Err((400, "invalid query string: parameter `sort` = \"up\": not asc or desc".into()))
    );
}

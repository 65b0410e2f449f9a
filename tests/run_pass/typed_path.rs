//! `#[derive(TypedPath)]`: the route's template as a constant, a value
//! displayed as the concrete path it names, and the value extracted back from
//! a request routed to that path.

use norvane::body::Body;
use norvane::extract::rejection::PathRejection;
use norvane::extract::{FromRequestParts, ParamsError};
use norvane::http::{Request, StatusCode, Uri};
use norvane::response::{IntoResponse, Response};
// The trait, and the derive beside it.
use norvane_extra::routing::TypedPath;

/// `FromParams` by field name or by position, as a deserializer would give
/// it: the path extractor builds the struct with it.
macro_rules! from_params {
    ($ty:ident {}) => {
        impl ::norvane::extract::FromParams for $ty {
            fn from_params(
                params: &::norvane::extract::Params,
            ) -> ::std::result::Result<Self, ::norvane::extract::ParamsError> {
                params.expect_len(0).map(|()| $ty {})
            }
        }
    };
    ($ty:ident { $($field:ident),* }) => {
        impl ::norvane::extract::FromParams for $ty {
            fn from_params(
                params: &::norvane::extract::Params,
            ) -> ::std::result::Result<Self, ::norvane::extract::ParamsError> {
                ::std::result::Result::Ok($ty { $($field: params.parse(stringify!($field))?),* })
            }
        }
    };
    ($ty:ident ( $($index:tt),* )) => {
        impl ::norvane::extract::FromParams for $ty {
            fn from_params(
                params: &::norvane::extract::Params,
            ) -> ::std::result::Result<Self, ::norvane::extract::ParamsError> {
                params.expect_len([$($index),*].len())?;
                ::std::result::Result::Ok($ty($(params.parse_at($index)?),*))
            }
        }
    };
}

/// `T` extracted from a request for `target`, routed to `T::PATH` when the
/// path matches it.
fn extract<T>(target: &str) -> Result<T, T::Rejection>
where
    T: TypedPath + FromRequestParts<()>,
{
    let mut request = Request::builder().uri(target);
    if let Some(captures) = norvane::routing::captures(T::PATH, Uri::new(target).path()) {
        request = request.extension(captures);
    }
    let mut parts = request.body(Body::empty()).into_parts().0;
    norvane::rt::block_on(T::from_request_parts(&mut parts, &()))
}

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/users/:id/posts/*rest")]
pub struct UserPost {
    pub id: u32,
    pub rest: String,
}
from_params!(UserPost { id, rest });

/// A wildcard takes the rest of the path, slashes and all; a named capture
/// one segment.
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/files/:owner/*path")]
pub struct File {
    pub owner: String,
    pub path: String,
}
from_params!(File { owner, path });

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/teams/:team/members/:member")]
pub struct Member(pub String, pub u64);
from_params!(Member(0, 1));

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/health")]
pub struct Health;

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path(r"/static\files")]
pub struct RawLiteral;

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/items/:r#type")]
pub struct Item {
    pub r#type: String,
}
from_params!(Item { r#type });

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/status")]
pub struct NoCaptures {}
from_params!(NoCaptures {});

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/{v1}/users/:id")]
pub struct BracedNamed {
    pub id: u32,
}
from_params!(BracedNamed { id });

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/a}}/:x/{b")]
pub struct BracedTuple(pub String);
from_params!(BracedTuple(0));

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/{json}")]
pub struct BracedUnit;

/// Captures are named by any identifier of the language.
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/u/:café/:日本")]
pub struct Unicode {
    pub café: String,
    pub 日本: u32,
}
from_params!(Unicode { café, 日本 });

/// A capture written decomposed, `e` and U+0301: the compiler composes the
/// name of the field (`é`), and the display names the capture as it does.
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/menu/:cafe\u{301}/:plat")]
pub struct Decomposed {
    pub café: String,
    pub plat: u8,
}

impl norvane::extract::FromParams for Decomposed {
    fn from_params(params: &norvane::extract::Params) -> Result<Self, ParamsError> {
        Ok(Decomposed { café: params.parse("cafe\u{301}")?, plat: params.parse("plat")? })
    }
}

/// Named by words that some editions reserve: `gen` (2024) and `async`
/// (2018). Such a field is written raw in every edition; the capture is not.
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/reserved/:gen/:async")]
pub struct Reserved {
    pub r#gen: u32,
    pub r#async: String,
}

impl norvane::extract::FromParams for Reserved {
    fn from_params(params: &norvane::extract::Params) -> Result<Self, ParamsError> {
        Ok(Reserved { r#gen: params.parse("gen")?, r#async: params.parse("async")? })
    }
}

/// A character that turns text right to left, written as an escape: rustc
/// refuses it raw in a literal, so the derive writes it as one too.
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/a\u{202E}b/:id")]
pub struct RightToLeft {
    pub id: u32,
}
from_params!(RightToLeft { id });

/// The application's own rejection: the path extractor's message, answered
/// with 404.
#[derive(Debug, PartialEq)]
pub struct NotFound(pub String);

impl From<PathRejection> for NotFound {
    fn from(rejection: PathRejection) -> Self {
        NotFound(rejection.to_string())
    }
}

impl IntoResponse for NotFound {
    fn into_response(self) -> Response {
        (StatusCode::NOT_FOUND, self.0).into_response()
    }
}

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/orders/:id", rejection(NotFound))]
pub struct Order {
    pub id: u64,
}
from_params!(Order { id });

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path(rejection(NotFound), "/archive/:year")]
pub struct Archive(pub u16);
from_params!(Archive(0));

/// A unit struct's rejection is its default value.
#[derive(Debug, Default, PartialEq)]
pub struct Gone;

impl IntoResponse for Gone {
    fn into_response(self) -> Response {
        StatusCode::from_u16(410).unwrap().into_response()
    }
}

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path(rejection(Gone))]
#[typed_path("/legacy")]
pub struct Legacy;

#[test]
fn the_path_constant_is_the_template_as_written() {
    assert_eq!(UserPost::PATH, "/users/:id/posts/*rest");
    assert_eq!(Member::PATH, "/teams/:team/members/:member");
    assert_eq!(Health::PATH, "/health");
    assert_eq!(RawLiteral::PATH, "/static\\files");
    assert_eq!(Item::PATH, "/items/:r#type");
    assert_eq!(Archive::PATH, "/archive/:year");
    assert_eq!(Legacy::PATH, "/legacy");
}

#[test]
fn display_percent_encodes_each_capture_and_writes_the_text_as_it_is() {
    let cases: [(&dyn std::fmt::Display, &str); 7] = [
        (&UserPost { id: 7, rest: "a b/c%d?é#".into() }, "/users/7/posts/a%20b/c%25d%3F%C3%A9%23"),
        (&Member("<ops>".into(), 3), "/teams/%3Cops%3E/members/3"),
        (&Item { r#type: "book".into() }, "/items/book"),
        (&NoCaptures {}, "/status"),
        (&Health, "/health"),
        (&RawLiteral, "/static\\files"),
        (&Order { id: 0 }, "/orders/0"),
    ];
    for (value, path) in cases {
        assert_eq!(value.to_string(), path);
    }
}

#[test]
fn a_wildcard_displays_its_slashes_and_routes_back() {
    let routed = extract::<File>("/files/ann/a/b/c.txt");
    assert_eq!(routed, Ok(File { owner: "ann".into(), path: "a/b/c.txt".into() }));
    assert_eq!(routed.unwrap().to_string(), "/files/ann/a/b/c.txt");
    // Everything else is encoded as in a segment; the named capture's `/` too.
    let file = File { owner: "a/n".into(), path: "/x y/?#%/".into() };
    assert_eq!(file.to_string(), "/files/a%2Fn//x%20y/%3F%23%25/");
    assert_eq!(extract::<File>(&file.to_string()), Ok(file));
}

#[test]
fn braces_in_the_text_render_exactly() {
    assert_eq!(BracedNamed { id: 1 }.to_string(), "/{v1}/users/1");
    assert_eq!(BracedTuple("{x}".into()).to_string(), "/a}}/%7Bx%7D/{b");
    assert_eq!(BracedUnit.to_string(), BracedUnit::PATH);
    assert_eq!(extract::<BracedUnit>(&BracedUnit.to_string()), Ok(BracedUnit));
}

#[test]
fn a_displayed_value_routes_and_extracts_back_to_itself() {
    let post = UserPost { id: 7, rest: "a b/c%d?é#".into() };
    assert_eq!(extract::<UserPost>(&post.to_string()), Ok(post));
    // A `*rest` capture takes the remainder, slashes included.
    assert_eq!(extract::<UserPost>("/users/1/posts/x/y%20z"), Ok(UserPost { id: 1, rest: "x/y z".into() }));
    let member = Member("<ops>".into(), 3);
    assert_eq!(extract::<Member>(&member.to_string()), Ok(member));
    let item = Item { r#type: "a/b".into() };
    assert_eq!(extract::<Item>(&item.to_string()), Ok(item));
    assert_eq!(extract::<BracedNamed>(&BracedNamed { id: 4 }.to_string()), Ok(BracedNamed { id: 4 }));
    assert_eq!(extract::<NoCaptures>("/status"), Ok(NoCaptures {}));
    assert_eq!(extract::<Order>("/orders/9?x=1"), Ok(Order { id: 9 }));
}

#[test]
fn any_identifier_names_a_capture() {
    let unicode = Unicode { café: "crème brûlée".into(), 日本: 3 };
    assert_eq!(unicode.to_string(), "/u/cr%C3%A8me%20br%C3%BBl%C3%A9e/3");
    assert_eq!(extract::<Unicode>(&unicode.to_string()), Ok(unicode));
    let decomposed = Decomposed { café: "crème".into(), plat: 2 };
    assert_eq!(decomposed.to_string(), "/menu/cr%C3%A8me/2");
    assert_eq!(extract::<Decomposed>(&decomposed.to_string()), Ok(decomposed));
    let reserved = Reserved { r#gen: 2024, r#async: "a/b".into() };
    assert_eq!(reserved.to_string(), "/reserved/2024/a%2Fb");
    assert_eq!(extract::<Reserved>(&reserved.to_string()), Ok(reserved));
}

#[test]
fn text_that_changes_direction_renders_as_written() {
    let value = RightToLeft { id: 5 };
    assert_eq!(value.to_string(), "/a\u{202E}b/5");
    assert_eq!(extract::<RightToLeft>(&value.to_string()), Ok(value));
}

#[test]
fn the_path_extractors_rejection_is_passed_on_or_converted() {
    assert_eq!(extract::<UserPost>("/elsewhere"), Err(PathRejection::NotRouted));
    assert!(matches!(
        extract::<Member>("/teams/a/members/b"),
        Err(PathRejection::Params(ParamsError::Invalid { name, .. })) if name == "member"
    ));
    let invalid = "invalid path: parameter `id` = \"x\": invalid digit found in string";
    assert_eq!(extract::<Order>("/orders/x"), Err(NotFound(invalid.into())));
    assert_eq!(extract::<Archive>("/elsewhere"), Err(NotFound(PathRejection::NotRouted.to_string())));
    assert_eq!(extract::<Order>("/orders/x").unwrap_err().into_response().status(), StatusCode::NOT_FOUND);
}

#[test]
fn unit_structs_match_the_request_path_exactly() {
    assert_eq!(extract::<Health>("/health"), Ok(Health));
    assert_eq!(extract::<Health>("/health?verbose=1"), Ok(Health));
    for other in ["/health/", "/Health", "/healthz", "/"] {
        assert_eq!(extract::<Health>(other), Err(StatusCode::NOT_FOUND), "{other}");
    }
    assert_eq!(extract::<RawLiteral>("/static\\files"), Ok(RawLiteral));
    assert_eq!(extract::<Legacy>("/legacy"), Ok(Legacy));
    assert_eq!(extract::<Legacy>("/legacy2"), Err(Gone));
}

/// A module that imports nothing but the derive and has a function of the
/// framework's name for every type: the extractor it gets calls the path
/// extractor through the framework's trait, named in full. (Inside the impl
/// the implemented trait is in scope, so without this trait a call through
/// the type alone would compile too.)
mod only_the_derive {
    use norvane_macros::TypedPath;

    pub trait Lookalike {
        fn from_request_parts<A, B>(_: A, _: B) {}
    }

    impl<T> Lookalike for T {}

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/only/:id")]
    pub struct Only {
        pub id: u32,
    }
    from_params!(Only { id });

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/only")]
    pub struct OnlyUnit;
}

#[test]
fn a_module_that_imports_only_the_derive_gets_a_working_extractor() {
    use only_the_derive::{Only, OnlyUnit};
    assert_eq!(extract::<Only>(&Only { id: 5 }.to_string()), Ok(Only { id: 5 }));
    assert_eq!(extract::<OnlyUnit>("/only"), Ok(OnlyUnit));
}

/// Captures named like the parameters and locals of the generated code: the
/// display's formatter `f`, the extractor's `parts` and `state`, its closure's
/// `path` and `rejection`.
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/files/:f/:parts/:state/:path/:rejection")]
pub struct LocalNames {
    pub f: u32,
    pub parts: String,
    pub state: u8,
    pub path: String,
    pub rejection: u16,
}
from_params!(LocalNames { f, parts, state, path, rejection });

#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/files/:f/:state", rejection(NotFound))]
pub struct LocalNamesTuple(pub u32, pub String);
from_params!(LocalNamesTuple(0, 1));

/// A TypedPath that a `macro_rules!` macro writes, its path handed in.
macro_rules! typed_path_of {
    ($path:literal $name:ident { $($field:ident: $t:ty),* }) => {
        #[derive(TypedPath, Debug, PartialEq)]
        #[typed_path($path)]
        pub struct $name { $(pub $field: $t),* }
        from_params!($name { $($field),* });
    };
}
typed_path_of!("/made/:f/:id" MacroWritten { f: u32, id: String });

#[test]
fn captures_named_like_generated_locals_display_and_extract_back() {
    let named = LocalNames { f: 1, parts: "p q".into(), state: 3, path: "x".into(), rejection: 5 };
    assert_eq!(named.to_string(), "/files/1/p%20q/3/x/5");
    assert_eq!(extract::<LocalNames>(&named.to_string()), Ok(named));
    let tuple = LocalNamesTuple(9, "s".into());
    assert_eq!(tuple.to_string(), "/files/9/s");
    assert_eq!(extract::<LocalNamesTuple>(&tuple.to_string()), Ok(tuple));
    let made = MacroWritten { f: 2, id: "z".into() };
    assert_eq!(made.to_string(), "/made/2/z");
    assert_eq!(extract::<MacroWritten>(&made.to_string()), Ok(made));
}

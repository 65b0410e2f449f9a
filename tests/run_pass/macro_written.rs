//! Request extractors that a `macro_rules!` macro writes, in the ways users
//! write such macros: the code the derives write at a field type's place must
//! resolve wherever the type's tokens come from, the macro's body or its
//! caller; and the items of another crate's macro, which name that crate
//! through `$crate`.

use norvane::body::Body;
use norvane::extract::rejection::QueryRejection;
use norvane::extract::{Extension, Query};
use norvane::http::{Method, Request};
use norvane_macros::{FromRequest, FromRequestParts};

use super::from_request::{request, run, run_parts, Page, User};

/// The derive in the macro's body; the field types handed in as `$t:ty`.
macro_rules! typed_fields {
    ($derive:ident $name:ident { $($(#[$field_attr:meta])* $field:ident: $t:ty),* $(,)? }) => {
        #[derive($derive, Debug, PartialEq)]
        struct $name { $($(#[$field_attr])* $field: $t),* }
    };
}

/// The derive in the macro's body; the struct's body handed in as tokens.
macro_rules! token_fields {
    ($derive:ident $name:ident $($body:tt)+) => {
        #[derive($derive, Debug, PartialEq)]
        struct $name $($body)+
    };
}

/// The derive forwarded with the struct's other attributes.
macro_rules! forwarded {
    ($(#[$attr:meta])* struct $name:ident { $($(#[$field_attr:meta])* $field:ident: $t:ty),* $(,)? }) => {
        $(#[$attr])* struct $name { $($(#[$field_attr])* $field: $t),* }
    };
}

// Each arrangement under both derives, with a plain, an optional, a fallible
// and a `via` field; under FromRequest a last field takes the body.
typed_fields!(FromRequestParts TypedParts {
    method: Method,
    page: Option<Query<Page>>,
    fallible: Result<Query<Page>, QueryRejection>,
    #[from_request(via(Extension))]
    user: User,
});
typed_fields!(FromRequest TypedWhole {
    method: Method,
    page: Option<Query<Page>>,
    fallible: Result<Query<Page>, QueryRejection>,
    #[from_request(via(Extension))]
    user: User,
    body: String,
});
token_fields!(FromRequestParts TokenParts {
    method: Method,
    page: Option<Query<Page>>,
    fallible: Result<Query<Page>, QueryRejection>,
    #[from_request(via(Extension))]
    user: User,
});
token_fields!(FromRequest TokenWhole {
    method: Method,
    page: Option<Query<Page>>,
    fallible: Result<Query<Page>, QueryRejection>,
    #[from_request(via(Extension))]
    user: User,
    body: String,
});
forwarded! {
    #[derive(FromRequestParts, Debug, PartialEq)]
    struct ForwardedParts {
        method: Method,
        page: Option<Query<Page>>,
        fallible: Result<Query<Page>, QueryRejection>,
        #[from_request(via(Extension))]
        user: User,
    }
}
forwarded! {
    #[derive(FromRequest, Debug, PartialEq)]
    struct ForwardedWhole {
        method: Method,
        page: Option<Query<Page>>,
        fallible: Result<Query<Page>, QueryRejection>,
        #[from_request(via(Extension))]
        user: User,
        body: String,
    }
}

// A library's macro, of another crate and of edition 2015, whose deriving
// items name that crate's types through `$crate`: its test runs here too.
norvane_tests_edition2015::dollar_crate_items!();

fn sample() -> Request<Body> {
    request("/list?page=2", Some(User("ann")), b"hello")
}

#[test]
fn macro_written_extractors_run_in_every_arrangement() {
    // The fields of every struct, in one table of values.
    macro_rules! parts {
        ($name:ident) => {
            $name { method: Method::Post, page: Some(Query(Page(2))), fallible: Ok(Query(Page(2))), user: User("ann") }
        };
    }
    macro_rules! whole {
        ($name:ident) => {
            $name {
                method: Method::Post,
                page: Some(Query(Page(2))),
                fallible: Ok(Query(Page(2))),
                user: User("ann"),
                body: "hello".to_owned(),
            }
        };
    }
    assert_eq!(run_parts(sample(), &()), Ok(parts!(TypedParts)));
    assert_eq!(run_parts(sample(), &()), Ok(parts!(TokenParts)));
    assert_eq!(run_parts(sample(), &()), Ok(parts!(ForwardedParts)));
    assert_eq!(run(sample(), &()).map_err(|_| ()), Ok(whole!(TypedWhole)));
    assert_eq!(run(sample(), &()).map_err(|_| ()), Ok(whole!(TokenWhole)));
    assert_eq!(run(sample(), &()).map_err(|_| ()), Ok(whole!(ForwardedWhole)));
}

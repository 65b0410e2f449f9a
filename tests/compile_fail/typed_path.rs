//! `#[derive(TypedPath)]` refuses what it cannot write code for, at the
//! offending token; captures and fields that do not pair up by name are
//! rustc's own errors, at the path literal.

use norvane_macros::TypedPath;

#[derive(TypedPath)]
#[typed_path("/items/:id")]
pub struct Generic<T> {
//~               ^^^ `#[derive(TypedPath)]` doesn't support generics
    id: T,
}

#[derive(TypedPath)]
//~      ^^^^^^^^^ Missing path: `#[typed_path("/foo/bar")]`
#[typed_path(rejection(NotFound))]
pub struct NoPath;

#[derive(TypedPath)]
#[typed_path("/a", rejection(A), rejection(B))]
//~                              ^^^^^^^^^ `rejection` specified more than once
pub struct TwoRejections;

#[derive(TypedPath)]
#[typed_path(b"/bytes")]
//~          ^^^^^^^^^ expected string literal or `rejection`
pub struct ByteString;

#[derive(TypedPath)]
#[typed_path("users/:id")]
//~          ^^^^^^^^^^^ paths must start with a `/`
pub struct Relative {
    id: u32,
}

#[derive(TypedPath)]
#[typed_path("/pairs/:a/:b")]
pub struct Pair(u8);
//~            ^^^^ Mismatch in number of captures and fields. Path has 2 captures but struct has 1 field

#[derive(TypedPath)]
#[typed_path("/users/:id")]
//~          ^^^^^^^^^^^^ Typed paths for unit structs cannot contain captures
pub struct Unit;

#[derive(TypedPath)]
#[typed_path("/files/:file-name")]
//~          ^^^^^^^^^^^^^^^^^^^ `file-name` is not a valid capture name: a capture is named by an identifier
pub struct File {
    file: String,
}

#[derive(TypedPath)]
#[typed_path("/crabs/:crab🦀")]
//~          ^^^^^^^^^^^^^^^ `crab🦀` is not a valid capture name: a capture is named by an identifier
pub struct Emoji {
    crab: String,
}

// A character that shows nothing is named by its escape.
#[derive(TypedPath)]
#[typed_path("/joined/:\u{200D}")]
//~          ^^^^^^^^^^^^^^^^^^^ `\u{200d}` is not a valid capture name: a capture is named by an identifier
pub struct Joiner {
    joiner: String,
}

#[derive(TypedPath)]
#[typed_path("/items/:type")]
//~          ^^^^^^^^^^^^^^ `type` is a keyword: write the capture as `r#type`
pub struct Keyword {
    r#type: String,
}

#[derive(TypedPath)]
#[typed_path("/users/:name")]
//~          ^^^^^^^^^^^^^^ struct `Misnamed` does not have a field named `name`
//~          ^^^^^^^^^^^^^^ pattern does not mention field `login`
pub struct Misnamed {
    login: String,
}

impl norvane::extract::FromParams for Misnamed {
    fn from_params(params: &norvane::extract::Params) -> Result<Self, norvane::extract::ParamsError> {
        Ok(Misnamed { login: params.parse("name")? })
    }
}

use norvane_macros::TypedPath;

/// One user's post; `rest` takes the remainder of the path.
#[derive(TypedPath, Debug)]
#[typed_path("/users/:id/posts/*rest")]
pub struct UserPost {
    pub id: u32,
    pub rest: String,
}

#[derive(TypedPath)]
#[typed_path("/health")]
struct NoFields {}

// Captures bind tuple fields by position; a custom rejection converts from
// the path extractor's own.
#[derive(TypedPath)]
#[typed_path("/teams/:team/members/:member", rejection(crate::errors::NotFound))]
struct Member(String, u64);

#[derive(TypedPath)]
#[typed_path(r"/static")]
pub struct Static;

#[derive(TypedPath)]
#[typed_path(rejection(Gone))]
#[typed_path("/gone")]
struct Moved;

// Braces in the text are doubled in the format string; a raw capture is
// named without `r#` there.
#[derive(TypedPath)]
#[typed_path("/docs/{draft}/:r#type")]
struct Draft {
    r#type: String,
}

#[derive(TypedPath)]
#[typed_path("/{json}")]
struct Json;

// A capture whose name is not ASCII is named in the format string as the
// compiler writes the identifier, which composes `e` and U+0301.
#[derive(TypedPath)]
#[typed_path("/menu/:cafe\u{301}/:plat")]
struct Decomposed {
    café: String,
    plat: u8,
}

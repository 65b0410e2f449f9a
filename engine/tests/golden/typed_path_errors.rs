#[derive(TypedPath)]
#[typed_path("/items/:id")]
struct Generic<T> {
//~           ^ `#[derive(TypedPath)]` doesn't support generics
    id: T,
}

#[derive(TypedPath)]
//~      ^ Missing path: `#[typed_path("/foo/bar")]`
#[typed_path(rejection(NotFound))]
struct NoPath;

#[derive(TypedPath)]
#[typed_path("users/:id")]
//~          ^ paths must start with a `/`
struct Relative {
    id: u32,
}

#[derive(TypedPath)]
#[typed_path("/pairs/:a/:b")]
struct Pair(u8);
//~        ^ Mismatch in number of captures and fields. Path has 2 captures but struct has 1 field

#[derive(TypedPath)]
#[typed_path("/users/:id")]
//~          ^ Typed paths for unit structs cannot contain captures
struct Unit;

#[derive(TypedPath)]
#[typed_path("/files/:file-name")]
//~          ^ `file-name` is not a valid capture name: a capture is named by an identifier
struct File {
    file: String,
}

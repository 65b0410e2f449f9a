#[derive(TypedPath)]
#[typed_path("/items/:id")]
struct Generic<T> {
    id: T,
}

#[derive(TypedPath)]
#[typed_path(rejection(NotFound))]
struct NoPath;

#[derive(TypedPath)]
#[typed_path("users/:id")]
struct Relative {
    id: u32,
}

#[derive(TypedPath)]
#[typed_path("/pairs/:a/:b")]
struct Pair(u8);

#[derive(TypedPath)]
#[typed_path("/users/:id")]
struct Unit;

#[derive(TypedPath)]
#[typed_path("/files/:file-name")]
struct File {
    file: String,
}

#[typed_path("/")]
struct Root;

#[typed_path("/users/:id", rejection(Rejected))]
struct UserPath(u32);

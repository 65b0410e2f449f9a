#[typed_path("/users/:id/posts/:post_id")]
pub struct PostPath {
    pub id: u32,
    pub post_id: String,
}

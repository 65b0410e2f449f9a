#[typed_path("/u/:café/:gen/*async/a\u{202E}b")]
pub struct Reserved {
    pub café: String,
    pub r#gen: u32,
    pub r#async: String,
}

#[derive(FromRef)]
struct S {
    name: &'static str = "unterminated,
}

struct r#type {
    r#fn: r#struct,
    union: u8,
    r#async: r#dyn,
}

use std::sync::Arc;

/// Application state: every field can be extracted on its own.
#[derive(Clone, FromRef)]
pub struct AppState {
    /// The connection pool.
    pub pool: Arc<Pool>,
    config: Config,
    name: &'static str,
    #[from_ref(skip)]
    secret: Key,
}

mod nested {
    fn build() {
        #[derive(norvane_macros::FromRef, Clone)]
        struct Local(u16, #[from_ref(skip)] String, &'static str);
    }
}

#[derive(FromRef)]
struct Empty;

#[derive(Debug)]
struct NotOurs {
    a: u8,
}

#[derive(FromRef)]
struct Bounded
where
    Config: Clone,
{
    r#type: Vec<u8>,
}

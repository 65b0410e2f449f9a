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

// Reference fields are copied whatever their shape; every other field is cloned.
#[derive(FromRef)]
pub struct References {
    a: &'static mut T,
    b: (&'static str),
    c: (A),
}

#[derive(FromRef)]
struct TupleReferences(&'static str, (&'static u8), #[from_ref(skip)] A, pub(crate) B);

#[derive(FromRef)]
struct NamedEmpty {}

#[derive(FromRef)]
struct TupleEmpty();

#[derive(FromRef)]
struct EmptyGenerics<> {
    a: A,
}

// Only field attributes count, and only `from_ref` ones; the list may be
// written with any delimiter, with a trailing comma or a repeated `skip`.
#[derive(FromRef)]
#[from_ref(skip)]
struct Attributes {
    #[from_ref()]
    #[doc = "x"]
    #[other(skip)]
    a: A,
    #[from_ref[skip]]
    b: B,
    #[from_ref{skip}]
    c: C,
    #[from_ref(skip,)]
    d: D,
    #[from_ref(skip skip)]
    e: E,
    #[from_ref(skip, skip)]
    f: F,
}

// args: --whole
use norvane::extract::{FromRef, FromRequestParts, Query};

/// The state: our derive leaves the list, the others stay as written.
#[derive(Clone, FromRef, Debug)]
pub struct AppState {
    config: Config,
    #[from_ref(skip)]
    key: Key,
    #[doc = "kept"] #[from_ref(skip)] other: u8,
}

#[derive(FromRequestParts)] // the comment after the item's first line stays
#[from_request(via(Query))]
struct Listing {
    page: u32,
} // and so does this one

mod nested {
    fn build() {
        #[derive(norvane::extract::FromRef)]
        struct Local(u16, #[from_ref(skip)] String);
        let _ = 1;
    }
}

#[derive(FromRef)] struct A(u8); #[derive(FromRef)] struct B(u16);

#[derive(FromRef)]
struct Generic<T>(T);

#[derive(Debug)]
struct NotOurs {
    #[from_ref(skip)]
    a: u8,
}

macro_rules! inside {
    () => {
        #[derive(FromRef)]
        struct InMacro(u8);
    };
}

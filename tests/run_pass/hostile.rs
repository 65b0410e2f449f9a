//! The derive must not depend on what the user's module calls things: the
//! names below shadow std, prelude and framework items wherever generated
//! code could have used them unqualified. (`Result` and `Option` matter to
//! derives whose code returns them.)

use norvane_macros::FromRef;

mod core {}
mod std {}
// `::norvane` still names the crate, but a path without the leading `::`
// would find this module first.
mod norvane {}
type Result = ();
struct Option;
trait Clone {}
trait FromRef {}

#[derive(FromRef)]
struct Hostile {
    pool: super::from_ref::Db,
    name: &'static str,
    count: u32,
    #[from_ref(skip)]
    skipped: Option,
}

#[derive(FromRef)]
struct HostileTuple(super::Mark<20>, u8);

#[test]
fn generated_code_ignores_local_names() {
    let state = Hostile {
        pool: super::from_ref::Db(::std::sync::Arc::new("hostile".to_owned())),
        name: "h",
        count: 2,
        skipped: Option,
    };
    let pool: super::from_ref::Db = ::norvane::extract::FromRef::from_ref(&state);
    ::core::assert_eq!(*pool.0, "hostile");
    ::core::assert_eq!(<&str as ::norvane::extract::FromRef<Hostile>>::from_ref(&state), "h");
    ::core::assert_eq!(<u32 as ::norvane::extract::FromRef<Hostile>>::from_ref(&state), 2);
    let tuple = HostileTuple(super::Mark, 7);
    ::core::assert_eq!(<u8 as ::norvane::extract::FromRef<HostileTuple>>::from_ref(&tuple), 7);
}

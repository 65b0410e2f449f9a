#[derive(FromRef)]
struct Generic<T> {
//~           ^ `#[derive(FromRef)]` doesn't support generics
    value: T,
}

#[derive(FromRef)]
struct BadFields {
    #[from_ref]
//~   ^ expected attribute arguments in parentheses: #[from_ref(...)]
    bare: A,
    ok: B,
    #[from_ref(skip)]
    #[from_ref(skip)]
//~            ^ `skip` specified more than once
    twice: C,
    #[from_ref(ignore)]
//~            ^ expected `skip`
    unknown: D,
}

#[derive(FromRef)]
struct Generic<T> {
    value: T,
}

#[derive(FromRef)]
struct BadFields {
    #[from_ref]
    bare: A,
    ok: B,
    #[from_ref(skip)]
    #[from_ref(skip)]
    twice: C,
    #[from_ref(ignore)]
    unknown: D,
}

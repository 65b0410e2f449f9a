struct Faulty {
    #[from_ref(skip, skip)]
    a: u8,
    #[from_ref(ignore)]
    b: u8,
    #[from_ref = 1]
    c: u8,
    #[from_ref]
    d: u8,
    #[from_ref(skip)]
    #[from_ref(skip)]
    e: u8,
    #[from_ref(skip = true)]
    f: u8,
    g: u8,
}

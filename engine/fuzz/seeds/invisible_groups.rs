struct Fragments {
    (@ pub @) a: (@ u8 @),
    (@ @) b: Vec<(@ &'static (@ str @) @)>,
    #[doc = (@ "x" @)]
    c: [u8; (@ 3 @)],
    d: (@ (@ Option<(@ State<(@ S @)> @)> @) @),
    e: (@ dyn Fn() -> u8 @),
}

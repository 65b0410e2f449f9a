#[cfg_attr(feature = "x", derive(Debug))]
#[unsafe(no_mangle)]
#[a::b(1, 2)]
#[c[x]]
#[d{y}]
#[must_use = "use it"]
pub struct Attributed {
    #[cfg(all())]
    #[allow(unused)]
    a: u8,
}

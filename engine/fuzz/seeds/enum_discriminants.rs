#[repr(u8)]
enum E {
    A = 1 << 2 >> 1,
    B = { const X: u8 = 3; X },
    C = <T as Tr<A, B>>::X + 1,
    D = foo::<u8, u16>() as u8,
    E(u8, #[from_ref(skip)] u16) = 7,
    F { x: u8, y: (@ u8 @) },
    G = |a, b| a,
}

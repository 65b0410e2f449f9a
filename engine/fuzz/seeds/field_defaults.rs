struct Defaults {
    a: u8 = 3,
    b: Vec<u8> = Vec::new(),
    c: (u8, u8) = (1, 2),
}

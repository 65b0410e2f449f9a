#[repr(C)]
pub union Bits<T: Copy> where T: Copy {
    a: u32,
    b: f32,
    c: T,
}

struct G<'a, 'b: 'a + 'static, T: ?Sized + for<'c> Fn(&'c u8) -> bool + 'static, U = u8, const N: usize = 3, const M: u8 = { 1 + 2 }, const K: i8 = -1>
where
    T: Send,
    for<'d> &'d U: Into<u8>,
    [u8; N]: Sized,
{
    a: &'a T,
    b: [u8; N],
    c: PhantomData<(&'b U, fn() -> U)>,
}

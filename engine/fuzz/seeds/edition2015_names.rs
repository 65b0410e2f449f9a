struct async {
    async: u8,
    await: u16,
    dyn: dyn,
    try: Vec<dyn>,
    f: fn(dyn: u8) -> async::await,
}

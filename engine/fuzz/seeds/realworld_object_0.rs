#[doc = r" An unaligned `u16` value with an externally specified endianness of type `E`."] #[repr(transparent)] pub struct U16Bytes<E: Endian> ([u8; 2], PhantomData<E>);

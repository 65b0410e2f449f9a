#[doc = r" An unaligned `u32` value with an externally specified endianness of type `E`."] #[repr(transparent)] pub struct U32Bytes<E: Endian> ([u8; 4], PhantomData<E>);

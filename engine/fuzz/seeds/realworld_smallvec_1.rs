#[cfg(feature = "union")] union SmallVecData<A: Array> { inline: core::mem::ManuallyDrop<MaybeUninit<A>>, heap: (* mut A::Item, usize), }

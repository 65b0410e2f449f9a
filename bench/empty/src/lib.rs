//! A derive that writes nothing: what any proc-macro crate costs to build.

use proc_macro::TokenStream;

#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

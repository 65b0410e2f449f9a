//! The derives of norvane-macros, each writing nothing: what rustc spends on
//! a derive call that returns an empty stream; and its attributes, each
//! returning its item.

use proc_macro::TokenStream;

#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(FromRequest, attributes(from_request))]
pub fn derive_from_request(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(FromRequestParts, attributes(from_request))]
pub fn derive_from_request_parts(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(TypedPath, attributes(typed_path))]
pub fn derive_typed_path(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_attribute]
pub fn debug_handler(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

#[proc_macro_attribute]
pub fn debug_middleware(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

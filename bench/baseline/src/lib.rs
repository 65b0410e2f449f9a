//! `#[derive(FromRef)]` written on syn and quote, for comparing build costs.
//!
//! It writes what norvane-macros writes: for every field not marked
//! `#[from_ref(skip)]`, `impl ::norvane::extract::FromRef<State> for FieldType`
//! returning a clone of the field, or the field itself when its type is a
//! reference; a field whose `#[from_ref(...)]` attributes are malformed gets
//! a compile error in place of its impl, and generic parameters are refused.
//! While `FROM_REF_BASELINE_ECHO` is set it prints each successful output to
//! standard error, so that the benchmark can check that both derives write
//! the same tokens.

use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as Tokens};
use quote::quote_spanned;
use syn::parse::ParseStream;
use syn::spanned::Spanned;
use syn::{parse_macro_input, Data, DeriveInput, Error, Field, Ident, Index, Member, Token, Type};

#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    match expand(&input) {
        Ok(tokens) => {
            let tokens = TokenStream::from(tokens);
            if std::env::var_os("FROM_REF_BASELINE_ECHO").is_some() {
                eprintln!("{tokens}");
            }
            tokens
        }
        Err(error) => error.to_compile_error().into(),
    }
}

fn expand(input: &DeriveInput) -> syn::Result<Tokens> {
    if !input.generics.params.is_empty() {
        return Err(Error::new_spanned(&input.generics.params, "`#[derive(FromRef)]` doesn't support generics"));
    }
    let data = match &input.data {
        Data::Struct(data) => data,
        Data::Enum(data) => return Err(Error::new(data.enum_token.span, "expected `struct`")),
        Data::Union(data) => return Err(Error::new(data.union_token.span, "expected `struct`")),
    };
    let state = &input.ident;
    let mut out = Tokens::new();
    for (index, field) in data.fields.iter().enumerate() {
        match skipped(field) {
            Ok(true) => {}
            Ok(false) => out.extend(field_impl(state, index, field)),
            Err(error) => out.extend(error.to_compile_error()),
        }
    }
    Ok(out)
}

fn field_impl(state: &Ident, index: usize, field: &Field) -> Tokens {
    let member = match &field.ident {
        Some(name) => Member::Named(name.clone()),
        None => Member::Unnamed(Index::from(index)),
    };
    let ty = &field.ty;
    let span = ty.span();
    let value = if is_reference(ty) {
        quote_spanned!(span=> state.#member)
    } else {
        quote_spanned!(span=> state.#member.clone())
    };
    quote_spanned! {span=>
        #[allow(clippy::clone_on_copy, clippy::clone_on_ref_ptr)]
        impl ::norvane::extract::FromRef<#state> for #ty {
            fn from_ref(state: &#state) -> Self {
                #value
            }
        }
    }
}

/// A reference, seen through parentheses and the invisible groups of macro
/// fragments.
fn is_reference(ty: &Type) -> bool {
    match ty {
        Type::Reference(_) => true,
        Type::Group(group) => is_reference(&group.elem),
        Type::Paren(paren) => is_reference(&paren.elem),
        _ => false,
    }
}

/// Reads the field's `#[from_ref(...)]` attributes. Each lists `skip` words,
/// commas between them optional; `skip` in two attributes is an error.
fn skipped(field: &Field) -> syn::Result<bool> {
    let mut first: Option<Span> = None;
    for attr in field.attrs.iter().filter(|attr| attr.path.is_ident("from_ref")) {
        let skip = attr.parse_args_with(|input: ParseStream| {
            let mut skip = None;
            while !input.is_empty() {
                let word: Ident = input.parse().map_err(|e| Error::new(e.span(), "expected `skip`"))?;
                if word != "skip" {
                    return Err(Error::new(word.span(), "expected `skip`"));
                }
                skip = Some(word.span());
                if input.peek(Token![,]) {
                    input.parse::<Token![,]>()?;
                }
            }
            Ok(skip)
        })?;
        if let Some(span) = skip {
            if first.is_some() {
                return Err(Error::new(span, "`skip` specified more than once"));
            }
            first = Some(span);
        }
    }
    Ok(first.is_some())
}

//! `#[derive(TypedPath)]` for structs with named fields, written on syn and
//! quote, for comparing expansion costs.
//!
//! It writes what norvane-macros writes for such a struct with
//! `#[typed_path("...")]` and no rejection: the `TypedPath` implementation
//! with the literal as written, a `Display` implementation that binds the
//! captured fields and percent-encodes each, and the `FromRequestParts`
//! implementation through the path extractor. Captures are checked as
//! norvane-macros checks them; other forms of the derive are refused. While
//! `TYPED_PATH_BASELINE_ECHO` is set it prints each successful output to
//! standard error, so that the benchmark can check that both derives write
//! the same tokens.

use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as Tokens};
use quote::{quote, quote_spanned};
use syn::{parse_macro_input, Data, DeriveInput, Error, Fields, Ident, LitStr};

#[proc_macro_derive(TypedPath, attributes(typed_path))]
pub fn derive_typed_path(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    match expand(&input) {
        Ok(tokens) => {
            let tokens = TokenStream::from(tokens);
            if std::env::var_os("TYPED_PATH_BASELINE_ECHO").is_some() {
                eprintln!("{tokens}");
            }
            tokens
        }
        Err(error) => error.to_compile_error().into(),
    }
}

fn expand(input: &DeriveInput) -> syn::Result<Tokens> {
    if !input.generics.params.is_empty() || input.generics.where_clause.is_some() {
        return Err(Error::new_spanned(&input.generics, "`#[derive(TypedPath)]` doesn't support generics"));
    }
    match &input.data {
        Data::Struct(data) if matches!(data.fields, Fields::Named(_)) => {}
        _ => return Err(Error::new(Span::call_site(), "this baseline derives structs with named fields only")),
    }
    let mut path: Option<LitStr> = None;
    for attr in input.attrs.iter().filter(|attr| attr.path.is_ident("typed_path")) {
        let literal: LitStr = attr.parse_args()?;
        if path.is_some() {
            return Err(Error::new(literal.span(), "`path` specified more than once"));
        }
        path = Some(literal);
    }
    let path = path.ok_or_else(|| Error::new(Span::call_site(), "Missing path: `#[typed_path(\"/foo/bar\")]`"))?;
    let value = path.value();
    if value.is_empty() {
        return Err(Error::new(path.span(), "paths must start with a `/`. Use \"/\" for root routes"));
    }
    if !value.starts_with('/') {
        return Err(Error::new(path.span(), "paths must start with a `/`"));
    }

    let span = path.span();
    let mut format = String::new();
    let mut captures = Vec::new();
    let mut sets = Vec::new();
    for (i, piece) in value.split('/').enumerate() {
        if i != 0 {
            format.push('/');
        }
        if let Some(name) = piece.strip_prefix(':').or_else(|| piece.strip_prefix('*')) {
            // A wildcard's value keeps its `/`.
            sets.push(if piece.starts_with('*') { quote!(PATH) } else { quote!(PATH_SEGMENT) });
            captures.push(capture_ident(name, span)?);
            format.push('{');
            format.push_str(name.strip_prefix("r#").unwrap_or(name));
            format.push('}');
        } else {
            for c in piece.chars() {
                format.push(c);
                if c == '{' || c == '}' {
                    format.push(c);
                }
            }
        }
    }
    let format = LitStr::new(&format, Span::call_site());
    let name = &input.ident;
    let arguments = captures.iter().zip(&sets).map(|(capture, set)| {
        quote_spanned! {span=>
            #capture = ::norvane_extra::__private::utf8_percent_encode(
                &#capture.to_string(), ::norvane_extra::__private::#set,)
        }
    });
    let typed_path = quote_spanned! {span=>
        #[automatically_derived]
        impl ::norvane_extra::routing::TypedPath for #name {
            const PATH: &'static str = #path;
        }
        #[automatically_derived]
        impl ::std::fmt::Display for #name {
            #[allow(clippy::unnecessary_to_owned)]
            fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {
                let Self { #(#captures,)* } = self;
                ::std::write!(f, #format, #(#arguments),*)
            }
        }
    };
    let extractor = quote! {
        #[::norvane::async_trait]
        #[automatically_derived]
        impl<S> ::norvane::extract::FromRequestParts<S> for #name
        where S: ::std::marker::Send + ::std::marker::Sync,
        {
            type Rejection = <::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<S>>::Rejection;
            async fn from_request_parts(parts: &mut ::norvane::http::request::Parts, state: &S,)
                -> ::std::result::Result<Self, Self::Rejection> {
                <::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<S>>
                    ::from_request_parts(parts, state).await.map(|path| path.0)
            }
        }
    };
    Ok(quote!(#typed_path #extractor))
}

/// The identifier a capture names: ASCII, `r#` for a keyword.
fn capture_ident(text: &str, span: Span) -> syn::Result<Ident> {
    let (name, raw) = match text.strip_prefix("r#") {
        Some(name) => (name, true),
        None => (text, false),
    };
    if text.is_empty() {
        return Err(Error::new(span, "a capture needs a name: `:name` or `*name`"));
    }
    let ascii = name.starts_with(|c: char| c.is_ascii_alphabetic() || c == '_')
        && name.chars().all(|c| c.is_ascii_alphanumeric() || c == '_');
    if !ascii {
        return Err(Error::new(
            span,
            format!("`{text}` is not a valid capture name: a capture is named by an ASCII identifier"),
        ));
    }
    if matches!(name, "_" | "crate" | "self" | "super" | "Self") {
        return Err(Error::new(span, format!("`{name}` is a keyword that cannot name a capture")));
    }
    if raw {
        return Ok(Ident::new_raw(name, span));
    }
    // syn reads an identifier that is no keyword.
    if syn::parse_str::<Ident>(name).is_err() {
        return Err(Error::new(span, format!("`{text}` is a keyword: write the capture as `r#{text}`")));
    }
    Ok(Ident::new(name, span))
}

//! `#[async_trait]`: `async fn` in traits and impls, as functions returning
//! boxed futures.
//!
//! Placed on a trait or an impl, the attribute rewrites every `async fn` of
//! its body; other items pass through. For
//!
//! ```text
//! async fn from_request_parts(parts: &mut Parts, state: &S) -> Result<Self, Self::Rejection>;
//! ```
//!
//! it writes
//!
//! ```text
//! fn from_request_parts<'__ref0, '__ref1, '__future>(parts: &'__ref0 mut Parts, state: &'__ref1 S)
//!     -> Pin<Box<dyn Future<Output = Result<Self, Self::Rejection>> + Send + '__future>>
//! where &'__ref0 mut Parts: '__future, &'__ref1 S: '__future,
//!     '__ref0: '__future, '__ref1: '__future, Self: '__future;
//! ```
//!
//! and a body, if there is one, becomes `Box::pin(async move { ... })` after
//! the parameters are moved into the future. Trait and impl are rewritten
//! alike, so their signatures keep matching; a default body in a trait also
//! requires `Self: Sync` (or `Send`, for `&mut self` and `self`), since its
//! future holds the receiver whatever the implementing type.
//!
//! A caller of such a function gets a future whose type is spelled out in the
//! signature. That matters when the implementing type is left to inference
//! (`Trait::function(args).await.map(...)`): the compiler can see through a
//! boxed future's `Output` before it knows the implementing type, while the
//! anonymous future of a native `async fn` stays opaque until then.

#![forbid(unsafe_code)]
#![warn(missing_docs)]

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Turns each `async fn` of the trait or impl it is placed on into a function
/// returning `Pin<Box<dyn Future<Output = R> + Send + '_>>`. Takes no arguments.
#[proc_macro_attribute]
pub fn async_trait(args: TokenStream, item: TokenStream) -> TokenStream {
    let expanded = match args.into_iter().next() {
        Some(extra) => Err(Error::new(extra.span(), "`#[async_trait]` takes no arguments")),
        None => expand(item.clone()),
    };
    expanded.unwrap_or_else(|error| {
        // The item stays, so that the one error is all the user sees.
        let mut out = error.into_tokens();
        out.extend(item);
        out
    })
}

/// A message for `compile_error!` and where it points.
struct Error {
    span: Span,
    message: String,
}

impl Error {
    fn new(span: Span, message: &str) -> Error {
        Error { span, message: message.to_owned() }
    }

    fn into_tokens(self) -> TokenStream {
        let mut message = Literal::string(&self.message);
        message.set_span(self.span);
        quote("::core::compile_error! { #0 }", &[TokenTree::from(message).into()])
            .into_iter()
            .map(|mut tree| {
                tree.set_span(self.span);
                tree
            })
            .collect()
    }
}

type Tokens = Vec<TokenTree>;

fn expand(item: TokenStream) -> Result<TokenStream, Error> {
    let mut tokens: Tokens = item.into_iter().collect();
    let header_is = |word: &str| tokens.iter().any(|t| is_ident(t, word));
    let in_trait = header_is("trait");
    let body = match tokens.last() {
        Some(TokenTree::Group(body)) if body.delimiter() == Delimiter::Brace && (in_trait || header_is("impl")) => {
            body.clone()
        }
        _ => return Err(Error::new(Span::call_site(), "`#[async_trait]` goes on a trait or an impl")),
    };
    let items: Tokens = body.stream().into_iter().collect();
    let mut rewritten = TokenStream::new();
    let mut rest = &items[..];
    while !rest.is_empty() {
        let (item, tail) = rest.split_at(item_len(rest));
        rewritten.extend(rewrite_item(item, in_trait)?);
        rest = tail;
    }
    let mut group = Group::new(Delimiter::Brace, rewritten);
    group.set_span(body.span());
    *tokens.last_mut().expect("the body") = group.into();
    Ok(tokens.into_iter().collect())
}

/// The number of tokens of the first item of a trait or impl body: attributes,
/// then up to a `;`, a function's body, or a macro call's braces.
fn item_len(tokens: &[TokenTree]) -> usize {
    let mut i = 0;
    while is_punct(tokens.get(i), '#') {
        i += if is_punct(tokens.get(i + 1), '!') { 3 } else { 2 };
    }
    let is_fn = tokens[i..].iter().take_while(|t| !is_punct(Some(t), ';')).any(|t| is_ident(t, "fn"));
    let mut angles = Angles::default();
    while let Some(token) = tokens.get(i) {
        i += 1;
        angles.step(token);
        match token {
            TokenTree::Punct(p) if p.as_char() == ';' => break,
            TokenTree::Group(g) if g.delimiter() == Delimiter::Brace && is_fn && angles.depth == 0 => break,
            TokenTree::Group(g)
                if g.delimiter() == Delimiter::Brace && is_punct(tokens.get(i.wrapping_sub(2)), '!') =>
            {
                i += usize::from(is_punct(tokens.get(i), ';'));
                break;
            }
            _ => {}
        }
    }
    i.max(1)
}

/// Depth of `<...>` nesting in a token sequence, not counting the `>` of `->`.
#[derive(Default)]
struct Angles {
    depth: i32,
    after_minus: bool,
}

impl Angles {
    fn step(&mut self, token: &TokenTree) {
        let after_minus = std::mem::take(&mut self.after_minus);
        if let TokenTree::Punct(p) = token {
            match p.as_char() {
                '<' => self.depth += 1,
                '>' if !after_minus => self.depth -= 1,
                '-' => self.after_minus = p.spacing() == Spacing::Joint,
                _ => {}
            }
        }
    }
}

/// The index of the `>` that closes the `<` at `open`.
fn closing_angle(tokens: &[TokenTree], open: usize) -> Option<usize> {
    let mut angles = Angles::default();
    (open..tokens.len()).find(|&j| {
        angles.step(&tokens[j]);
        angles.depth == 0
    })
}

/// Splits at the commas outside `<...>`; a trailing comma gives no empty piece.
fn split_commas(tokens: &[TokenTree]) -> Vec<&[TokenTree]> {
    let mut pieces = Vec::new();
    let (mut start, mut angles) = (0, Angles::default());
    for (i, token) in tokens.iter().enumerate() {
        angles.step(token);
        if angles.depth == 0 && is_punct(Some(token), ',') {
            pieces.push(&tokens[start..i]);
            start = i + 1;
        }
    }
    if start < tokens.len() {
        pieces.push(&tokens[start..]);
    }
    pieces
}

fn rewrite_item(item: &[TokenTree], in_trait: bool) -> Result<TokenStream, Error> {
    let Some(fn_at) = item.iter().position(|t| is_ident(t, "fn")) else { return Ok(item.iter().cloned().collect()) };
    if !item[..fn_at].iter().any(|t| is_ident(t, "async")) {
        return Ok(item.iter().cloned().collect());
    }
    AsyncFn::parse(item, fn_at)?.rewrite(in_trait)
}

/// The pieces of one `async fn`, as written.
struct AsyncFn<'a> {
    /// Attributes, visibility and qualifiers, without `async`.
    prefix: Tokens,
    name: &'a TokenTree,
    generics: &'a [TokenTree],
    params: Vec<Tokens>,
    output: Option<&'a [TokenTree]>,
    predicates: &'a [TokenTree],
    /// `None` for a declaration without a body.
    body: Option<&'a Group>,
}

impl<'a> AsyncFn<'a> {
    fn parse(item: &'a [TokenTree], fn_at: usize) -> Result<AsyncFn<'a>, Error> {
        let fail = |at: Option<&TokenTree>, what: &str| Error::new(span_of(at), &format!("expected {what}"));
        let prefix = item[..fn_at].iter().filter(|t| !is_ident(t, "async")).cloned().collect();
        let name = item
            .get(fn_at + 1)
            .filter(|t| matches!(t, TokenTree::Ident(_)))
            .ok_or(fail(item.get(fn_at + 1), "a name"))?;
        let mut i = fn_at + 2;
        let mut generics: &[TokenTree] = &[];
        if is_punct(item.get(i), '<') {
            let end = closing_angle(item, i).ok_or(fail(item.get(i), "`>`"))?;
            generics = &item[i + 1..end];
            i = end + 1;
        }
        let params = match item.get(i) {
            Some(TokenTree::Group(g)) if g.delimiter() == Delimiter::Parenthesis => g,
            other => return Err(fail(other, "a parameter list")),
        };
        i += 1;
        // What follows the parameters up to the body or the `;`.
        let end = item.len() - 1;
        let body = match &item[end] {
            TokenTree::Group(g) if g.delimiter() == Delimiter::Brace => Some(g),
            t if is_punct(Some(t), ';') => None,
            other => return Err(fail(Some(other), "a body or `;`")),
        };
        let rest = &item[i..end];
        let where_at = rest.iter().position(|t| is_ident(t, "where")).unwrap_or(rest.len());
        let output = match &rest[..where_at] {
            [] => None,
            [minus, gt, ty @ ..] if is_punct(Some(minus), '-') && is_punct(Some(gt), '>') => Some(ty),
            other => return Err(fail(other.first(), "`->`, `where` or a body")),
        };
        let predicates = rest.get(where_at + 1..).unwrap_or(&[]);
        let params =
            split_commas(&params.stream().into_iter().collect::<Tokens>()).into_iter().map(<[_]>::to_vec).collect();
        Ok(AsyncFn { prefix, name, generics, params, output, predicates, body })
    }

    /// The function as one returning a boxed future. `in_trait`: it is a
    /// trait's, where a body is a default that must be `Send` for every
    /// implementing type.
    fn rewrite(self, in_trait: bool) -> Result<TokenStream, Error> {
        let mut lifetimes = Lifetimes::default();
        let mut receiver_lifetime = None;
        let mut receiver_bound = None;
        let mut params = TokenStream::new();
        let mut rebinds = TokenStream::new();
        let mut predicates = TokenStream::new();
        for (n, param) in self.params.iter().enumerate() {
            let attrs_len = attrs_len(param);
            let (attrs, param) = param.split_at(attrs_len);
            params.extend(attrs.iter().cloned());
            if let Some(receiver) = receiver(param, &mut lifetimes)? {
                params.extend(receiver.tokens);
                receiver_lifetime = receiver_lifetime.or(receiver.lifetime);
                // What the future needs of `Self` to be `Send` while it holds
                // the receiver: known in an impl, to be required in a trait.
                receiver_bound = Some(if receiver.shared { "Sync" } else { "Send" });
            } else {
                let colon = type_colon(param).ok_or(Error::new(span_of(param.first()), "expected `pattern: Type`"))?;
                let (pattern, ty) = (&param[..colon], lifetimes.fill(&param[colon + 1..])?);
                let arg = TokenStream::from(TokenTree::from(Ident::new(&format!("__arg{n}"), Span::mixed_site())));
                // A declaration keeps a plain name, for the documentation.
                let binding = match pattern {
                    [name @ TokenTree::Ident(_)] if self.body.is_none() => name.clone().into(),
                    _ => arg.clone(),
                };
                params.extend(quote("#0: #1,", &[binding, ty.clone()]));
                predicates.extend(quote("#0: '__future,", &[ty]));
                // A `_` pattern would leave the argument outside the future.
                let pattern = if matches!(pattern, [t] if is_ident(t, "_")) {
                    arg.clone()
                } else {
                    pattern.iter().cloned().collect()
                };
                rebinds.extend(quote("let #0 = #1;", &[pattern, arg]));
            }
        }

        let output = match self.output {
            Some(ty) => elided_to(ty, &lifetimes, receiver_lifetime.as_deref())?,
            None => quote("()", &[]),
        };

        // Lifetimes first, then ours, then the types and constants.
        let (mut own_lifetimes, mut others) = (TokenStream::new(), TokenStream::new());
        for param in split_commas(self.generics) {
            let piece = quote("#0,", &[param.iter().cloned().collect()]);
            let param = &param[attrs_len(param)..];
            if let Some(name) = lifetime_at(param, 0) {
                lifetimes.named.push(name);
                own_lifetimes.extend(piece);
            } else {
                if let Some(TokenTree::Ident(name)) = param.first().filter(|t| !is_ident(t, "const")) {
                    predicates.extend(quote("#0: '__future,", &[TokenTree::from(name.clone()).into()]));
                }
                others.extend(piece);
            }
        }
        let mut bounded = Vec::new();
        for name in lifetimes.fresh.iter().chain(&lifetimes.named) {
            if name != "static" && !bounded.contains(name) {
                predicates.extend(quote("#0: '__future,", &[lifetime(name)]));
                bounded.push(name.clone());
            }
        }
        for name in &lifetimes.fresh {
            own_lifetimes.extend(quote("#0,", &[lifetime(name)]));
        }

        if let Some(bound) = receiver_bound.filter(|_| in_trait && self.body.is_some()) {
            let bound = TokenTree::from(Ident::new(bound, Span::call_site()));
            predicates.extend(quote("Self: ::core::marker::#0,", &[bound.into()]));
        }

        let mut where_clause: TokenStream = self.predicates.iter().cloned().collect();
        if !self.predicates.is_empty() && !is_punct(self.predicates.last(), ',') {
            where_clause.extend(quote(",", &[]));
        }
        where_clause.extend(predicates);

        let mut out: TokenStream = self.prefix.into_iter().collect();
        out.extend(quote(
            "fn #0<#1 '__future, #2>(#3) -> ::core::pin::Pin<::std::boxed::Box<
                dyn ::core::future::Future<Output = #4> + ::core::marker::Send + '__future>>
            where #5 Self: '__future",
            &[self.name.clone().into(), own_lifetimes, others, params, output.clone(), where_clause],
        ));
        match self.body {
            None => out.extend(quote(";", &[])),
            Some(body) => {
                let output_var = TokenStream::from(TokenTree::from(Ident::new("__output", Span::mixed_site())));
                // The early return fixes the future's output type before the
                // body is checked, so that `?` and `return` in it know it.
                let inner = quote(
                    "::std::boxed::Box::pin(async move {
                        if let ::core::option::Option::Some(#0) = ::core::option::Option::None::<#1> { return #0; }
                        #2
                        #3
                    })",
                    &[output_var, output, rebinds, TokenTree::from(body.clone()).into()],
                );
                let mut group = Group::new(Delimiter::Brace, inner);
                group.set_span(body.span());
                out.extend([TokenTree::from(group)]);
            }
        }
        Ok(out)
    }
}

/// The lifetimes of a signature's parameters: the ones this attribute names
/// (`'__ref0`, ...) for references written without one, and the ones written.
#[derive(Default)]
struct Lifetimes {
    fresh: Vec<String>,
    named: Vec<String>,
}

impl Lifetimes {
    /// `ty` with a new lifetime for every elided one; records the named ones.
    fn fill(&mut self, ty: &[TokenTree]) -> Result<TokenStream, Error> {
        walk_lifetimes(ty, &mut |written| match written {
            Some(name) => {
                self.named.push(name.to_owned());
                Ok(None)
            }
            None => {
                let name = format!("__ref{}", self.fresh.len());
                self.fresh.push(name.clone());
                Ok(Some(name))
            }
        })
    }

    fn all(&self) -> Vec<&String> {
        let mut all: Vec<&String> = Vec::new();
        for name in self.fresh.iter().chain(&self.named) {
            if !all.contains(&name) {
                all.push(name);
            }
        }
        all
    }
}

/// The return type with its elided lifetimes resolved as for any function:
/// to the receiver's lifetime, else to the one lifetime of the parameters.
fn elided_to(ty: &[TokenTree], inputs: &Lifetimes, receiver: Option<&str>) -> Result<TokenStream, Error> {
    let all = inputs.all();
    let target = receiver.map(str::to_owned).or_else(|| (all.len() == 1).then(|| all[0].clone()));
    walk_lifetimes(ty, &mut |written| match (written, &target) {
        (Some(_), _) => Ok(None),
        (None, Some(target)) => Ok(Some(target.clone())),
        (None, None) => Err(Error::new(
            ty[0].span(),
            "cannot tell which parameter an elided lifetime of the return type borrows from: name it",
        )),
    })
}

/// What `walk_lifetimes` asks about each lifetime.
type VisitLifetime<'a> = dyn FnMut(Option<&str>) -> Result<Option<String>, Error> + 'a;

/// Copies `tokens`, calling `visit` with every lifetime written in them
/// (`Some(name)`) and every elided one (`None`: a `&` without lifetime, or
/// `'_`); where `visit` answers a name, that lifetime is written instead.
/// `Fn(&T) -> &U` sugar and `fn` pointer types are copied as they are: their
/// elided lifetimes belong to them.
fn walk_lifetimes(tokens: &[TokenTree], visit: &mut VisitLifetime<'_>) -> Result<TokenStream, Error> {
    let mut out = Tokens::new();
    let mut i = 0;
    while i < tokens.len() {
        let token = &tokens[i];
        match token {
            TokenTree::Ident(ident) if ident.to_string() == "impl" => {
                return Err(Error::new(ident.span(), "`impl Trait` here is not supported: use a type parameter"));
            }
            TokenTree::Ident(ident) if ident.to_string() == "for" && is_punct(tokens.get(i + 1), '<') => {
                // A binder's lifetimes are its own.
                let end = closing_angle(tokens, i + 1).map_or(tokens.len(), |j| j + 1);
                out.extend(tokens[i..end].iter().cloned());
                i = end;
                continue;
            }
            TokenTree::Ident(ident) if ["Fn", "FnMut", "FnOnce", "fn"].contains(&ident.to_string().as_str()) => {
                let end = signature_sugar_end(tokens, i + 1);
                out.extend(tokens[i..end].iter().cloned());
                i = end;
                continue;
            }
            TokenTree::Punct(p) if p.as_char() == '&' => {
                out.push(Punct::new('&', Spacing::Alone).into());
                let written = lifetime_at(tokens, i + 1);
                let skip = if written.is_some() { 3 } else { 1 };
                let name = written.filter(|name| name != "_");
                match visit(name.as_deref())? {
                    Some(new) => out.extend(lifetime(&new)),
                    None => out.extend(tokens[i + 1..i + skip].iter().cloned()),
                }
                i += skip;
                continue;
            }
            TokenTree::Punct(p) if p.as_char() == '\'' => {
                let written = lifetime_at(tokens, i).expect("a lifetime after `'`");
                let name = Some(written).filter(|name| name != "_");
                match visit(name.as_deref())? {
                    Some(new) => out.extend(lifetime(&new)),
                    None => out.extend(tokens[i..i + 2].iter().cloned()),
                }
                i += 2;
                continue;
            }
            TokenTree::Group(group) if group.delimiter() != Delimiter::Brace => {
                let inner = walk_lifetimes(&group.stream().into_iter().collect::<Tokens>(), visit)?;
                let mut copy = Group::new(group.delimiter(), inner);
                copy.set_span(group.span());
                out.push(copy.into());
            }
            other => out.push(other.clone()),
        }
        i += 1;
    }
    Ok(out.into_iter().collect())
}

/// Where `Fn(...) -> R` or `fn(...) -> R`, whose parameter list starts at
/// `at`, ends: after the list, or after `R` (up to a `,`, `+`, `;` or a `>`
/// that closes an outer list).
fn signature_sugar_end(tokens: &[TokenTree], at: usize) -> usize {
    if !matches!(tokens.get(at), Some(TokenTree::Group(g)) if g.delimiter() == Delimiter::Parenthesis) {
        return at;
    }
    let mut i = at + 1;
    if !(is_punct(tokens.get(i), '-') && is_punct(tokens.get(i + 1), '>')) {
        return i;
    }
    i += 2;
    let mut angles = Angles::default();
    while let Some(token) = tokens.get(i) {
        angles.step(token);
        if angles.depth < 0 || (angles.depth == 0 && [',', '+', ';'].iter().any(|&c| is_punct(Some(token), c))) {
            break;
        }
        i += 1;
    }
    i
}

/// A receiver (`self`, `mut self`, `&self`, `&'a mut self`, `self: Type`),
/// as [`receiver`] rewrites it.
struct Receiver {
    /// The parameter with its lifetime made explicit.
    tokens: TokenStream,
    /// That lifetime, if it borrows.
    lifetime: Option<String>,
    /// Whether it is a shared borrow.
    shared: bool,
}

/// The receiver that `param` is, if it is one. `self` ends the pattern of a
/// receiver and of nothing else.
fn receiver(param: &[TokenTree], lifetimes: &mut Lifetimes) -> Result<Option<Receiver>, Error> {
    let colon = type_colon(param);
    let pattern = &param[..colon.unwrap_or(param.len())];
    if !pattern.last().is_some_and(|t| is_ident(t, "self")) {
        return Ok(None);
    }
    let (tokens, borrow) = match colon {
        Some(colon) => {
            let ty = lifetimes.fill(&param[colon + 1..])?;
            (quote("#0: #1,", &[pattern.iter().cloned().collect(), ty.clone()]), ty)
        }
        None => {
            let filled = lifetimes.fill(pattern)?;
            (quote("#0,", std::slice::from_ref(&filled)), filled)
        }
    };
    let borrow: Tokens = borrow.into_iter().collect();
    let lifetime = if is_punct(borrow.first(), '&') { lifetime_at(&borrow, 1) } else { None };
    let after_lifetime = if lifetime.is_some() { 3 } else { 1 };
    let shared = is_punct(borrow.first(), '&') && !borrow.get(after_lifetime).is_some_and(|t| is_ident(t, "mut"));
    Ok(Some(Receiver { tokens, lifetime, shared }))
}

/// The `:` between a parameter's pattern and its type: the first colon that
/// is not half of a path's `::` (in a run of colons, an odd one out).
fn type_colon(param: &[TokenTree]) -> Option<usize> {
    let mut i = 0;
    while i < param.len() {
        if is_punct(Some(&param[i]), ':') {
            let run = param[i..].iter().take_while(|t| is_punct(Some(t), ':')).count();
            if run % 2 == 1 {
                return Some(i);
            }
            i += run;
        } else {
            i += 1;
        }
    }
    None
}

fn attrs_len(tokens: &[TokenTree]) -> usize {
    let mut i = 0;
    while is_punct(tokens.get(i), '#') && matches!(tokens.get(i + 1), Some(TokenTree::Group(_))) {
        i += 2;
    }
    i
}

/// The name of the lifetime `'name` starting at `at`, without its `'`.
fn lifetime_at(tokens: &[TokenTree], at: usize) -> Option<String> {
    match (tokens.get(at), tokens.get(at + 1)) {
        (Some(TokenTree::Punct(p)), Some(TokenTree::Ident(name))) if p.as_char() == '\'' => Some(name.to_string()),
        _ => None,
    }
}

fn lifetime(name: &str) -> TokenStream {
    let tick = Punct::new('\'', Spacing::Joint);
    [TokenTree::from(tick), Ident::new(name, Span::call_site()).into()].into_iter().collect()
}

fn span_of(token: Option<&TokenTree>) -> Span {
    token.map_or(Span::call_site(), TokenTree::span)
}

fn is_ident(token: &TokenTree, word: &str) -> bool {
    matches!(token, TokenTree::Ident(ident) if ident.to_string() == word)
}

fn is_punct(token: Option<&TokenTree>, c: char) -> bool {
    matches!(token, Some(TokenTree::Punct(p)) if p.as_char() == c)
}

/// Parses `template`, putting `fills[n]` where it says `#n`.
fn quote(template: &str, fills: &[TokenStream]) -> TokenStream {
    fn fill(stream: TokenStream, fills: &[TokenStream]) -> TokenStream {
        let tokens: Tokens = stream.into_iter().collect();
        let mut out = TokenStream::new();
        let mut i = 0;
        while i < tokens.len() {
            match (&tokens[i], tokens.get(i + 1)) {
                (TokenTree::Punct(p), Some(TokenTree::Literal(n))) if p.as_char() == '#' => {
                    out.extend(fills[n.to_string().parse::<usize>().expect("a placeholder number")].clone());
                    i += 2;
                    continue;
                }
                (TokenTree::Group(group), _) => {
                    let mut copy = Group::new(group.delimiter(), fill(group.stream(), fills));
                    copy.set_span(group.span());
                    out.extend([TokenTree::from(copy)]);
                }
                (other, _) => out.extend([other.clone()]),
            }
            i += 1;
        }
        out
    }
    fill(template.parse().expect("a template that lexes"), fills)
}

// Finding the structs, enums and unions of a lexed source file and the input
// that rustc would hand a derive on each: the command-line expander and the
// real-world corpus check read files with it.
#pragma once

#include <string_view>
#include <vector>

#include "driver.hpp"
#include "syntax/token.hpp"

namespace norvane::tools {

// A derive of ours named in a `#[derive(...)]` list.
struct DeriveRequest {
  Derive derive;
  syntax::SpanId call_site;  // the derive's name in the attribute
};

struct FoundItem {
  // The item as the compiler hands it to a derive: its outer attributes but
  // the `#[derive(...)]` ones, its visibility, the item to its end.
  syntax::TokenStream input;
  // The derives of ours that its `#[derive(...)]` attributes name, in order.
  std::vector<DeriveRequest> derives;
};

enum class MacroBodies : bool {
  Search,  // items inside macro invocations and definitions count too
  Skip,    // only items outside any `name!(...)` group
};

// Every struct, enum and union of the stream at any depth (in modules,
// functions, blocks), in source order; an item inside another's fields or
// discriminants is not searched for.
std::vector<FoundItem> find_items(const syntax::TokenStream& tokens, MacroBodies bodies);

}  // namespace norvane::tools

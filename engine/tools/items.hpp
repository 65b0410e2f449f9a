// Finding the structs, enums and unions of a lexed source file and the input
// that rustc would hand a derive on each: the command-line expander and the
// real-world corpus check read files with it.
#pragma once

#include <cstddef>
#include <optional>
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
  // Where it stands in the stream searched: its first token (an outer
  // attribute's `#`, its visibility or its keyword), its keyword, and one
  // past its last token.
  std::size_t first = 0;
  std::size_t keyword = 0;
  std::size_t end = 0;
};

// One path of a `#[derive(...)]` list.
struct DeriveEntry {
  const syntax::Token* first = nullptr;
  const syntax::Token* end = nullptr;   // one past its last token
  const syntax::Token* name = nullptr;  // its last identifier, which names the derive
  std::optional<Derive> derive;         // the derive of ours it names, if any
};

// The entries of the `#[derive(...)]` attribute whose `#` is at `attr`, in
// order; false when `attr` starts no such attribute.
bool derive_entries(const syntax::Token* attr, const syntax::Token* end,
                    std::vector<DeriveEntry>& out);

enum class MacroBodies : bool {
  Search,  // items inside macro invocations and definitions count too
  Skip,    // only items outside any `name!(...)` group
};

// Every struct, enum and union of the stream at any depth (in modules,
// functions, blocks), in source order; an item inside another's fields or
// discriminants is not searched for.
std::vector<FoundItem> find_items(const syntax::TokenStream& tokens, MacroBodies bodies);

}  // namespace norvane::tools

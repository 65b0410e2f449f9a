// The expander's `--whole` output: a source file as the compiler goes on
// with it once the derives of ours have run.
#pragma once

#include <string>
#include <vector>

#include "tools/items.hpp"
#include "tools/lexer.hpp"

namespace norvane::tools {

// One item of the file and what its derives wrote: lines of Rust, each
// ending with a line feed.
struct ItemCode {
  const FoundItem* item = nullptr;
  std::string code;
};

// The text of `src` with, for each item (found in `src.tokens`): its
// derives of ours taken out of its `#[derive(...)]` lists (a list left
// empty takes its attribute with it), the helper attributes that those
// derives read removed from the item, its fields and its variants, and its
// code after it, at the item's indentation. Everything else is the file as
// written, comments and layout included.
std::string whole_file(const LexedSource& src, const std::vector<ItemCode>& items);

}  // namespace norvane::tools

// The table of derives: the one list that the dispatch, the C ABI, the
// command-line expander and the fuzzers read. Each derive's number is its
// position, as the C header numbers it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "frame.hpp"
#include "from_ref/from_ref.hpp"
#include "from_request/from_request.hpp"
#include "typed_path/typed_path.hpp"

namespace norvane {

struct DeriveEntry {
  Derive derive;
  std::string_view name;  // as written in `#[derive(...)]`
  ParseTarget target;
  Expander expander;
};

inline constexpr std::array kDerives = {
    DeriveEntry{Derive::FromRequest, "FromRequest", ParseTarget::AnyItem,
                from_request::expand_as<from_request::Trait::FromRequest>},
    DeriveEntry{Derive::FromRequestParts, "FromRequestParts", ParseTarget::AnyItem,
                from_request::expand_as<from_request::Trait::FromRequestParts>},
    DeriveEntry{Derive::TypedPath, "TypedPath", ParseTarget::StructItem, typed_path::expand},
    DeriveEntry{Derive::FromRef, "FromRef", ParseTarget::StructItem, from_ref::expand},
};

constexpr bool numbered_by_position() {
  for (std::size_t i = 0; i < kDerives.size(); ++i) {
    if (static_cast<std::size_t>(kDerives[i].derive) != i) return false;
  }
  return true;
}
static_assert(numbered_by_position(), "a derive's number is its position in the table");

// The derive written `name`, or null.
constexpr const DeriveEntry* find_derive(std::string_view name) {
  for (const DeriveEntry& d : kDerives) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

}  // namespace norvane

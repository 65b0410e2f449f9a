// The derives' names as `#[derive(...)]` writes them, and the helper
// attribute each reads, for the tools that read source files and report per
// derive; the engine itself never needs them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "derives.hpp"

namespace norvane::tools {

struct DeriveSpelling {
  std::string_view name;
  // As the macro crate declares it: `#[proc_macro_derive(FromRef, attributes(from_ref))]`.
  std::string_view helper;
};

// By derive number.
inline constexpr std::array<DeriveSpelling, 4> kDeriveSpellings = {{
    {"FromRequest", "from_request"},
    {"FromRequestParts", "from_request"},
    {"TypedPath", "typed_path"},
    {"FromRef", "from_ref"},
}};
static_assert(kDeriveSpellings.size() == kDerives.size(), "every derive of the table has a name");

constexpr std::string_view derive_name(Derive derive) {
  return kDeriveSpellings.at(static_cast<std::size_t>(derive)).name;
}

constexpr std::string_view helper_name(Derive derive) {
  return kDeriveSpellings.at(static_cast<std::size_t>(derive)).helper;
}

// The derive written `name`.
constexpr std::optional<Derive> find_derive(std::string_view name) {
  for (std::size_t i = 0; i < kDeriveSpellings.size(); ++i) {
    if (kDeriveSpellings[i].name == name) return kDerives[i].derive;
  }
  return std::nullopt;
}

}  // namespace norvane::tools

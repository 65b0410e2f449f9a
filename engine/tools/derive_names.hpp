// The derives' names as `#[derive(...)]` writes them, for the tools that read
// source files and report per derive; the engine itself never needs them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "derives.hpp"

namespace norvane::tools {

// By derive number.
inline constexpr std::array<std::string_view, 4> kDeriveNames = {
    "FromRequest",
    "FromRequestParts",
    "TypedPath",
    "FromRef",
};
static_assert(kDeriveNames.size() == kDerives.size(), "every derive of the table has a name");

constexpr std::string_view derive_name(Derive derive) {
  return kDeriveNames.at(static_cast<std::size_t>(derive));
}

// The derive written `name`.
constexpr std::optional<Derive> find_derive(std::string_view name) {
  for (std::size_t i = 0; i < kDeriveNames.size(); ++i) {
    if (kDeriveNames[i] == name) return kDerives[i].derive;
  }
  return std::nullopt;
}

}  // namespace norvane::tools

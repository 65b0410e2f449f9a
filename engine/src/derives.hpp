// The list of derives, written from derives.def: each derive's number, its
// name, its helper attribute and what its input is parsed as. The driver
// dispatches on it, the derives take their helper's name and their own from
// it, and the tools and the fuzzers walk it. After it, the list of
// attributes, written from attributes.def, which the engine has only with
// the feature `debug-checks`. The expanders are not here: only the driver's
// dispatch tables (driver.cpp) name them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "norvane_macros.h"
#include "syntax/array.hpp"
#include "syntax/str.hpp"

namespace norvane {

// The derives, numbered as the C ABI numbers them.
enum class Derive : std::uint8_t {
#define NVM_DERIVE(name, number, helper, target, expander) name = number,
#include "derives.def"
#undef NVM_DERIVE
};

// What a derive's input is parsed as.
enum class ParseTarget : std::uint8_t { AnyItem, StructItem };

struct DeriveEntry {
  Derive derive;
  syntax::Str name;    // `FromRequest`
  syntax::Str helper;  // `from_request`
  ParseTarget target;
};

inline constexpr syntax::Array kDerives = {
#define NVM_DERIVE(name, number, helper, target, expander) \
  DeriveEntry{Derive::name, #name, helper, ParseTarget::target},
#include "derives.def"
#undef NVM_DERIVE
};

namespace derives_detail {
constexpr bool numbered_by_position() {
  for (std::size_t i = 0; i < kDerives.size(); ++i) {
    if (static_cast<std::size_t>(kDerives[i].derive) != i) return false;
  }
  return true;
}
static_assert(numbered_by_position(),
              "a derive's number in the C header is its row's position in derives.def");
}  // namespace derives_detail

constexpr const DeriveEntry& derive_entry(Derive derive) {
  return kDerives[static_cast<std::size_t>(derive)];
}

// The attributes, numbered as the C ABI numbers them, after the derives.
enum class Attribute : std::uint8_t {
#define NVM_ATTRIBUTE(name, number, text, expander) name = number,
#include "attributes.def"
#undef NVM_ATTRIBUTE
};

struct AttributeEntry {
  Attribute attribute;
  syntax::Str name;  // `debug_handler`
};

#if defined(NVM_DEBUG_CHECKS)
inline constexpr syntax::Array kAttributes = {
#define NVM_ATTRIBUTE(name, number, text, expander) AttributeEntry{Attribute::name, text},
#include "attributes.def"
#undef NVM_ATTRIBUTE
};
#else
inline constexpr syntax::Array<AttributeEntry, 0> kAttributes{};
#endif

namespace derives_detail {
constexpr bool attributes_numbered_after_derives() {
  for (std::size_t i = 0; i < kAttributes.size(); ++i) {
    if (static_cast<std::size_t>(kAttributes[i].attribute) != kDerives.size() + i) return false;
  }
  return true;
}
static_assert(attributes_numbered_after_derives(),
              "an attribute's number in the C header is the count of derives and its row's "
              "position in attributes.def");
}  // namespace derives_detail

}  // namespace norvane

// The table of derives, and after it that of the attributes: the lists that
// the driver dispatches on, and that the fuzzers and tools walk. Each
// macro's number is its position, as the C header numbers it. Only the
// driver includes it in the engine.
#pragma once

#include <array>
#include <cstddef>

#include "driver.hpp"
#include "from_ref/from_ref.hpp"
#include "from_request/from_request.hpp"
#include "typed_path/typed_path.hpp"
// The attributes' checks are built for the proc-macro's feature
// `debug-checks` alone (build.rs defines this then); without them the
// engine knows no attribute. The developer build always has them.
#if defined(NVM_DEBUG_CHECKS)
#include "debug_handler/debug_handler.hpp"
#endif

namespace norvane {

struct DeriveEntry {
  Derive derive;
  ParseTarget target;
  Expander expander;
};

inline constexpr std::array kDerives = {
    DeriveEntry{Derive::FromRequest, ParseTarget::AnyItem,
                from_request::expand_as<from_request::Trait::FromRequest>},
    DeriveEntry{Derive::FromRequestParts, ParseTarget::AnyItem,
                from_request::expand_as<from_request::Trait::FromRequestParts>},
    DeriveEntry{Derive::TypedPath, ParseTarget::StructItem, typed_path::expand},
    DeriveEntry{Derive::FromRef, ParseTarget::StructItem, from_ref::expand},
};

constexpr bool numbered_by_position() {
  for (std::size_t i = 0; i < kDerives.size(); ++i) {
    if (static_cast<std::size_t>(kDerives[i].derive) != i) return false;
  }
  return true;
}
static_assert(numbered_by_position(), "a derive's number is its position in the table");

struct AttributeEntry {
  Attribute attribute;
  AttributeExpander expander;
};

#if defined(NVM_DEBUG_CHECKS)
inline constexpr std::array kAttributes = {
    AttributeEntry{Attribute::DebugHandler, debug_handler::expand_as<debug_handler::Kind::Handler>},
    AttributeEntry{Attribute::DebugMiddleware,
                   debug_handler::expand_as<debug_handler::Kind::Middleware>},
};
#else
inline constexpr std::array<AttributeEntry, 0> kAttributes{};
#endif

constexpr bool attributes_numbered_after_derives() {
  for (std::size_t i = 0; i < kAttributes.size(); ++i) {
    if (static_cast<std::size_t>(kAttributes[i].attribute) != kDerives.size() + i) return false;
  }
  return true;
}
static_assert(attributes_numbered_after_derives(),
              "an attribute's number is the derives' count and its position in the table");

}  // namespace norvane

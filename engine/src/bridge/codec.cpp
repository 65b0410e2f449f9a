#include "bridge/codec.hpp"

#include <array>
#include <cstring>

#include "norvane_macros.h"
#include "syntax/lexicon.hpp"
#include "syntax/list.hpp"
#include "syntax/literal.hpp"

namespace norvane::bridge {
namespace {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;

enum Tag : std::uint8_t {
  kIdent = NVM_TAG_IDENT,
  kPunct = NVM_TAG_PUNCT,
  kLiteral = NVM_TAG_LITERAL,
  kGroup = NVM_TAG_GROUP,
  kGroupEnd = NVM_TAG_GROUP_END,
};

static_assert(static_cast<int>(syntax::Resolution::Own) == NVM_RESOLUTION_OWN &&
                  static_cast<int>(syntax::Resolution::MixedSite) == NVM_RESOLUTION_MIXED_SITE &&
                  static_cast<int>(syntax::Resolution::CallSite) == NVM_RESOLUTION_CALL_SITE,
              "the token model numbers resolutions as the wire does");

// The wire carries UTF-8 text as bytes; tokens view it in place.
const char* chars(const std::uint8_t* bytes) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any object
  return reinterpret_cast<const char*>(bytes);
}

class Reader {
 public:
  Reader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  [[nodiscard]] bool done() const { return pos_ == size_; }
  [[nodiscard]] std::size_t pos() const { return pos_; }

  bool u8(std::uint8_t& v) {
    if (size_ - pos_ < 1) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (size_ - pos_ < 4) return false;
    v = static_cast<std::uint32_t>(bytes_[pos_]) |
        (static_cast<std::uint32_t>(bytes_[pos_ + 1]) << 8U) |
        (static_cast<std::uint32_t>(bytes_[pos_ + 2]) << 16U) |
        (static_cast<std::uint32_t>(bytes_[pos_ + 3]) << 24U);
    pos_ += 4;
    return true;
  }
  bool str(const char*& text, std::uint32_t& len) {
    if (!u32(len) || size_ - pos_ < len) return false;
    text = chars(bytes_ + pos_);
    pos_ += len;
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

std::string at(const Reader& r, const char* what) {
  return std::string(what) + " at byte " + std::to_string(r.pos());
}

// The failure of decode: the description of what is wrong, at the call site.
syntax::Failure malformed(std::string description) {
  return syntax::fail({.message = std::move(description)});
}

bool valid_ident(const Token& t) {
  if (t.len == 0) return false;
  for (std::uint32_t i = 0; i < t.len; ++i) {
    const auto c = static_cast<unsigned char>(t.text[i]);
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

bool utf8(const Token& t) { return syntax::find_invalid_utf8(t.str()) == std::string_view::npos; }

// The writers of `encode_to`: each writes at `p` and returns the byte after.
std::uint8_t* put_u8(std::uint8_t* p, std::uint8_t v) {
  *p = v;
  return p + 1;
}

std::uint8_t* put_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8U);
  p[2] = static_cast<std::uint8_t>(v >> 16U);
  p[3] = static_cast<std::uint8_t>(v >> 24U);
  return p + 4;
}

// A tree's tag byte: its kind and its resolution.
std::uint8_t* put_tag(std::uint8_t* p, Tag tag, const Token& t) {
  return put_u8(p, static_cast<std::uint8_t>(tag | (static_cast<unsigned>(t.resolution) << 4U)));
}

std::uint8_t* put_str(std::uint8_t* p, const Token& t) {
  p = put_u32(p, t.len);
  if (t.len != 0) std::memcpy(p, t.text, t.len);
  return p + t.len;
}

}  // namespace

syntax::Result<TokenStream> decode(const std::uint8_t* bytes, std::size_t size) {
  Reader r(bytes, size);
  std::uint8_t version = 0;
  if (!r.u8(version)) return malformed(std::string("empty token buffer"));
  if (version != NVM_WIRE_VERSION) {
    return malformed("unsupported wire version " + std::to_string(version));
  }
  TokenStream out;
  out.reserve(size / 8);
  syntax::List<std::size_t> open;  // indices of the Open tokens not yet closed
  while (!r.done()) {
    std::uint8_t byte = 0;
    r.u8(byte);
    Token t;
    // A tree's tag holds its kind in the low half and its resolution in the
    // high one; a group's end is the bare tag.
    const auto tag = static_cast<std::uint8_t>(byte & 0x0fU);
    const auto resolution = static_cast<std::uint8_t>(byte >> 4U);
    if (resolution > NVM_RESOLUTION_CALL_SITE || (resolution != 0 && tag == kGroupEnd)) {
      return malformed(at(r, "unknown resolution"));
    }
    t.resolution = static_cast<syntax::Resolution>(resolution);
    switch (tag) {
      case kIdent: {
        std::uint8_t raw = 0;
        t.kind = TokenKind::Ident;
        if (!r.u8(raw) || !r.u32(t.span) || !r.str(t.text, t.len))
          return malformed(at(r, "truncated identifier"));
        if (raw > 1 || !valid_ident(t) || !utf8(t)) return malformed(at(r, "malformed identifier"));
        if (raw == 1 && syntax::cannot_be_raw(t.str())) {
          return malformed(at(r, "raw identifier of a name that cannot be raw"));
        }
        t.raw = raw == 1;
        break;
      }
      case kPunct: {
        std::uint8_t ch = 0;
        std::uint8_t spacing = 0;
        t.kind = TokenKind::Punct;
        if (!r.u8(ch) || !r.u8(spacing) || !r.u32(t.span))
          return malformed(at(r, "truncated punct"));
        if (!syntax::is_punct_char(static_cast<char>(ch)) || spacing > 1)
          return malformed(at(r, "malformed punct"));
        t.spacing = spacing == 1 ? Spacing::Joint : Spacing::Alone;
        // Point at the wire's own copy of the character.
        t.text = chars(bytes + r.pos() - 6);
        t.len = 1;
        break;
      }
      case kLiteral:
        t.kind = TokenKind::Literal;
        if (!r.u32(t.span) || !r.str(t.text, t.len)) return malformed(at(r, "truncated literal"));
        if (t.len == 0) return malformed(at(r, "empty literal"));
        if (!utf8(t)) return malformed(at(r, "literal text is not UTF-8"));
        break;
      case kGroup: {
        std::uint8_t delim = 0;
        std::uint32_t close_span = 0;
        t.kind = TokenKind::Open;
        if (!r.u8(delim) || !r.u32(t.span) || !r.u32(close_span) || !r.u32(t.group_span)) {
          return malformed(at(r, "truncated group"));
        }
        if (delim > 3) return malformed(at(r, "malformed delimiter"));
        t.delim = static_cast<Delimiter>(delim);
        // The Close token is filled in at the group's end; keep its span in `link` meanwhile.
        t.link = close_span;
        open.push_back(out.size());
        break;
      }
      case kGroupEnd: {
        if (open.empty()) return malformed(at(r, "unbalanced group end"));
        const std::size_t o = open.back();
        open.pop_back();
        Token& opening = out[o];
        t.kind = TokenKind::Close;
        t.delim = opening.delim;
        t.resolution = opening.resolution;
        t.span = opening.link;
        t.text = opening.text;
        t.link = static_cast<std::uint32_t>(out.size() - o);
        opening.link = t.link;
        break;
      }
      default:
        return malformed(at(r, "unknown tag"));
    }
    out.push_back(t);
  }
  if (!open.empty()) return malformed(std::string("unclosed group at end of token buffer"));
  return out;
}

std::size_t encoded_size(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      return 10 + t.len;  // tag, raw flag, span, length, text
    case TokenKind::Punct:
      return 7;  // tag, character, spacing, span
    case TokenKind::Literal:
      return 9 + t.len;  // tag, span, length, text
    case TokenKind::Open:
      return 14;  // tag, delimiter, three spans
    case TokenKind::Close:
      break;
  }
  return 1;
}

std::size_t encoded_size(const TokenStream& tokens) {
  std::size_t n = 1;  // the version
  for (const Token& t : tokens) n += encoded_size(t);
  return n;
}

void encode_to(const TokenStream& tokens, std::uint8_t* p) {
  p = put_u8(p, NVM_WIRE_VERSION);
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::Ident:
        p = put_tag(p, kIdent, t);
        p = put_u8(p, t.raw ? 1 : 0);
        p = put_u32(p, t.span);
        p = put_str(p, t);
        break;
      case TokenKind::Punct:
        p = put_tag(p, kPunct, t);
        p = put_u8(p, static_cast<std::uint8_t>(t.text[0]));
        p = put_u8(p, t.spacing == Spacing::Joint ? 1 : 0);
        p = put_u32(p, t.span);
        break;
      case TokenKind::Literal:
        p = put_tag(p, kLiteral, t);
        p = put_u32(p, t.span);
        p = put_str(p, t);
        break;
      case TokenKind::Open:
        p = put_tag(p, kGroup, t);
        p = put_u8(p, static_cast<std::uint8_t>(t.delim));
        p = put_u32(p, t.group_span);
        p = put_u32(p, t.group_span);
        p = put_u32(p, t.group_span);
        break;
      case TokenKind::Close:
        p = put_u8(p, kGroupEnd);
        break;
    }
  }
}

}  // namespace norvane::bridge

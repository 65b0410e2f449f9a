#include "bridge/codec.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "norvane_macros.h"
#include "syntax/diagnostics.hpp"
#include "syntax/error.hpp"
#include "syntax/lexicon.hpp"
#include "syntax/list.hpp"
#include "syntax/literal.hpp"
#include "syntax/str.hpp"
#include "syntax/text.hpp"

namespace norvane::bridge {
namespace {

using syntax::Delimiter;
using syntax::Resolution;
using syntax::Spacing;
using syntax::SpanId;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;

enum Tag : std::uint8_t {
  kIdent = NVM_TAG_IDENT,
  kPunct = NVM_TAG_PUNCT,
  kLiteral = NVM_TAG_LITERAL,
  kGroup = NVM_TAG_GROUP,
  kGroupEnd = NVM_TAG_GROUP_END,
  kIdentAgain = NVM_TAG_IDENT_AGAIN,
  kLeaf = NVM_TAG_LEAF,
  kLeafAt = NVM_TAG_LEAF_AT,
  kSubgroup = NVM_TAG_SUBGROUP,
  kTop = NVM_TAG_TOP,
  kHole = NVM_TAG_HOLE,
};

// The input's span ids are below this; the answer's made spans take the ids
// after the input's largest.
constexpr std::uint32_t kSpanIdLimit = 0x80000000U;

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
  // A span id, which is below kSpanIdLimit.
  bool span(std::uint32_t& v) {
    if (!u32(v)) return false;
    big_span_ = v >= kSpanIdLimit;
    return !big_span_;
  }
  [[nodiscard]] bool big_span() const { return big_span_; }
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
  bool big_span_ = false;
};

syntax::Text at(const Reader& r, const char* what) {
  syntax::Text out(what);
  out += " at byte ";
  out.append_number(r.pos());
  return out;
}

// The failure of decode: the description of what is wrong, at the call site.
syntax::Failure malformed(syntax::Text description) {
  return syntax::fail({.message = std::move(description)});
}

// A record that ends early, or whose span id is too large.
syntax::Failure truncated(const Reader& r, const char* what) {
  return malformed(r.big_span() ? at(r, "span id past 2^31") : at(r, what));
}

// Looks at bytes, not at Unicode's identifier rules: an empty name, control characters, space and
// DEL are refused, while bytes from 0x80 up pass and are left to `utf8`.
bool valid_ident(const Token& t) {
  if (t.len == 0) return false;
  for (std::uint32_t i = 0; i < t.len; ++i) {
    const auto c = static_cast<unsigned char>(t.text[i]);
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

bool utf8(const Token& t) { return syntax::find_invalid_utf8(t.str()) == syntax::Str::npos; }

}  // namespace

syntax::Result<TokenStream> decode(const std::uint8_t* bytes, std::size_t size) {
  Reader r(bytes, size);
  std::uint8_t version = 0;
  if (!r.u8(version)) return malformed(syntax::Text("empty token buffer"));
  if (version != NVM_WIRE_VERSION) {
    syntax::Text description("unsupported wire version ");
    description.append_number(version);
    return malformed(std::move(description));
  }
  TokenStream out;
  out.reserve(size / 8);
  syntax::List<std::uint32_t> open;  // indices of the Open tokens not yet closed
  while (!r.done()) {
    std::uint8_t byte = 0;
    r.u8(byte);
    Token t;
    switch (byte) {
      case kIdent: {
        std::uint8_t raw = 0;
        t.kind = TokenKind::Ident;
        if (!r.u8(raw) || !r.span(t.span) || !r.str(t.text, t.len))
          return truncated(r, "truncated identifier");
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
        if (!r.u8(ch) || !r.u8(spacing) || !r.span(t.span)) return truncated(r, "truncated punct");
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
        if (!r.span(t.span) || !r.str(t.text, t.len)) return truncated(r, "truncated literal");
        if (t.len == 0) return malformed(at(r, "empty literal"));
        if (!utf8(t)) return malformed(at(r, "literal text is not UTF-8"));
        break;
      case kGroup: {
        std::uint8_t delim = 0;
        std::uint32_t close_span = 0;
        t.kind = TokenKind::Open;
        if (!r.u8(delim) || !r.span(t.span) || !r.span(close_span) || !r.span(t.group_span)) {
          return truncated(r, "truncated group");
        }
        if (delim > 3) return malformed(at(r, "malformed delimiter"));
        t.delim = static_cast<Delimiter>(delim);
        // The Close token is filled in at the group's end; keep its span in `link` meanwhile.
        t.link = close_span;
        open.push_back(static_cast<std::uint32_t>(out.size()));
        break;
      }
      case kGroupEnd: {
        if (open.empty()) return malformed(at(r, "unbalanced group end"));
        const std::uint32_t o = open.back();
        open.pop_back();
        Token& opening = out[o];
        t.kind = TokenKind::Close;
        t.delim = opening.delim;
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
  if (!open.empty()) return malformed(syntax::Text("unclosed group at end of token buffer"));
  return out;
}

namespace {

// The writers below run for every byte of the answer. The engine compiles at
// -Og, which inlines no call of its own accord: these are inlined by force.
#if defined(_MSC_VER) && !defined(__clang__)
#define NVM_INLINE __forceinline
#else
#define NVM_INLINE [[gnu::always_inline]] inline
#endif

NVM_INLINE std::uint8_t* put_u8(std::uint8_t* p, std::uint8_t v) {
  *p = v;
  return p + 1;
}

// A number of the answer: 7 bits a byte, the lowest first, the high bit set
// in every byte but the last. Most take one byte.
NVM_INLINE std::uint8_t* put_n(std::uint8_t* p, std::uint32_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<std::uint8_t>(v | 0x80U);
    v >>= 7U;
  }
  *p = static_cast<std::uint8_t>(v);
  return p + 1;
}

// The bytes `put_n` writes for `v`.
std::size_t n_size(std::uint32_t v) {
  std::size_t n = 1;
  for (; v >= 0x80; v >>= 7U) ++n;
  return n;
}

// The most bytes `put_n` writes.
constexpr std::size_t kMaxN = 5;

NVM_INLINE std::uint8_t* put_str(std::uint8_t* p, const char* text, std::size_t len) {
  p = put_n(p, static_cast<std::uint32_t>(len));
  if (len != 0) std::memcpy(p, text, len);
  return p + len;
}

// An allocation of malloc's, for the host, which frees it with
// nvm_buffer_free; here until it is handed over.
class Block {
 public:
  explicit Block(std::size_t size)
      // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): freed below or by nvm_buffer_free
      : data_(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size))) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { std::free(data_); }  // NOLINT(cppcoreguidelines-no-malloc)
  [[nodiscard]] std::uint8_t* data() const { return data_; }
  std::uint8_t* release() { return std::exchange(data_, nullptr); }

 private:
  std::uint8_t* data_;
};

// Numbers things by 64-bit keys: an open-addressing table from keys to
// numbers. A key may file several numbers, which `find` tells apart with
// `same`.
class Numbering {
 public:
  static constexpr std::uint32_t kNone = 0xffffffffU;
  using Same = bool (*)(const void* context, std::uint32_t number);

  explicit Numbering(std::size_t expected) {
    while (capacity() < 2 * expected) ++bits_;
    slots_ = new Slot[capacity()];
  }
  Numbering(const Numbering&) = delete;
  Numbering& operator=(const Numbering&) = delete;
  ~Numbering() { delete[] slots_; }

  // The number filed under `key` that `same` accepts (the first, without
  // `same`), or kNone.
  [[nodiscard]] NVM_INLINE std::uint32_t find(std::uint64_t key, Same same = nullptr,
                                              const void* context = nullptr) const {
    for (std::size_t i = home(key);; i = (i + 1) & (capacity() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.number == kNone) return kNone;
      if (slot.key == key && (same == nullptr || same(context, slot.number))) return slot.number;
    }
  }

  void add(std::uint64_t key, std::uint32_t number) {
    if (2 * (count_ + 1) > capacity()) grow();
    place(key, number);
    ++count_;
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t number = kNone;
  };

  [[nodiscard]] NVM_INLINE std::size_t capacity() const { return std::size_t{1} << bits_; }
  [[nodiscard]] NVM_INLINE std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> (64U - bits_));
  }
  void place(std::uint64_t key, std::uint32_t number) {
    std::size_t i = home(key);
    while (slots_[i].number != kNone) i = (i + 1) & (capacity() - 1);
    slots_[i] = {key, number};
  }
  void grow() {
    Slot* old = slots_;
    const std::size_t old_capacity = capacity();
    ++bits_;
    slots_ = new Slot[capacity()];
    for (std::size_t i = 0; i < old_capacity; ++i) {
      if (old[i].number != kNone) place(old[i].key, old[i].number);
    }
    delete[] old;
  }

  unsigned bits_ = 3;
  Slot* slots_ = nullptr;
  std::size_t count_ = 0;
};

// Whether two tokens are one identifier or one literal; most are copies of
// one token, with one text.
NVM_INLINE bool same_text(const Token& a, const Token& b) {
  return a.kind == b.kind && a.raw == b.raw && a.len == b.len &&
         (a.text == b.text || std::memcmp(a.text, b.text, a.len) == 0);
}

// The input's leaves, its identifiers and literals, by span id: the first
// of each span, with its number.
class Leaves {
 public:
  explicit Leaves(const TokenStream& input) : input_(input), by_span_(count(input)) {
    for (std::uint32_t i = 0; i < input.size(); ++i) {
      const Token& t = input[i];
      if (t.span >= made_base_) made_base_ = t.span + 1;
      if (t.kind == TokenKind::Open && t.group_span >= made_base_) made_base_ = t.group_span + 1;
      if (t.kind != TokenKind::Ident && t.kind != TokenKind::Literal) continue;
      const auto n = static_cast<std::uint32_t>(leaves_.size());
      leaves_.push_back(i);
      if (by_span_.find(t.span) == Numbering::kNone) by_span_.add(t.span, n);
    }
  }

  // The number of the leaf at `t`'s span, if it has `t`'s kind and text.
  [[nodiscard]] NVM_INLINE std::uint32_t find(const Token& t) const {
    const std::uint32_t n = by_span_.find(t.span);
    if (n == Numbering::kNone || !same_text(input_[leaves_[n]], t)) return Numbering::kNone;
    return n;
  }
  // One more than the input's largest span id: the id of the first made span.
  [[nodiscard]] SpanId made_base() const { return made_base_; }

 private:
  static std::size_t count(const TokenStream& input) {
    std::size_t n = 0;
    for (const Token& t : input) n += t.kind == TokenKind::Ident || t.kind == TokenKind::Literal;
    return n;
  }

  const TokenStream& input_;
  syntax::List<std::uint32_t> leaves_;  // the input's index of each leaf
  Numbering by_span_;
  SpanId made_base_ = 1;
};

// The message of a refusal: the text before the refused name and after it.
struct Hole {
  syntax::Text before;
  syntax::Str after;
};

// FNV-1a, over a name and whether it is raw.
std::uint64_t name_key(const Token& t) {
  std::uint64_t h = t.raw ? 0xcbf29ce484222325ULL : 0x84222325cbf29ce4ULL;
  for (std::uint32_t i = 0; i < t.len; ++i) {
    h = (h ^ static_cast<unsigned char>(t.text[i])) * 0x100000001b3ULL;
  }
  return h;
}

// Writes one stream of the answer: its made spans, its names and its trees,
// groups after their contents. Every literal of a refusal's stream is its
// message, the hole.
class Writer {
 public:
  Writer(const Leaves& leaves, const TokenStream& tokens, const Hole* hole)
      : leaves_(leaves), tokens_(tokens), hole_(hole), trees_(bound()) {}

  // False when there was no memory for the trees.
  bool write() {
    if (trees_.data() == nullptr) return false;
    p_ = trees_.data();
    // From the last group to the first: each after the groups inside it,
    // and the groups of one stream in reverse, for the host to take them
    // off a stack in order.
    for (std::size_t i = tokens_.size(); i-- > 0;) {
      if (tokens_[i].kind == TokenKind::Open) group(i, i + tokens_[i].link);
    }
    p_ = put_u8(p_, kTop);
    segment(0, tokens_.size());
    return true;
  }

  // The bytes of `made` and of the trees.
  [[nodiscard]] std::size_t made_size() const {
    std::size_t n = n_size(made_count());
    for (std::size_t i = 0; i < made_.size(); i += 2) n += n_size(made_[i]) + 1;
    return n;
  }
  [[nodiscard]] std::size_t trees_size() const {
    return static_cast<std::size_t>(p_ - trees_.data());
  }
  std::uint8_t* put_made(std::uint8_t* p) const {
    p = put_n(p, made_count());
    for (std::size_t i = 0; i < made_.size(); i += 2) {
      p = put_n(p, made_[i]);
      p = put_u8(p, static_cast<std::uint8_t>(made_[i + 1]));
    }
    return p;
  }
  std::uint8_t* put_trees(std::uint8_t* p) const {
    std::memcpy(p, trees_.data(), trees_size());
    return p + trees_size();
  }

  // The identifiers that ask the compiler, by the index of the first token
  // that asks, each name once.
  [[nodiscard]] const syntax::List<std::uint32_t>& asks() const { return asks_; }

 private:
  [[nodiscard]] std::uint32_t made_count() const {
    return static_cast<std::uint32_t>(made_.size() / 2);
  }

  // The most bytes the trees can take: a group's own record and its item in
  // the group that holds it, each other token's item with its text.
  [[nodiscard]] std::size_t bound() const {
    std::size_t n = 1 + kMaxN;
    for (const Token& t : tokens_) n += 3 + 3 * kMaxN + t.len;
    if (hole_ != nullptr) {
      n += tokens_.size() * (2 * kMaxN + hole_->before.size() + hole_->after.size());
    }
    return n;
  }

  // The tag, and the span after it where the span changes.
  NVM_INLINE void tag(std::uint8_t tag, std::uint32_t span) {
    if (span == current_) {
      p_ = put_u8(p_, tag);
      return;
    }
    current_ = span;
    p_ = put_u8(p_, tag | NVM_NEW_SPAN);
    p_ = put_n(p_, span);
  }

  void group(std::size_t open, std::size_t close) {
    const Token& t = tokens_[open];
    tag(kGroup, span(t.group_span, t.resolution));
    p_ = put_u8(p_, static_cast<std::uint8_t>(t.delim));
    segment(open + 1, close);
  }

  // The trees of tokens_[from, to): their count, and each tree.
  void segment(std::size_t from, std::size_t to) {
    std::uint32_t count = 0;
    for (std::size_t i = from; i < to; ++i, ++count) {
      if (tokens_[i].kind == TokenKind::Open) i += tokens_[i].link;
    }
    p_ = put_n(p_, count);
    for (std::size_t i = from; i < to; ++i) {
      const Token& t = tokens_[i];
      if (t.kind == TokenKind::Open) {
        p_ = put_u8(p_, kSubgroup);
        i += t.link;
        continue;
      }
      tree(i);
    }
  }

  void tree(std::size_t i) {
    const Token& t = tokens_[i];
    if (t.kind == TokenKind::Punct) {
      tag(kPunct, span(t.span, t.resolution));
      p_ = put_u8(p_, static_cast<std::uint8_t>(t.text[0]));
      p_ = put_u8(p_, t.spacing == Spacing::Joint ? 1 : 0);
      return;
    }
    if (const std::uint32_t leaf = leaves_.find(t); leaf != Numbering::kNone) {
      if (t.resolution == Resolution::Own) {
        p_ = put_u8(p_, kLeaf);
      } else {
        tag(kLeafAt, span(t.span, t.resolution));
      }
      p_ = put_n(p_, leaf);
      return;
    }
    if (t.kind == TokenKind::Ident) return ident(i);
    if (hole_ != nullptr) {
      tag(kHole, span(t.span, t.resolution));
      p_ = put_str(p_, hole_->before.data(), hole_->before.size());
      p_ = put_str(p_, hole_->after.data(), hole_->after.size());
      return;
    }
    tag(kLiteral, span(t.span, t.resolution));
    p_ = put_str(p_, t.text, t.len);
  }

  void ident(std::size_t i) {
    const Token& t = tokens_[i];
    std::uint32_t n = name(t);
    if (n == Numbering::kNone) {
      n = static_cast<std::uint32_t>(names_.size());
      names_.push_back(static_cast<std::uint32_t>(i));
      names_by_key_.add(name_key(t), n);
      recent(t) = {t.text, n};
      tag(kIdent, span(t.span, t.resolution));
      p_ = put_u8(p_, t.raw ? 1 : 0);
      p_ = put_str(p_, t.text, t.len);
    } else {
      tag(kIdentAgain, span(t.span, t.resolution));
      p_ = put_n(p_, n);
    }
    if (t.asks && !asked(t)) asks_.push_back(static_cast<std::uint32_t>(i));
  }

  // The number of `t`'s name, or kNone when it is new. A name is mostly
  // one of a template's, whose copies share one text: the names met last are
  // looked up by their text's address, before any hashing of it.
  NVM_INLINE std::uint32_t name(const Token& t) {
    Recent& r = recent(t);
    if (r.text == t.text && r.name != Numbering::kNone && same_text(tokens_[names_[r.name]], t)) {
      return r.name;
    }
    const Lookup lookup{this, &t};
    const std::uint32_t n = names_by_key_.find(name_key(t), same_name, &lookup);
    if (n != Numbering::kNone) r = {t.text, n};
    return n;
  }

  // A name met lately, by the address of its text.
  struct Recent {
    const char* text = nullptr;
    std::uint32_t name = Numbering::kNone;
  };
  NVM_INLINE Recent& recent(const Token& t) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): hashed, never dereferenced
    const auto address = reinterpret_cast<std::uintptr_t>(t.text);
    return recent_[(address ^ (address >> 7U)) % kRecent];
  }

  // Whether an identifier of `t`'s name asks already.
  [[nodiscard]] bool asked(const Token& t) const {
    for (const std::uint32_t a : asks_) {
      if (same_text(tokens_[a], t)) return true;
    }
    return false;
  }

  struct Lookup {
    const Writer* writer;
    const Token* token;
  };
  static bool same_name(const void* context, std::uint32_t n) {
    const auto* lookup = static_cast<const Lookup*>(context);
    const Writer& w = *lookup->writer;
    return same_text(w.tokens_[w.names_[n]], *lookup->token);
  }

  // The id of span `id` resolving as `resolution` says: its own, or the
  // made span that resolves so, written once. Runs of tokens share one.
  NVM_INLINE std::uint32_t span(SpanId id, Resolution resolution) {
    if (resolution == Resolution::Own) return id;
    if (id == syntax::kCallSite && resolution == Resolution::CallSite) return id;
    const std::uint32_t site = resolution == Resolution::MixedSite ? NVM_SITE_MIXED : NVM_SITE_CALL;
    const std::uint64_t key = (std::uint64_t{id} << 2U) | site;
    if (key != last_key_) {
      last_key_ = key;
      last_made_ = made(key, id, site);
    }
    return leaves_.made_base() + last_made_;
  }

  std::uint32_t made(std::uint64_t key, SpanId id, std::uint32_t site) {
    std::uint32_t n = made_by_key_.find(key);
    if (n == Numbering::kNone) {
      n = made_count();
      made_.push_back(id);
      made_.push_back(site);
      made_by_key_.add(key, n);
    }
    return n;
  }

  const Leaves& leaves_;
  const TokenStream& tokens_;
  const Hole* hole_;
  Block trees_;
  std::uint8_t* p_ = nullptr;
  std::uint32_t current_ = syntax::kCallSite;   // the span of the last item that gave one
  std::uint64_t last_key_ = ~std::uint64_t{0};  // the made span looked up last, and its number
  std::uint32_t last_made_ = 0;
  syntax::List<std::uint32_t> made_;  // span id and site of each made span
  Numbering made_by_key_{8};
  syntax::List<std::uint32_t> names_;  // the first identifier of each name
  Numbering names_by_key_{16};
  static constexpr std::size_t kRecent = 64;
  Recent recent_[kRecent]{};
  syntax::List<std::uint32_t> asks_;
};

// The refusal of the identifier `t` that asks, as `made group* top`
// appended to `out`: its error at its span, rendered as every error is, with
// the name left for the host to write. False when there was no memory.
bool refusal(syntax::Text& out, const Token& t, const Leaves& leaves) {
  TokenStream error;
  syntax::render_error(error, syntax::Error{.message = {}, .first = t.span, .last = t.span});
  const syntax::Around around = syntax::around_hole(t.refusal);
  Hole hole{syntax::Text(around.before), around.after};
  if (t.raw) hole.before += syntax::kRawPrefix;
  Writer w(leaves, error, &hole);
  if (!w.write()) return false;
  char* at = out.extend(w.made_size() + w.trees_size());
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes as chars
  w.put_trees(w.put_made(reinterpret_cast<std::uint8_t*>(at)));
  return true;
}

}  // namespace

Answer encode_answer(const TokenStream& tokens, const TokenStream& input) {
  const Leaves leaves(input);
  Writer w(leaves, tokens, nullptr);
  if (!w.write()) return {};
  // The refusals, one after another, and where each ends.
  syntax::Text refusals;
  syntax::List<std::uint32_t> ends;
  std::size_t asks = 0;  // the bytes of the asks after their count
  for (const std::uint32_t i : w.asks()) {
    const std::size_t from = refusals.size();
    if (!refusal(refusals, tokens[i], leaves)) return {};
    ends.push_back(static_cast<std::uint32_t>(refusals.size()));
    const auto len = static_cast<std::uint32_t>(refusals.size() - from);
    asks += 1 + n_size(tokens[i].len) + tokens[i].len + n_size(len) + len;
  }
  const std::size_t size =
      1 + w.made_size() + n_size(static_cast<std::uint32_t>(ends.size())) + asks + w.trees_size();
  Block answer(size);
  std::uint8_t* p = answer.data();
  if (p == nullptr) return {};
  p = put_u8(p, NVM_WIRE_VERSION);
  p = w.put_made(p);
  p = put_n(p, static_cast<std::uint32_t>(ends.size()));
  for (std::size_t k = 0, from = 0; k < ends.size(); from = ends[k++]) {
    const Token& t = tokens[w.asks()[k]];
    p = put_u8(p, t.raw ? 1 : 0);
    p = put_str(p, t.text, t.len);
    p = put_str(p, refusals.data() + from, ends[k] - from);
  }
  w.put_trees(p);
  return {answer.release(), size};
}

}  // namespace norvane::bridge

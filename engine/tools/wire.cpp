/*
 * Writes token streams in the fixed-width input format and strictly reads the more compact answer
 * format back into token streams. Decoding first derives the span base and the leaf list from the
 * input, because the answer refers to both by number. One Reader then moves forward through made
 * spans, asks and trees, in that order, while each refusal is decoded by a reader and tables of
 * its own. Groups arrive before whatever holds them, so they wait on a stack until a later segment
 * takes them.
 */
#include "tools/wire.hpp"

#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "bridge/codec.hpp"
#include "norvane_macros.h"
#include "syntax/build.hpp"
#include "syntax/lexicon.hpp"
#include "syntax/literal.hpp"

namespace norvane::tools {

namespace {

using syntax::Delimiter;
using syntax::Resolution;
using syntax::Spacing;
using syntax::SpanId;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;

// Lowest byte first, and four bytes whatever the value: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (unsigned shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length is a full 32-bit count of bytes, not the 7-bit form that Reader::str expects, so the
// two formats can't be read by each other's code.
void put_str(std::vector<std::uint8_t>& out, const Token& t) {
  put_u32(out, t.len);
  out.insert(out.end(), t.text, t.text + t.len);
}

// Reads the answer's grammar, refusing anything else.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool done() const { return pos_ == bytes_.size(); }
  [[nodiscard]] std::size_t pos() const { return pos_; }
  bool u8(std::uint8_t& v) {
    // pos_ never passes the end, so the subtraction can't wrap. Every bounds check here compares
    // what is left, since adding a length to pos_ could overflow where size_t has 32 bits.
    if (bytes_.size() - pos_ < 1) return false;
    v = bytes_[pos_++];
    return true;
  }
  // A number: 7 bits a byte, the lowest first, written in as few bytes as
  // it takes, within 32 bits.
  bool n(std::uint32_t& v) {
    v = 0;
    // Five bytes at most, at shifts 0 to 28. For example AC 02 gives 0x2c, then 2 << 7, which is
    // 44 + 256 = 300.
    for (unsigned shift = 0; shift < 35; shift += 7) {
      std::uint8_t b = 0;
      // The fifth byte has room for bits 28 to 31 only. The limit of 0x0f also refuses a
      // continuation bit there.
      if (!u8(b) || (shift == 28 && b > 0x0f)) return false;
      v |= static_cast<std::uint32_t>(b & 0x7fU) << shift;
      // A final zero byte adds nothing, so it is accepted only as the sole byte: 00 is zero, but
      // 80 00 is refused. Each value thus has one spelling.
      if ((b & 0x80U) == 0) return b != 0 || shift == 0;
    }
    return false;
  }
  // The view points into the input bytes and copies nothing. If the text is cut short, the
  // position stays just after the length.
  bool str(std::string_view& s) {
    std::uint32_t len = 0;
    if (!n(len) || bytes_.size() - pos_ < len) return false;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any object
    s = {reinterpret_cast<const char*>(bytes_.data() + pos_), len};
    pos_ += len;
    return true;
  }
  bool bytes(std::uint32_t len, std::span<const std::uint8_t>& b) {
    if (bytes_.size() - pos_ < len) return false;
    b = bytes_.subspan(pos_, len);
    pos_ += len;
    return true;
  }
  [[nodiscard]] const char* here() const {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any object
    return reinterpret_cast<const char*>(bytes_.data() + pos_);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

bool utf8(std::string_view s) { return syntax::find_invalid_utf8(s) == std::string_view::npos; }

bool valid_ident(std::string_view s, bool raw) {
  if (s.empty() || !utf8(s) || (raw && syntax::cannot_be_raw(s))) return false;
  for (const char c : s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the test
    // below would refuse every non-ASCII name.
    const auto b = static_cast<unsigned char>(c);
    if (b <= ' ' || b == 0x7f) return false;
  }
  return true;
}

// One stream of an answer (the answer's, or a refusal's) read back.
class StreamReader {
 public:
  // The reader and the leaves are held by reference and must outlive this object. `refused` is the
  // name asked about when a refusal is read, and null for the answer itself; that alone decides
  // whether a hole is allowed.
  StreamReader(Reader& r, SpanId base, const std::vector<const Token*>& leaves,
               const std::string* refused)
      : r_(r), base_(base), leaves_(leaves), refused_(refused) {}

  // The made spans; then, for the answer, the asks.
  bool made() {
    std::uint32_t n = 0;
    if (!r_.n(n)) return fail("truncated made spans");
    // Entry i gets the id base_ + i. No space is reserved from the count, so a huge one fails at
    // the first missing entry instead of allocating.
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t id = 0;
      std::uint8_t site = 0;
      if (!r_.n(id) || !r_.u8(site)) return fail("truncated made span");
      if (site != NVM_SITE_MIXED && site != NVM_SITE_CALL) return fail("unknown site");
      made_.emplace_back(id, site == NVM_SITE_MIXED ? Resolution::MixedSite : Resolution::CallSite);
    }
    return true;
  }

  // The groups and the top, the last thing of the bytes.
  bool trees(TokenStream& out) {
    // Each pass reads one finished group, until the top ends the loop.
    while (true) {
      std::uint8_t tag = 0;
      if (!r_.u8(tag)) return fail("no top");
      if (tag == NVM_TAG_TOP) {
        std::uint32_t count = 0;
        if (!r_.n(count)) return fail("truncated top");
        if (!segment(count, out)) return false;
        if (!built_.empty()) return fail("a group that no tree holds");
        if (!r_.done()) return fail("bytes after the top");
        return true;
      }
      if ((tag & ~NVM_NEW_SPAN) != NVM_TAG_GROUP) return fail("unknown segment tag");
      std::uint8_t delim = 0;
      std::uint32_t count = 0;
      // The operands run in wire order: optional span, delimiter, count of trees.
      if (!span_of(tag) || !r_.u8(delim) || !r_.n(count)) return fail("truncated group");
      if (delim > 3) return fail("unknown delimiter");
      Token open;
      // The group's span must be taken before its contents are read, because they can change
      // current_.
      if (!at(current_, open)) return false;
      open.kind = TokenKind::Open;
      open.delim = static_cast<Delimiter>(delim);
      open.group_span = open.span;
      TokenStream contents;
      if (!segment(count, contents)) return false;
      TokenStream group;
      // The distance from Open to its Close, so it stays right wherever the group is later
      // appended: with two tokens inside, Open is at 0, Close at 3 and the link is 3.
      open.link = static_cast<std::uint32_t>(contents.size() + 1);
      Token close = open;
      close.kind = TokenKind::Close;
      close.group_span = syntax::kCallSite;
      group.push_back(open);
      group.append(contents);
      group.push_back(close);
      // By now the contents have popped the groups they hold, so what remains on the stack is
      // still unclaimed.
      built_.push_back(std::move(group));
    }
  }

  [[nodiscard]] const std::string& problem() const { return problem_; }

 private:
  // The position is where reading stopped, which can be past the bad value. In a refusal it counts
  // from the refusal's first byte.
  bool fail(const char* what) {
    problem_ = std::string(what) + " at byte " + std::to_string(r_.pos());
    return false;
  }

  // Reads the span that follows a tag with NVM_NEW_SPAN.
  bool span_of(std::uint8_t tag) { return (tag & NVM_NEW_SPAN) == 0 || r_.n(current_); }

  // The span id `v` of the answer as a token's span and resolution.
  bool at(std::uint32_t v, Token& t) {
    // Ids below the base are the input's own and the rest index the made table: with base 10, id 9
    // is itself and id 12 is made_[2].
    if (v < base_) {
      t.span = v;
      t.resolution = Resolution::Own;
      return true;
    }
    if (v - base_ >= made_.size()) return fail("span id outside the table");
    t.span = made_[v - base_].first;
    t.resolution = made_[v - base_].second;
    return true;
  }

  // The count is of trees, not tokens: a subgroup counts once but appends its whole stream.
  bool segment(std::uint32_t count, TokenStream& out) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t tag = 0;
      if (!r_.u8(tag)) return fail("truncated tree");
      Token t;
      std::uint8_t a = 0;
      std::uint8_t b = 0;
      std::uint32_t n = 0;
      std::string_view text;
      const bool spanned = tag != NVM_TAG_LEAF && tag != NVM_TAG_SUBGROUP;
      // A tag without NVM_NEW_SPAN keeps the previous span, even across group boundaries, so items
      // must be decoded strictly in wire order.
      if (spanned && !span_of(tag)) return fail("truncated span");
      const std::uint32_t span = current_;
      switch (spanned ? tag & ~NVM_NEW_SPAN : tag) {
        case NVM_TAG_IDENT:
          if (!r_.u8(a) || !r_.str(text)) return fail("truncated identifier");
          if (a > 1 || !valid_ident(text, a == 1)) return fail("malformed identifier");
          t.kind = TokenKind::Ident;
          t.raw = a == 1;
          t.text = text.data();
          t.len = static_cast<std::uint32_t>(text.size());
          if (!at(span, t)) return false;
          // Stored in order of first appearance, across all groups of this stream, so that a later
          // NVM_TAG_IDENT_AGAIN can give just the index.
          names_.push_back(t);
          break;
        case NVM_TAG_IDENT_AGAIN:
          if (!r_.n(n)) return fail("truncated identifier");
          if (n >= names_.size()) return fail("name outside the table");
          // Text and rawness come from the stored token; the span is replaced by this item's.
          t = names_[n];
          if (!at(span, t)) return false;
          break;
        case NVM_TAG_PUNCT:
          // Taken before the read, so that the token's text points at the punctuation byte itself.
          t.text = r_.here();
          if (!r_.u8(a) || !r_.u8(b)) return fail("truncated punct");
          if (!syntax::is_punct_char(static_cast<char>(a)) || b > 1) return fail("malformed punct");
          t.kind = TokenKind::Punct;
          t.len = 1;
          t.spacing = b == 1 ? Spacing::Joint : Spacing::Alone;
          if (!at(span, t)) return false;
          break;
        case NVM_TAG_LITERAL:
          if (!r_.str(text)) return fail("truncated literal");
          if (text.empty() || !utf8(text)) return fail("malformed literal");
          t.kind = TokenKind::Literal;
          t.text = text.data();
          t.len = static_cast<std::uint32_t>(text.size());
          if (!at(span, t)) return false;
          break;
        case NVM_TAG_LEAF:
        case NVM_TAG_LEAF_AT:
          if (!r_.n(n)) return fail("truncated leaf");
          if (n >= leaves_.size()) return fail("leaf outside the input");
          t = *leaves_[n];
          t.resolution = Resolution::Own;
          if (tag != NVM_TAG_LEAF) {
            if (!at(span, t)) return false;
            // The id may change a leaf's resolution but not its span. For a leaf at span 7 with
            // base 10, id 10 passes if made_[0] holds span 7, and the leaf takes that entry's
            // resolution.
            if (t.span != leaves_[n]->span) return fail("a leaf at another span");
          }
          break;
        case NVM_TAG_SUBGROUP:
          if (built_.empty()) return fail("a group tree without a group");
          // The latest unclaimed group comes first: after groups A and B, the first subgroup tag
          // takes B and the next takes A.
          out.append(built_.back());
          built_.pop_back();
          // The tokens are already in `out`; falling through would also push the blank `t`.
          continue;
        case NVM_TAG_HOLE: {
          std::string_view before;
          std::string_view after;
          if (refused_ == nullptr) return fail("a hole outside a refusal");
          if (!r_.str(before) || !r_.str(after)) return fail("truncated hole");
          if (!utf8(before) || !utf8(after)) return fail("malformed hole");
          // The asked name is put between the two texts: "no ", Foo and "!" make a literal of "no
          // Foo!".
          TokenStream literal = syntax::string_literal(
              std::string(before) + *refused_ + std::string(after), syntax::kCallSite);
          if (!at(span, literal[0])) return false;
          out.append(literal);
          continue;
        }
        default:
          return fail("unknown tag");
      }
      out.push_back(t);
    }
    return true;
  }

  Reader& r_;
  SpanId base_;
  const std::vector<const Token*>& leaves_;
  const std::string* refused_;
  std::uint32_t current_ = syntax::kCallSite;  // the span of the last item that gave one
  std::vector<std::pair<SpanId, Resolution>> made_;
  std::vector<Token> names_;
  std::vector<TokenStream> built_;
  std::string problem_;
};

syntax::Failure malformed(std::string_view what) {
  return syntax::fail({.message = syntax::Text(what)});
}

}  // namespace

// The walk is flat: an end tag closes each group, so neither nesting depth nor a count of contents
// is needed.
std::vector<std::uint8_t> encode(const TokenStream& tokens, GroupSpans spans) {
  std::vector<std::uint8_t> out{NVM_WIRE_VERSION};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case TokenKind::Ident:
        out.push_back(NVM_TAG_IDENT);
        out.push_back(t.raw ? 1 : 0);
        put_u32(out, t.span);
        put_str(out, t);
        break;
      case TokenKind::Punct:
        out.push_back(NVM_TAG_PUNCT);
        out.push_back(static_cast<std::uint8_t>(t.text[0]));
        out.push_back(t.spacing == Spacing::Joint ? 1 : 0);
        put_u32(out, t.span);
        break;
      case TokenKind::Literal:
        out.push_back(NVM_TAG_LITERAL);
        put_u32(out, t.span);
        put_str(out, t);
        break;
      case TokenKind::Open: {
        const bool own = spans == GroupSpans::Delimiters;
        out.push_back(NVM_TAG_GROUP);
        out.push_back(static_cast<std::uint8_t>(t.delim));
        put_u32(out, own ? t.span : t.group_span);
        // The link leads from Open to its Close: an Open at index 4 with link 3 finds it at 7.
        put_u32(out, own ? tokens[i + t.link].span : t.group_span);
        put_u32(out, t.group_span);
        break;
      }
      case TokenKind::Close:
        // The tag stands alone because the closing span was already written with the opening.
        out.push_back(NVM_TAG_GROUP_END);
        break;
    }
  }
  return out;
}

std::vector<std::uint8_t> answer(const TokenStream& tokens, const TokenStream& input) {
  const bridge::Answer a = bridge::encode_answer(tokens, input);
  std::vector<std::uint8_t> out(a.data, a.data + a.size);
  // The vector has its own copy by now, so the malloc'd buffer can be released.
  std::free(a.data);  // NOLINT(cppcoreguidelines-no-malloc): the engine's malloc
  return out;
}

syntax::Result<Decoded> decode_answer(std::span<const std::uint8_t> bytes,
                                      const TokenStream& input) {
  // The first made span's id and the leaves, as the engine numbers them.
  SpanId base = 1;
  std::vector<const Token*> leaves;
  for (const Token& t : input) {
    // The base ends one past the largest id in use, group spans included: spans 3 and 9 with a
    // group span of 12 give 13. An empty input leaves it at 1.
    if (t.span >= base) base = t.span + 1;
    if (t.kind == TokenKind::Open && t.group_span >= base) base = t.group_span + 1;
    // Leaves are numbered in stream order at every depth, without punctuation or delimiters. The
    // pointers refer into `input`, which must stay unchanged while decoding.
    if (t.kind == TokenKind::Ident || t.kind == TokenKind::Literal) leaves.push_back(&t);
  }
  Reader r(bytes);
  std::uint8_t version = 0;
  if (!r.u8(version) || version != NVM_WIRE_VERSION) return malformed("version");
  // Shares `r` with this function, which reads the asks itself between made() and trees().
  StreamReader answer(r, base, leaves, nullptr);
  if (!answer.made()) return malformed(answer.problem());
  Decoded d;
  std::uint32_t asks = 0;
  if (!r.n(asks)) return malformed("truncated asks");
  for (std::uint32_t i = 0; i < asks; ++i) {
    Ask ask;
    std::uint8_t raw = 0;
    std::string_view name;
    std::uint32_t len = 0;
    std::span<const std::uint8_t> refusal;
    if (!r.u8(raw) || !r.str(name) || !r.n(len) || !r.bytes(len, refusal)) {
      return malformed("truncated ask");
    }
    if (raw > 1 || !valid_ident(name, raw == 1)) return malformed("malformed ask");
    ask.name = std::string(name);
    ask.raw = raw == 1;
    // Confined to the refusal's bytes, so its top must end exactly there; `r` has already moved
    // past them.
    Reader sub(refusal);
    // The base and leaves are the answer's, but made spans, names and groups start empty. The
    // pointer to ask.name is used only before `ask` is moved away.
    StreamReader refused(sub, base, leaves, &ask.name);
    if (!refused.made() || !refused.trees(ask.refusal)) {
      return malformed("refusal: " + refused.problem());
    }
    d.asks.push_back(std::move(ask));
  }
  if (!answer.trees(d.tokens)) return malformed(answer.problem());
  return d;
}

}  // namespace norvane::tools

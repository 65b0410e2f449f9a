/*
 * Tests the engine's answers against a set of rules and aborts through NVM_CHECK at the first one
 * that fails. check_abi starts from raw bytes: read_wire classifies them, and the result decides
 * which status and answer the C ABI may give. check_expansions starts from a token stream: it
 * encodes the stream, compares the C ABI's answer with a direct call of the same macro, then plays
 * the two item parsers against each other. Both go through call() and hold the answer's spans to
 * the input's with spans_of and subset. syntax_error_derives sits apart and reports a bit mask
 * instead of aborting on a finding.
 */
#include "checks.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/codec.hpp"
#include "derives.hpp"
#include "driver.hpp"
#include "norvane_macros.h"
#include "syntax/lexicon.hpp"
#include "syntax/parse.hpp"
#include "tools/oracles.hpp"
#include "tools/rendered_errors.hpp"
#include "tools/wire.hpp"

namespace norvane::fuzz {
namespace {

using syntax::Token;
using syntax::TokenKind;
using syntax::TokenRange;
using syntax::TokenStream;
using Bytes = std::vector<std::uint8_t>;

// One call's result, with the answer held in a vector of its own so that two calls can be compared
// after their buffers are gone.
struct Call {
  std::uint32_t status;
  Bytes answer;
};

Call call(std::uint32_t derive, std::span<const std::uint8_t> bytes) {
  // Zeroed first, so that a call that leaves the buffer untouched reads as an empty answer: null
  // to null plus 0.
  nvm_buffer out{};
  const std::uint32_t status = nvm_expand(derive, bytes.data(), bytes.size(), &out);
  // The copy has to come before nvm_buffer_free, which ends the life of out.data.
  Call c{status, Bytes(out.data, out.data + out.len)};
  nvm_buffer_free(&out);
  return c;
}

std::string text_of(const Bytes& b) { return {b.begin(), b.end()}; }

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool utf8(std::span<const std::uint8_t> s) {
  // At the top of each pass `i` is at a lead byte; a pass consumes one whole sequence, the lead
  // and its `n` continuation bytes.
  for (std::size_t i = 0; i < s.size();) {
    const std::uint8_t c = s[i];
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 could lead only overlong forms of ASCII, so starting at 0xC2 settles the
    // two-byte case here and the range test below has none for n == 1.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1FU;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0FU;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07U;
    } else {
      return false;
    }
    // The lead byte counts among the bytes left, hence `<=`: with n = 2 and two bytes left, one
    // continuation byte is missing. The test also keeps s[i + k] in bounds.
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((s[i + k] & 0xC0U) != 0x80U) return false;
      // Each continuation byte adds six bits. E2 82 AC starts with cp = 2, becomes 2 * 64 + 2 =
      // 130, then 130 * 64 + 44 = 8364, which is U+20AC.
      cp = (cp << 6U) | (s[i + k] & 0x3FU);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0 (overlong), ED A0 80 gives
    // 0xD800 (a surrogate) and F4 90 80 80 gives 0x110000 (past the end).
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// A bounds-checked cursor over a borrowed buffer, which must outlive the reader and the spans it
// hands out. `pos_` stays at or below b_.size(), so the subtraction in the length tests cannot
// wrap. A read that does not fit returns false; the caller is expected to stop there.
class WireReader {
 public:
  explicit WireReader(std::span<const std::uint8_t> b) : b_(b) {}
  [[nodiscard]] bool done() const { return pos_ == b_.size(); }
  bool u8(std::uint8_t& v) {
    if (pos_ >= b_.size()) return false;
    v = b_[pos_++];
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (b_.size() - pos_ < 4) return false;
    v = 0;
    // Little-endian, whatever the host's byte order: 01 02 00 00 reads as 1 + 2 * 256 = 513.
    for (unsigned k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(b_[pos_ + k]) << (8U * k);
    pos_ += 4;
    return true;
  }
  bool str(std::span<const std::uint8_t>& s) {
    std::uint32_t len = 0;
    // If the text is cut short, the four length bytes are already consumed, so a false result does
    // not put the cursor back where it was.
    return u32(len) && bytes(len, s);
  }
  bool bytes(std::uint32_t len, std::span<const std::uint8_t>& s) {
    // Comparing with what is left, instead of adding `len` to `pos_`, keeps a huge length from a
    // broken buffer from overflowing.
    if (b_.size() - pos_ < len) return false;
    s = b_.subspan(pos_, len);
    pos_ += len;
    return true;
  }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

bool ident_text(std::span<const std::uint8_t> text, bool raw) {
  // The character test looks at single bytes, so it refuses ASCII controls, space and DEL, while
  // bytes of longer UTF-8 sequences pass. The lexicon is asked only for identifiers marked raw, as
  // a word that cannot be raw is still fine when plain.
  return !text.empty() && utf8(text) &&
         std::ranges::none_of(text, [](std::uint8_t c) { return c <= 0x20 || c == 0x7f; }) &&
         !(raw && syntax::cannot_be_raw(std::string(text.begin(), text.end())));
}

bool punct_char(std::uint8_t c) {
  return c != 0 && std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(static_cast<char>(c)) !=
                       std::string_view::npos;
}

// The same trees at the same spans, resolving alike: the call site that
// resolves at the call site is the call site.
bool same_tokens(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    const auto resolution = [](const Token& t) {
      return t.span == syntax::kCallSite && t.resolution == syntax::Resolution::CallSite
                 ? syntax::Resolution::Own
                 : t.resolution;
    };
    const bool text = x.kind == TokenKind::Open || x.kind == TokenKind::Close || x.str() == y.str();
    // A group is compared by the `group_span` on its Open token. The spans of its two delimiters
    // are left out, so streams that differ just there count as the same.
    const bool span = x.kind == TokenKind::Open    ? x.group_span == y.group_span
                      : x.kind == TokenKind::Close ? true
                                                   : x.span == y.span;
    // `link` is the distance to the partner token, so equal links at equal positions also mean the
    // groups close in the same places.
    if (x.kind != y.kind || !text || !span || x.raw != y.raw || x.delim != y.delim ||
        x.spacing != y.spacing || x.link != y.link || resolution(x) != resolution(y)) {
      return false;
    }
  }
  return true;
}

bool subset(const std::set<std::uint32_t>& a, const std::set<std::uint32_t>& b) {
  // Id 0 is let through even when `b` lacks it: {0, 7} is a subset of {7}, {0, 8} is not.
  return std::ranges::all_of(a, [&](std::uint32_t s) { return s == 0 || b.contains(s); });
}

bool balanced(TokenRange r) {
  for (const Token* t = r.begin; t < r.end; ++t) {
    // An Open finds its Close `link` tokens ahead, and a Close finds its Open as far behind. The
    // end is exclusive: for an Open at index 3 with link 4, the Close is at 7 and the range must
    // end at 8 or later. An empty range is balanced.
    if (t->kind == TokenKind::Open && t + t->link >= r.end) return false;
    if (t->kind == TokenKind::Close && t - t->link < r.begin) return false;
  }
  return true;
}

// Every node range of a parsed item lies in the input and is balanced.
void check_ranges(const syntax::Item& item, TokenRange input) {
  const auto check = [&](TokenRange r, const char* what) {
    if (r.begin == nullptr || r.end == nullptr) return;  // a node that was not written
    // This has to precede the balance test, which walks the tokens from begin to end: a range
    // outside the input aborts here before anything in it is read.
    NVM_CHECK(r.begin >= input.begin && r.end <= input.end && r.begin <= r.end,
              std::string(what) + " range outside the input");
    NVM_CHECK(balanced(r), std::string(what) + " range unbalanced");
  };
  const auto attrs = [&](syntax::Seq<syntax::Attribute> list) {
    for (const syntax::Attribute& a : list) {
      check(a.tokens, "attribute");
      check(a.path, "attribute path");
      check(a.value, "attribute value");
    }
  };
  // Shared by the item's own fields and those of its variants, so that both get the same checks.
  const auto fields = [&](const syntax::Fields& f) {
    for (const syntax::Field& field : f.fields) {
      attrs(field.attrs);
      check(field.tokens, "field");
      check(field.vis.tokens, "field visibility");
      check(field.ty.tokens, "field type");
    }
  };
  check(item.tokens, "item");
  attrs(item.attrs);
  check(item.vis.tokens, "visibility");
  for (const syntax::GenericParam& p : item.generics.params) {
    check(p.tokens, "generic parameter");
    check(p.bounds, "bounds");
    check(p.ty, "const parameter type");
    check(p.default_, "default");
  }
  if (item.generics.where_clause) check(item.generics.where_clause->predicates, "where clause");
  fields(item.fields);
  for (const syntax::Variant& v : item.variants) {
    attrs(v.attrs);
    check(v.tokens, "variant");
    check(v.discriminant, "discriminant");
    fields(v.fields);
  }
}

}  // namespace

void broken(const char* file, int line, std::string_view what) {
  // `what` is a string_view and need not end in a null byte, so its length is passed as the
  // precision.
  std::fprintf(stderr, "%s:%d: invariant broken: %.*s\n", file, line, static_cast<int>(what.size()),
               what.data());
  std::abort();
}

// One pass over the buffer that stops at the first problem. An end tag names no delimiter, so a
// depth counter is enough to pair the groups and no stack is needed. For a malformed buffer,
// `spans` and `leaves` hold just what was read before the problem. A version byte with nothing
// after it is well formed.
WireShape read_wire(std::span<const std::uint8_t> bytes) {
  WireShape shape;
  WireReader r(bytes);
  const auto malformed = [&](const char* why) {
    shape.problem = why;
    return shape;
  };
  std::uint8_t version = 0;
  if (!r.u8(version) || version != NVM_WIRE_VERSION) return malformed("version");
  std::size_t depth = 0;
  const auto span_id = [&](std::uint32_t& span) {
    // Ids with the top bit set make an input malformed; those below are recorded as soon as they
    // are read.
    if (!r.u32(span) || span >= 0x80000000U) return false;
    shape.spans.insert(span);
    return true;
  };
  while (!r.done()) {
    std::uint8_t tag = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint32_t span = 0;
    std::span<const std::uint8_t> text;
    // The result can be ignored: done() was false, so at least one byte is left.
    r.u8(tag);
    switch (tag) {
      case NVM_TAG_IDENT:
        if (!r.u8(a) || a > 1 || !span_id(span) || !r.str(text)) return malformed("identifier");
        if (!ident_text(text, a == 1)) return malformed("identifier text");
        ++shape.leaves;
        break;
      case NVM_TAG_PUNCT:
        if (!r.u8(a) || !r.u8(b) || b > 1 || !span_id(span)) return malformed("punct");
        if (!punct_char(a)) return malformed("punct character");
        break;
      case NVM_TAG_LITERAL:
        if (!span_id(span) || !r.str(text) || text.empty() || !utf8(text))
          return malformed("literal");
        ++shape.leaves;
        break;
      case NVM_TAG_GROUP: {
        std::uint32_t close = 0;
        std::uint32_t whole = 0;
        // After the delimiter byte come three ids: the opening delimiter, the closing one and the
        // whole group. `span` holds the first, which is the one kept for a group that is too deep.
        if (!r.u8(a) || a > 3 || !span_id(span) || !span_id(close) || !span_id(whole)) {
          return malformed("group");
        }
        // Nesting past the limit does not make the buffer malformed, so the walk goes on.
        // `too_deep` is tested for presence, not value, so that a first offender with span id 0 is
        // not replaced by a later one.
        if (++depth > NVM_MAX_GROUP_DEPTH && !shape.too_deep) shape.too_deep = span;
        break;
      }
      case NVM_TAG_GROUP_END:
        // Tested before the decrement, as `depth` is unsigned and would wrap at zero.
        if (depth == 0) return malformed("group end");
        --depth;
        break;
      default:
        return malformed("tag");
    }
  }
  if (depth != 0) return malformed("unclosed group");
  shape.well_formed = true;
  return shape;
}

std::set<std::uint32_t> spans_of(const TokenStream& tokens) {
  std::set<std::uint32_t> spans;
  for (const Token& t : tokens) {
    spans.insert(t.span);
    if (t.kind == TokenKind::Open) spans.insert(t.group_span);
  }
  return spans;
}

// Whether a well-formed buffer begins with a parenthesized group, as an
// attribute's input must.
bool framed_as_attribute_input(std::span<const std::uint8_t> bytes) {
  auto decoded = bridge::decode(bytes.data(), bytes.size());
  return decoded.has_value() && !decoded->empty() &&
         (*decoded)[0].is_open(syntax::Delimiter::Paren);
}

void check_abi(std::span<const std::uint8_t> bytes) {
  const WireShape input = read_wire(bytes);
  // Ids number the derives from 0 and the attributes right after them. With 4 derives and 1
  // attribute, 0 to 3 are derives, 4 is the attribute and 5 is unknown; the loop runs up to and
  // including `macros` to try that unknown id as well.
  const auto macros = static_cast<std::uint32_t>(kDerives.size() + kAttributes.size());
  for (std::uint32_t d = 0; d <= macros; ++d) {
    const Call c = call(d, bytes);
    const Call again = call(d, bytes);
    NVM_CHECK(again.status == c.status && again.answer == c.answer,
              "a second call answered otherwise");
    if (d == macros) {
      NVM_CHECK(c.status == NVM_STATUS_INTERNAL_ERROR, "an unknown derive was expanded");
      continue;
    }
    if (!input.well_formed) {
      NVM_CHECK(c.status == NVM_STATUS_INTERNAL_ERROR && !c.answer.empty(),
                "a malformed buffer (" + input.problem + ") was not an internal error");
      continue;
    }
    const bool attribute = d >= kDerives.size();
    // Derives take any well-formed buffer, so this further condition applies to attributes alone.
    if (attribute && !framed_as_attribute_input(bytes)) {
      NVM_CHECK(c.status == NVM_STATUS_INTERNAL_ERROR && !c.answer.empty(),
                "an attribute's input without its arguments was not an internal error");
      continue;
    }
    NVM_CHECK(c.status == NVM_STATUS_OK || c.status == NVM_STATUS_COMPILE_ERROR,
              "a well-formed buffer was an internal error: " + text_of(c.answer));
    const auto tokens = bridge::decode(bytes.data(), bytes.size());
    NVM_CHECK(tokens.has_value(), "a well-formed input does not decode");
    auto decoded = tools::decode_answer(c.answer, *tokens);
    // NVM_CHECK evaluates its message only when the condition is false, which is what makes
    // error() valid to call in it.
    NVM_CHECK(decoded.has_value(),
              "the answer is malformed: " + std::string(decoded.error().message));
    std::set<std::uint32_t> named = spans_of(decoded->tokens);
    // An ask carries tokens of its own in `refusal`, and their spans are held to the input's too.
    for (const tools::Ask& ask : decoded->asks) named.merge(spans_of(ask.refusal));
    NVM_CHECK(subset(named, input.spans), "the answer has a span id the input has not");
    const auto errors = tools::rendered_errors(syntax::range_of(decoded->tokens));
    if (c.status == NVM_STATUS_COMPILE_ERROR) {
      // The token count is tested along with the number of errors, so that nothing else can stand
      // beside the one error.
      NVM_CHECK(errors.size() == 1 && decoded->tokens.size() == 10,
                "a compile error is not exactly one rendered error");
      // Input nested too deep may also be refused with another message; the position is checked
      // just for the depth error.
      if (input.too_deep && errors[0].message.view().starts_with("groups nested")) {
        NVM_CHECK(errors[0].first == *input.too_deep,
                  "the depth error is not at the first group past the limit");
      }
    } else {
      // An attribute hands back an item that is no function as it is.
      NVM_CHECK(!input.too_deep || (attribute && decoded->tokens.empty()),
                "input nested past the group limit was expanded");
    }
  }
}

void check_expansions(const TokenStream& input, Groups groups) {
  const TokenRange range = syntax::range_of(input);
  const Bytes wire = tools::encode(input, tools::GroupSpans::Delimiters);
  const std::set<std::uint32_t> spans = spans_of(input);
  for (const DeriveEntry& entry : kDerives) {
    const Expansion direct = run_derive(entry.derive, range);
    const Call c = call(static_cast<std::uint32_t>(entry.derive), wire);
    const std::string who = std::string(entry.name) + ": ";
    NVM_CHECK(direct.internal_error.empty(), who + std::string(direct.internal_error));
    NVM_CHECK(c.status == (direct.failed ? NVM_STATUS_COMPILE_ERROR : NVM_STATUS_OK),
              who + "the C ABI's status differs from the direct call's");
    // Equal bytes show that both routes agree; decoding them again below shows that they also mean
    // the tokens that were written.
    NVM_CHECK(c.answer == tools::answer(direct.tokens, input),
              who + "the C ABI's answer differs from the direct call's");
    const auto decoded = tools::decode_answer(c.answer, input);
    NVM_CHECK(decoded && same_tokens(decoded->tokens, direct.tokens),
              who + "the answer does not read back as the tokens written");
    NVM_CHECK(subset(spans_of(direct.tokens), spans), who + "a span the input does not have");
    if (direct.failed) {
      NVM_CHECK(tools::rendered_errors(syntax::range_of(direct.tokens)).size() == 1 &&
                    direct.tokens.size() == 10,
                who + "a failure is not exactly one rendered error");
    }
    const auto raw_direction = tools::raw_text_direction_literal(input, direct.tokens);
    NVM_CHECK(!raw_direction, who + "a literal holds a text-direction character raw: " +
                                  raw_direction.value_or(""));
    if (entry.derive == Derive::TypedPath) {
      const auto bare = tools::bare_reserved_capture(input, direct.tokens);
      NVM_CHECK(!bare,
                who + "a capture named by a reserved word is written bare: " + bare.value_or(""));
    }
  }

  // Each attribute on the input as its item, without arguments.
  TokenStream framed;
  // Builds the empty parenthesized group that must come before an attribute's item. `link` is 1
  // because the Close follows directly, and the Close is copied from the Open so that delimiter
  // and link match. Links are distances and not indexes, so those of the input stay right two
  // places further on.
  Token open;
  open.kind = TokenKind::Open;
  open.delim = syntax::Delimiter::Paren;
  open.link = 1;
  Token close = open;
  close.kind = TokenKind::Close;
  framed.push_back(open);
  framed.push_back(close);
  framed.append(input);
  const Bytes framed_wire = tools::encode(framed, tools::GroupSpans::Delimiters);
  for (const AttributeEntry& entry : kAttributes) {
    const Expansion direct = run_attribute(entry.attribute, syntax::range_of(framed));
    // The enumerator's value serves as the id in the C ABI, so the two numberings have to stay in
    // step.
    const Call c = call(static_cast<std::uint32_t>(entry.attribute), framed_wire);
    NVM_CHECK(direct.internal_error.empty(), "an attribute: " + std::string(direct.internal_error));
    NVM_CHECK(c.status == (direct.failed ? NVM_STATUS_COMPILE_ERROR : NVM_STATUS_OK) &&
                  c.answer == tools::answer(direct.tokens, framed),
              "an attribute: the C ABI's answer differs from the direct call's");
    const auto decoded = tools::decode_answer(c.answer, framed);
    NVM_CHECK(decoded && same_tokens(decoded->tokens, direct.tokens),
              "an attribute: the answer does not read back as the tokens written");
    // The allowed spans are those of `input`, not of `framed`, so the added parentheses contribute
    // none.
    NVM_CHECK(subset(spans_of(direct.tokens), spans),
              "an attribute: a span the input does not have");
    NVM_CHECK(
        !direct.failed || (tools::rendered_errors(syntax::range_of(direct.tokens)).size() == 1 &&
                           direct.tokens.size() == 10),
        "an attribute: a failure is not exactly one rendered error");
  }

  const syntax::Result<syntax::Item> item = syntax::parse_item(range);
  const syntax::Result<syntax::Item> as_struct = syntax::parse_struct_item(range);
  // Together with the switch below this tests both directions: what the struct parser accepts must
  // be a struct to the general parser, and the reverse. When parse_item fails, as_struct has
  // failed too, or the check here would have aborted, so the early return skips nothing.
  if (as_struct) {
    NVM_CHECK(item && item->kind == syntax::Item::Kind::Struct,
              "a struct for one item parser is none for the other");
    check_ranges(*as_struct, range);
  }
  if (!item) return;
  check_ranges(*item, range);
  switch (item->kind) {
    case syntax::Item::Kind::Struct:
      NVM_CHECK(as_struct.has_value(),
                "a struct item is not a struct item: " + std::string(as_struct.error().message));
      break;
    case syntax::Item::Kind::Enum:
    case syntax::Item::Kind::Union:
      NVM_CHECK(!as_struct && as_struct.error().message == "expected `struct`" &&
                    as_struct.error().first == item->keyword->span,
                "an enum or a union is not refused at its keyword");
      break;
    case syntax::Item::Kind::Other:
      NVM_CHECK(!as_struct, "another item parsed as a struct");
      break;
  }
  // The field type comparison is made for structs without generic parameters only.
  if (!as_struct || !as_struct->generics.params.empty()) return;
  if (groups == Groups::Any &&
      std::ranges::any_of(input, [](const Token& t) { return syntax::is_open_none(&t); })) {
    return;
  }
  const Expansion from_ref = run_derive(Derive::FromRef, range);
  if (from_ref.failed) return;  // a group nested past the limit
  if (const auto fields = tools::written_fields(range)) {
    const auto problem = tools::check_from_ref_types(*fields, from_ref.tokens);
    NVM_CHECK(!problem, "FromRef: " + problem.value_or(""));
  }
}

std::uint32_t syntax_error_derives(const TokenStream& input) {
  const TokenRange range = syntax::range_of(input);
  const syntax::Result<syntax::Item> item = syntax::parse_item(range);
  // Stays false when the item does not parse, so "expected `struct`" then counts like any other
  // syntax error.
  const bool not_struct =
      item && (item->kind == syntax::Item::Kind::Enum || item->kind == syntax::Item::Kind::Union);
  std::uint32_t bits = 0;
  for (const DeriveEntry& entry : kDerives) {
    const Expansion e = run_derive(entry.derive, range);
    for (const syntax::Error& err : tools::rendered_errors(syntax::range_of(e.tokens))) {
      if (tools::looks_like_syntax_error(std::string_view(err.message)) &&
          !(not_struct && err.message == "expected `struct`")) {
        // The bit is the derive's own number: a derive with value 2 sets 1 << 2 = 4. Several
        // errors from one derive set the same bit, and the values must stay below 32 to fit the
        // mask.
        bits |= 1U << static_cast<unsigned>(entry.derive);
      }
    }
  }
  return bits;
}

}  // namespace norvane::fuzz

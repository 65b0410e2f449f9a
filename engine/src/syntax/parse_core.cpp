// Parser basics: the cursor over a flat token range, invisible groups, errors,
// identifiers, puncts, groups and lookahead messages.
//
// Invisible groups are transparent: the peeking and consuming operations step
// over their delimiters as if they were not there. Node ranges must stay
// balanced all the same, so every node is taken between a Mark and since(),
// which closes over the invisible groups that a node opened and trims or widens
// the range when the node started or ended inside one.
#include <cstddef>
#include <utility>

#include "syntax/deep_stack.hpp"
#include "syntax/lexicon.hpp"
#include "syntax/literal.hpp"
#include "syntax/parse.hpp"
#include "syntax/str.hpp"
#include "syntax/text.hpp"

namespace norvane::syntax {
namespace {

const Token* skip_invisible_from(const Token* p, const Token* end) {
  while (p < end && is_invisible(p)) ++p;
  return p;
}

// [b, e) made balanced: invisible delimiters whose partner lies outside are
// trimmed off the edges; one left in the middle widens the range to take in
// its partner.
TokenRange balanced(const Token* b, const Token* e) {
  for (;;) {
    // Trims one delimiter at a time until neither edge moves. With an opener at 0 (link 3), A at
    // 1, B at 2 and the closer at 3, the range [0, 2) becomes [1, 2), since 0 + 3 >= 2 puts the
    // partner outside.
    for (bool changed = true; changed;) {
      changed = false;
      if (b < e && (is_close_none(b) || (is_open_none(b) && b + b->link >= e))) {
        ++b;
        changed = true;
      }
      if (e > b && (is_open_none(e - 1) || (is_close_none(e - 1) && e - 1 - (e - 1)->link < b))) {
        --e;
        changed = true;
      }
    }
    const Token* nb = b;
    const Token* ne = e;
    // An unpaired delimiter still here is not at an edge, so it cannot be trimmed. With A at 0, an
    // opener at 1 (link 3), B, C and the closer at 4, the range [0, 3) widens to [0, 5).
    for (const Token* p = b; p < e;) {
      if (is_open_none(p)) {
        if (p + p->link < e) {
          p += p->link + 1;
          continue;
        }
        if (p + p->link + 1 > ne) ne = p + p->link + 1;
      } else if (is_close_none(p)) {
        if (p - p->link < nb) nb = p - p->link;
      } else {
        p = skip_tree(p);
        continue;
      }
      ++p;
    }
    // Widening can take in delimiters whose partners lie outside in turn, so trimming and scanning
    // repeat until a pass moves neither edge.
    if (nb == b && ne == e) return {b, e};
    b = nb;
    e = ne;
  }
}

}  // namespace

bool Parser::eof() const { return peek() == nullptr; }

const Token* Parser::peek() const {
  const Token* p = skip_invisible_from(cur_, end_);
  return p < end_ ? p : nullptr;
}

// Counts token trees, so a visible group is one step whatever it holds, and peek_nth(0) equals
// peek(). Null when the input ends first.
const Token* Parser::peek_nth(std::size_t n) const {
  const Token* p = cur_;
  for (; n > 0; --n) {
    p = skip_invisible_from(p, end_);
    if (p >= end_) return nullptr;
    p = skip_tree(p);
  }
  p = skip_invisible_from(p, end_);
  return p < end_ ? p : nullptr;
}

bool Parser::peek_ident(Str text) const {
  const Token* t = peek();
  return t != nullptr && t->is_ident(text);
}

bool Parser::peek_punct(char c) const {
  const Token* t = peek();
  return t != nullptr && t->is_punct(c);
}

// crossed_ counts the invisible delimiters passed one by one; since() compares it with the Mark to
// tell whether a range can be unbalanced.
void Parser::skip_invisible() {
  while (cur_ < end_ && is_invisible(cur_)) {
    ++cur_;
    ++crossed_;
  }
}

TokenRange Parser::advance() {
  skip_invisible();
  if (cur_ >= end_) return {cur_, cur_};
  const Token* begin = cur_;
  cur_ = skip_tree(cur_);
  return {begin, cur_};
}

// At the end there is no token to point at, so the message is wrapped in UnexpectedEnd and placed
// at scope_, which enter() sets to the closing delimiter's span.
Error Parser::error(Message message) const {
  const Token* t = peek();
  if (t == nullptr) return Error::at(scope_, syntax::message(Diag::UnexpectedEnd, message.text()));
  return Error::at(t->span, std::move(message));
}

bool Parser::is_keyword(const Token& t) {
  return t.kind == TokenKind::Ident && !t.raw && is_keyword_in_every_edition(t.str());
}

// Returns false so that a bool method can leave with `return reject(...)`. The write goes through
// error_, which must not be null; the Result methods open a Step first and take the error from it.
bool Parser::reject(Message message) const {
  *error_ = error(std::move(message));
  return false;
}

bool Parser::reject(Error e) const {
  *error_ = std::move(e);
  return false;
}

bool Parser::read_ident(Ident& out) {
  const Token* t = peek();
  if (t == nullptr || t->kind != TokenKind::Ident || is_keyword(*t)) {
    return reject(message(Diag::ExpectedIdentifier));
  }
  advance();
  out = Ident{t->str(), t->raw, t->span};
  return true;
}

bool Parser::read_punct(char c) {
  const Token* t = peek();
  if (t == nullptr || !t->is_punct(c)) {
    const char quoted[] = {'`', c, '`', '\0'};
    return reject(message(Diag::ExpectedOne, quoted));
  }
  advance();
  return true;
}

// Fails without moving. On success this parser stands past the whole group while inner covers what
// lies between the delimiters, so the two cursors move independently.
bool Parser::enter(Delimiter d, Parser& inner) {
  const Token* t = peek();
  if (t == nullptr || !t->is_open(d)) {
    switch (d) {
      case Delimiter::Paren:
        return reject(message(Diag::ExpectedParentheses));
      case Delimiter::Brace:
        return reject(message(Diag::ExpectedCurlyBraces));
      case Delimiter::Bracket:
        return reject(message(Diag::ExpectedSquareBrackets));
      case Delimiter::None:
        break;
    }
    return reject(message(Diag::ExpectedInvisibleGroup));
  }
  advance();
  const Token* close = t + t->link;
  // The assignment replaces inner entirely, so depth, error slot and arena are carried over by
  // hand; without the depth, the limit in descend() would start afresh in each group.
  inner = Parser({t + 1, close}, close->span);
  inner.depth_ = depth_;
  inner.error_ = error_;
  inner.arena_ = arena_;
  return true;
}

bool Parser::finish() const {
  if (const Token* t = peek(); t != nullptr) {
    return reject(Error::at(t->span, message(Diag::UnexpectedToken)));
  }
  return true;
}

Result<Ident> Parser::parse_ident() {
  Step step(*this);
  Ident id;
  if (!read_ident(id)) return fail(std::move(step.error));
  return id;
}

Result<const Token*> Parser::parse_punct(char c) {
  Step step(*this);
  const Token* t = peek();
  if (!read_punct(c)) return fail(std::move(step.error));
  return t;
}

Result<Parser> Parser::parse_group(Delimiter d) {
  Step step(*this);
  Parser inner = *this;
  if (!enter(d, inner)) return fail(std::move(step.error));
  // error_ still points into step, which dies on return, so it is cleared.
  inner.error_ = nullptr;
  return inner;
}

Result<void> Parser::expect_eof() const {
  if (const Token* t = peek(); t != nullptr)
    return fail(Error::at(t->span, message(Diag::UnexpectedToken)));
  return {};
}

// Closers here belong to groups that began earlier, and an empty group (link 1) holds nothing, so
// the node starts after them. An opener with content stays ahead of the cursor, as the node may
// cover that whole group. Empty groups leave crossed_ alone because both delimiters go together.
Parser::Mark Parser::mark() {
  while (cur_ < end_) {
    if (is_close_none(cur_)) {
      ++cur_;
      ++crossed_;
    } else if (is_open_none(cur_) && cur_->link == 1) {
      cur_ += 2;
    } else {
      break;
    }
  }
  return {cur_, crossed_};
}

TokenRange Parser::since(Mark m) {
  // Takes in the closers of groups opened at or after the mark. For an opener at 0, T at 1 and the
  // closer at 2, a mark at 0 gives 2 - 2 >= 0 and the range [0, 3); with a mark at 1 the closer is
  // left to an outer node.
  while (cur_ < end_ && is_close_none(cur_) && cur_ - cur_->link >= m.at) {
    ++cur_;
    ++crossed_;
  }
  if (crossed_ == m.crossed) return {m.at, cur_};
  return balanced(m.at, cur_);
}

bool Parser::descend() {
  // On a thread that is no deep stack, the shallow limit is the limit; there
  // the error asks for a deep stack (deep_stack.hpp).
  if (depth_ >= kShallowNestingDepth && (!on_deep_stack() || depth_ >= kMaxNestingDepth)) {
    return reject(message(Diag::NestingTooDeep));
  }
  ++depth_;
  return true;
}

bool Parser::peek_path_sep() const {
  const Token* t = peek();
  // `::` arrives as two colon tokens; the first must be Joint, so `: :` is not taken for a
  // separator.
  if (t == nullptr || !t->is_punct(':') || t->spacing != Spacing::Joint) return false;
  const Token* u = peek_nth(1);
  return u != nullptr && u->is_punct(':');
}

bool Parser::peek_lifetime() const {
  if (!peek_punct('\'')) return false;
  // is_keyword() is not asked, so `'static` counts as a lifetime.
  const Token* t = peek_nth(1);
  return t != nullptr && t->kind == TokenKind::Ident;
}

bool Parser::peek_segment() const {
  const Token* t = peek();
  if (t == nullptr || t->kind != TokenKind::Ident) return false;
  return !is_keyword(*t) || (!t->raw && is_path_keyword(t->str()));
}

bool Parser::parse_lifetime(Ident* out) {
  if (!peek_lifetime()) return reject(message(Diag::ExpectedLifetime));
  advance();
  const Token* name = peek();
  advance();
  if (out != nullptr) *out = Ident{name->str(), name->raw, name->span};
  return true;
}

bool Parser::parse_lifetime_bounds() {
  // Also accepts no bounds at all and a trailing `+`: after `'a +` the loop ends at a token that
  // starts no lifetime.
  while (peek_lifetime()) {
    NVM_TRY(parse_lifetime(nullptr));
    if (!peek_punct('+')) break;
    advance();
  }
  return true;
}

// Consumes a comma but leaves the closing character for the caller. A comma right before it also
// passes, so the caller's loop must look for the end at the start of each round.
bool Parser::list_separator(char close) {
  Lookahead la(*this);
  if (la.peek_punct(',')) {
    advance();
    return true;
  }
  return la.peek_punct(close) || reject(la.error());
}

bool Lookahead::record(Str text, bool quoted, bool found) {
  if (count_ < kMaxTried) tried_[count_++] = {text, quoted};
  return found;
}

bool Lookahead::peek_ident(Str text, Str display) {
  return record(display, false, p_->peek_ident(text));
}

bool Lookahead::peek_keyword(Str word) { return record(word, true, p_->peek_ident(word)); }

bool Lookahead::peek_punct(char c) {
  // The character's text, from the lexicon's, which outlives every message.
  return record(kPunctChars.substr(kPunctChars.find(c), 1), true, p_->peek_punct(c));
}

bool Lookahead::peek_path_sep() { return record("::", true, p_->peek_path_sep()); }

bool Lookahead::peek_open(Delimiter d) {
  // Indexed by the value of d, so Paren, Brace and Bracket must keep the values 0, 1 and 2.
  static constexpr Str kOpening = "({[";
  const Str open = kOpening.substr(static_cast<std::size_t>(d), 1);
  const Token* t = p_->peek();
  return record(open, true, t != nullptr && t->is_open(d));
}

bool Lookahead::peek_lifetime() { return record("lifetime", false, p_->peek_lifetime()); }

bool Lookahead::peek_identifier() {
  const Token* t = p_->peek();
  return record("identifier", false,
                t != nullptr && t->kind == TokenKind::Ident && !Parser::is_keyword(*t));
}

bool Lookahead::peek_string_literal() {
  const Token* t = p_->peek();
  return record("string literal", false, t != nullptr && is_string_literal(*t));
}

Error Lookahead::error() const {
  // What was tried, as a message shows it.
  const auto shown = [this](std::size_t i) {
    Text out;
    if (tried_[i].quoted) out += '`';
    out += tried_[i].text;
    if (tried_[i].quoted) out += '`';
    return out;
  };
  switch (count_) {
    case 0:
      return p_->error(message(Diag::UnexpectedToken));
    case 1:
      return p_->error(message(Diag::ExpectedOne, shown(0)));
    case 2:
      return p_->error(message(Diag::ExpectedEither, shown(0), shown(1)));
    default:
      break;
  }
  Text list;
  for (std::size_t i = 0; i < count_; ++i) {
    if (i != 0) list += ", ";
    list += shown(i);
  }
  return p_->error(message(Diag::ExpectedOneOf, list));
}

}  // namespace norvane::syntax

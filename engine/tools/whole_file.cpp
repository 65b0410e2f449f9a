#include "tools/whole_file.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "derives.hpp"

namespace norvane::tools {
namespace {

using syntax::Delimiter;
using syntax::Token;

// Replaces the bytes [begin, end) of the text with `text`; an insertion has
// begin == end.
struct Edit {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
  std::size_t order = 0;  // edits at one place are made in the order they came
};

class Splicer {
 public:
  explicit Splicer(std::string_view text) : text_(text) {}

  // Where a token of the source text starts; none for a token the lexer
  // made (the pieces of a doc comment's attribute).
  [[nodiscard]] std::optional<std::size_t> start(const Token& t) const {
    const char* base = text_.data();
    const std::less<const char*> before;
    if (t.text == nullptr || before(t.text, base) || before(base + text_.size(), t.text + t.len)) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(t.text - base);
  }

  // Removes the source text of the tokens [first, last]: the whole line
  // when nothing else stands on it, else the tokens and the blanks after them.
  void remove(const Token& first, const Token& last) {
    const std::optional<std::size_t> begin = start(first);
    const std::optional<std::size_t> end_at = start(last);
    if (!begin || !end_at) return;
    std::size_t end = *end_at + last.len;
    const std::size_t line = line_start(*begin);
    const std::size_t eol = std::min(text_.find('\n', end), text_.size());
    if (blank(line, *begin) && blank(end, eol)) {
      add({line, eol < text_.size() ? eol + 1 : eol, {}});
      return;
    }
    while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
    add({*begin, end, {}});
  }

  // Replaces the text from `first`'s start to the end of `last` with `with`.
  void replace(const Token& first, const Token& last, std::string with) {
    const std::optional<std::size_t> begin = start(first);
    const std::optional<std::size_t> end = start(last);
    if (begin && end) add({*begin, *end + last.len, std::move(with)});
  }

  // Puts `code` after the item whose keyword is `keyword` and whose last
  // token is `last`: on the lines after it when only blanks or a comment
  // follow it on its line, else right after it; each line indented as the
  // item's keyword is.
  void insert_after(const Token& keyword, const Token& last, std::string_view code) {
    const std::optional<std::size_t> kw = start(keyword);
    const std::optional<std::size_t> end_at = start(last);
    if (!kw || !end_at) return;
    const std::size_t line = line_start(*kw);
    std::size_t indent_end = line;
    while (indent_end < *kw && (text_[indent_end] == ' ' || text_[indent_end] == '\t'))
      ++indent_end;
    const std::string_view indent = text_.substr(line, indent_end - line);

    const std::size_t end = *end_at + last.len;
    const std::size_t eol = std::min(text_.find('\n', end), text_.size());
    std::size_t rest = end;
    while (rest < eol && (text_[rest] == ' ' || text_[rest] == '\t' || text_[rest] == '\r')) ++rest;
    const bool own_lines = rest == eol || text_.substr(rest, 2) == "//";
    std::string block;
    if (!own_lines || eol == text_.size()) block += '\n';
    for (std::size_t at = 0; at < code.size();) {
      const std::size_t next = std::min(code.find('\n', at), code.size());
      if (next > at) block += indent;
      block.append(code.substr(at, next - at));
      block += '\n';
      at = next + 1;
    }
    const std::size_t where = own_lines ? std::min(eol + 1, text_.size()) : end;
    add({where, where, std::move(block)});
  }

  // The text with every edit made, in the order of their places.
  std::string finish() {
    std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
      return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    });
    std::string out;
    out.reserve(text_.size());
    std::size_t at = 0;
    for (const Edit& e : edits_) {
      if (e.begin < at) continue;  // overlaps an edit made already
      out.append(text_.substr(at, e.begin - at));
      out += e.text;
      at = e.end;
    }
    out.append(text_.substr(at));
    return out;
  }

 private:
  void add(Edit edit) {
    edit.order = edits_.size();
    edits_.push_back(std::move(edit));
  }

  [[nodiscard]] std::size_t line_start(std::size_t at) const {
    const std::size_t nl = at == 0 ? std::string_view::npos : text_.rfind('\n', at - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
  }

  // Whether [begin, end) holds only blanks.
  [[nodiscard]] bool blank(std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i) {
      if (text_[i] != ' ' && text_[i] != '\t' && text_[i] != '\r') return false;
    }
    return true;
  }

  std::string_view text_;
  std::vector<Edit> edits_;
};

// `#[name ...]` at `t`, where `name` is one of `names`.
bool is_helper(const Token* t, const Token* end, const std::vector<syntax::Str>& names) {
  if (!t->is_punct('#') || t + 2 >= end || !t[1].is_open(Delimiter::Bracket)) return false;
  const Token* first = t + 2;
  if (first == t + 1 + t[1].link) return false;
  return std::any_of(names.begin(), names.end(),
                     [&](syntax::Str name) { return first->is_ident(name); });
}

void edit_item(Splicer& splicer, const LexedSource& src, const ItemCode& item) {
  const Token* tokens = src.tokens.data();
  const Token* end = tokens + item.item->end;
  std::vector<syntax::Str> helpers;
  helpers.reserve(item.item->derives.size());
  for (const DeriveRequest& r : item.item->derives)
    helpers.push_back(derive_entry(r.derive).helper);

  const Token* keyword = tokens + item.item->keyword;
  for (const Token* t = tokens + item.item->first; t < end;) {
    std::vector<DeriveEntry> entries;
    if (t < keyword && derive_entries(t, end, entries) &&
        std::any_of(entries.begin(), entries.end(),
                    [](const DeriveEntry& e) { return e.derive.has_value(); })) {
      // A list that names a derive of ours: the others stay, as written.
      const Token* close = t + 1 + t[1].link;
      std::string kept;
      for (const DeriveEntry& e : entries) {
        if (e.derive) continue;
        const std::optional<std::size_t> from = splicer.start(*e.first);
        const std::optional<std::size_t> to = splicer.start(e.end[-1]);
        if (!from || !to) continue;
        kept += kept.empty() ? "" : ", ";
        kept.append(src.text, *from, *to + e.end[-1].len - *from);
      }
      if (kept.empty()) {
        splicer.remove(*t, *close);
      } else {
        const Token* list = t + 3;  // `(` after `derive`
        splicer.replace(list[1], list[list->link - 1], kept);
      }
      t = close + 1;
    } else if (is_helper(t, end, helpers)) {
      const Token* close = t + 1 + t[1].link;
      splicer.remove(*t, *close);
      t = close + 1;
    } else {
      ++t;
    }
  }
  splicer.insert_after(*keyword, end[-1], item.code);
}

}  // namespace

std::string whole_file(const LexedSource& src, const std::vector<ItemCode>& items) {
  Splicer splicer(src.text);
  for (const ItemCode& item : items) edit_item(splicer, src, item);
  return splicer.finish();
}

}  // namespace norvane::tools

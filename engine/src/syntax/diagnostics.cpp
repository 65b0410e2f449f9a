/*
 * Builds message text from the rows of the diagnostics table. Each `message` overload hands its
 * row and arguments to `fill`, which puts an argument in place of each `%name%` hole, while
 * `around_hole` returns the text on either side of a row's first hole.
 */
#include "syntax/diagnostics.hpp"

namespace norvane::syntax {

Message fill(Diag d, std::initializer_list<Str> arguments) {
  using diagnostics_detail::kHoleMark;
  const Str text = diagnostics_detail::kTexts[static_cast<std::size_t>(d)];
  diagnostics_detail::Names names;
  Text out;
  std::size_t from = 0;
  for (std::size_t open = text.find(kHoleMark); open != Str::npos;
       open = text.find(kHoleMark, from)) {
    const std::size_t close = text.find(kHoleMark, open + 1);
    out += text.substr(from, open - from);
    // A repeated name gets its earlier index back: holes `%a%`, `%b%`, `%a%` take arguments 0, 1
    // and 0.
    out += arguments.begin()[names.index(text.substr(open + 1, close - open - 1))];
    from = close + 1;
  }
  out += text.substr(from);
  return Message(std::move(out));
}

Around around_hole(Diag d) {
  using diagnostics_detail::kHoleMark;
  const Str text = diagnostics_detail::kTexts[static_cast<std::size_t>(d)];
  const std::size_t open = text.find(kHoleMark);
  const std::size_t close = text.find(kHoleMark, open + 1);
  return {text.substr(0, open), text.substr(close + 1)};
}

Message message(Row<0> row) { return fill(row.diag(), {}); }
Message message(Row<1> row, Str a) { return fill(row.diag(), {a}); }
Message message(Row<2> row, Str a, Str b) { return fill(row.diag(), {a, b}); }

}  // namespace norvane::syntax

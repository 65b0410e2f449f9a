// norvane-corpus: every struct, enum and union of real Rust sources through
// every derive.
//
//   norvane-corpus [--write DIR] FILE_OR_DIR...
//
// Directories are searched for `.rs` files. Each item outside macro bodies is
// handed to each derive as rustc would hand it over. It must parse: a derive
// may refuse it only with its own verdict, never with an error of the parser's
// shape (the parse target's "expected `struct`" on an enum or a union aside).
// `#[derive(FromRef)]` on a struct without generic parameters must print every
// field's type exactly as written, token for token with its spans. Each
// failure is printed as FILE:LINE:COL: DERIVE: MESSAGE; the last line counts
// files, items and failures. Exit status: 0 when nothing failed, 1 otherwise,
// 2 on bad usage. With --write, each item's text goes to DIR/NNNNNN.rs too.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "derives.hpp"
#include "driver.hpp"
#include "syntax/parse.hpp"
#include "tools/items.hpp"
#include "tools/lexer.hpp"
#include "tools/oracles.hpp"
#include "tools/print.hpp"
#include "tools/rendered_errors.hpp"

namespace {

namespace fs = std::filesystem;
using norvane::syntax::SpanId;
using norvane::tools::LexedSource;

struct Tally {
  std::size_t files = 0;
  std::size_t unlexed = 0;
  std::size_t items = 0;
  std::size_t structs = 0;
  std::size_t enums = 0;
  std::size_t unions = 0;
  std::size_t runs = 0;
  std::size_t from_ref_items = 0;  // FromRef answers compared field by field
  std::size_t from_ref_fields = 0;
  std::size_t failures = 0;
};

std::string at(const LexedSource& src, const fs::path& file, SpanId span) {
  const auto loc = src.location(span);
  return file.string() + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.column);
}

void check_item(const LexedSource& src, const fs::path& file,
                const norvane::tools::FoundItem& found, Tally& tally) {
  const norvane::syntax::TokenRange input = norvane::syntax::range_of(found.input);
  const SpanId item_span = input.first_span();
  const auto item = norvane::syntax::parse_item(input);
  const bool not_struct = item && (item->kind == norvane::syntax::Item::Kind::Enum ||
                                   item->kind == norvane::syntax::Item::Kind::Union);
  ++tally.items;
  if (item) {
    tally.structs += item->kind == norvane::syntax::Item::Kind::Struct ? 1 : 0;
    tally.enums += item->kind == norvane::syntax::Item::Kind::Enum ? 1 : 0;
    tally.unions += item->kind == norvane::syntax::Item::Kind::Union ? 1 : 0;
  }
  for (const norvane::DeriveEntry& entry : norvane::kDerives) {
    ++tally.runs;
    const norvane::Expansion e = norvane::run_derive(entry.derive, input);
    if (!e.internal_error.empty()) {
      ++tally.failures;
      std::cout << at(src, file, item_span) << ": " << entry.name
                << ": internal error: " << e.internal_error << "\n";
      continue;
    }
    for (const auto& err : norvane::tools::rendered_errors(norvane::syntax::range_of(e.tokens))) {
      if (!norvane::tools::looks_like_syntax_error(std::string_view(err.message)) ||
          (not_struct && err.message == "expected `struct`")) {
        continue;
      }
      ++tally.failures;
      std::cout << at(src, file, err.first == 0 ? item_span : err.first) << ": " << entry.name
                << ": " << err.message << "\n";
    }
    if (entry.derive != norvane::Derive::FromRef || e.failed) continue;
    const auto fields = norvane::tools::written_fields(input);
    if (!fields) continue;
    ++tally.from_ref_items;
    tally.from_ref_fields += fields->size();
    if (const auto problem = norvane::tools::check_from_ref_types(*fields, e.tokens)) {
      ++tally.failures;
      std::cout << at(src, file, item_span) << ": FromRef: " << *problem << "\n";
    }
  }
}

void check_file(const fs::path& file, const std::string& write_dir, Tally& tally) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LexedSource src;
  ++tally.files;
  if (auto lexed = norvane::tools::lex(src, std::move(text)); !lexed) {
    ++tally.unlexed;
    ++tally.failures;
    std::cout << file.string() << ":" << lexed.error().where.line << ":"
              << lexed.error().where.column << ": lexer: " << lexed.error().message << "\n";
    return;
  }
  for (const norvane::tools::FoundItem& found :
       norvane::tools::find_items(src.tokens, norvane::tools::MacroBodies::Skip)) {
    if (!write_dir.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "%06zu.rs", tally.items);
      std::ofstream(fs::path(write_dir) / name) << norvane::tools::to_string(found.input) << "\n";
    }
    check_item(src, file, found, tally);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string write_dir;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--write" && i + 1 < argc) {
      write_dir = argv[++i];
      continue;
    }
    if (fs::is_directory(arg)) {
      for (const auto& entry : fs::recursive_directory_iterator(arg)) {
        if (entry.is_regular_file() && entry.path().extension() == ".rs")
          files.push_back(entry.path());
      }
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    std::cerr << "usage: norvane-corpus [--write DIR] FILE_OR_DIR...\n";
    return 2;
  }
  std::sort(files.begin(), files.end());
  Tally tally;
  for (const fs::path& file : files) check_file(file, write_dir, tally);
  std::cout << tally.files << " files (" << tally.unlexed << " not lexed), " << tally.items
            << " items (" << tally.structs << " structs, " << tally.enums << " enums, "
            << tally.unions << " unions), " << tally.runs << " derive runs, FromRef compared on "
            << tally.from_ref_fields << " fields of " << tally.from_ref_items
            << " structs: " << tally.failures << " failures\n";
  return tally.failures == 0 ? 0 : 1;
}

// Writes each Rust file given as the host would hand it over the C ABI, for
// seeding the ABI fuzz target's corpus:
//
//   wire-seed OUT_DIR FILE...     (OUT_DIR/NAME.wire for each FILE/NAME.rs)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bridge/codec.hpp"
#include "tools/lexer.hpp"
#include "tools/token_edit.hpp"
#include "tools/wire.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wire-seed OUT_DIR FILE...\n");
    return 2;
  }
  const std::filesystem::path out_dir(argv[1]);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path file(argv[i]);
    std::ifstream in(file, std::ios::binary);
    norvane::tools::LexedSource src;
    if (!in || !norvane::tools::lex(src, std::string(std::istreambuf_iterator<char>(in), {}))) {
      std::fprintf(stderr, "%s: cannot read or lex\n", file.c_str());
      status = 1;
      continue;
    }
    const auto wire = norvane::tools::encode(norvane::tools::with_invisible_groups(src.tokens),
                                             norvane::tools::GroupSpans::Delimiters);
    std::ofstream out(out_dir / (file.stem().string() + ".wire"), std::ios::binary);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias the bytes
    out.write(reinterpret_cast<const char*>(wire.data()),
              static_cast<std::streamsize>(wire.size()));
  }
  return status;
}

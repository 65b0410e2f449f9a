// The engine in process. Throughput (bench/engine-throughput): each stage of
// one derive (decode the wire, parse the item, expand it, encode the answer)
// and the whole call through the C ABI, for a mix of inputs and for items of
// 10 to 10,000 fields or captures; every one of these reports `per_token`,
// the time per input token tree (identifiers, punctuation, literals and
// groups, at every depth). Scale (`Scale/...`, bench/scale): the whole call
// of #[derive(FromRef)] on the large inputs that bench/scale gives rustc, a
// struct of N fields and a struct under an attribute of N bytes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/codec.hpp"
#include "driver.hpp"
#include "norvane_macros.h"
#include "syntax/parse.hpp"
#include "tools/lexer.hpp"
#include "tools/wire.hpp"

namespace {

using norvane::Derive;
using norvane::syntax::TokenKind;

std::string from_ref_item(std::int64_t fields) {
  std::string s = "/// The application state.\n#[derive(FromRef)]\npub struct AppState {\n";
  for (std::int64_t i = 0; i < fields; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        s += "    pub pool" + n + ": Arc<Pool>,\n";
        break;
      case 1:
        s += "    config" + n + ": Config,\n";
        break;
      case 2:
        s += "    name" + n + ": &'static str,\n";
        break;
      default:
        s += "    #[from_ref(skip)]\n    key" + n + ": Key,\n";
        break;
    }
  }
  return s + "}\n";
}

std::string from_request_parts_item(std::int64_t fields) {
  std::string s = "#[derive(FromRequestParts)]\npub struct Head {\n";
  for (std::int64_t i = 0; i < fields; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        s += "    method" + n + ": Method,\n";
        break;
      case 1:
        s += "    state" + n + ": State<AppState>,\n";
        break;
      case 2:
        s += "    page" + n + ": Option<Query<Page>>,\n";
        break;
      default:
        s += "    #[from_request(via(Extension))]\n    user" + n + ": User,\n";
        break;
    }
  }
  return s + "}\n";
}

// Every field a state of its own: the state is ambiguous (the expansion
// carries the error), whatever the number of candidates.
std::string distinct_states_item(std::int64_t fields) {
  std::string s = "#[derive(FromRequestParts)]\npub struct Head {\n";
  for (std::int64_t i = 0; i < fields; ++i) {
    const std::string n = std::to_string(i);
    s += "    state" + n + ": State<App" + n + ">,\n";
  }
  return s + "}\n";
}

std::string from_request_via_item(std::int64_t fields) {
  std::string s = "#[derive(FromRequest)]\n#[from_request(via(Form))]\npub struct Signup {\n";
  for (std::int64_t i = 0; i < fields; ++i) s += "    field" + std::to_string(i) + ": String,\n";
  return s + "}\n";
}

// A path of `captures` segments, each a capture naming one field.
std::string typed_path_item(std::int64_t captures) {
  std::string path;
  std::string fields;
  for (std::int64_t i = 0; i < captures; ++i) {
    const std::string n = std::to_string(i);
    path += "/s" + n + "/:f" + n;
    fields += "    f" + n + ": u32,\n";
  }
  return "#[derive(TypedPath)]\n#[typed_path(\"" + path + "\")]\npub struct Route {\n" + fields +
         "}\n";
}

// One derive's input, lexed and on the wire as the Rust side sends it.
struct Input {
  Derive derive;
  norvane::tools::LexedSource source;
  std::vector<std::uint8_t> wire;
  std::int64_t trees = 0;

  Input(Derive d, std::string text) : derive(d) {
    if (!norvane::tools::lex(source, std::move(text))) throw std::runtime_error("lex error");
    wire = norvane::tools::encode(source.tokens);
    for (const auto& t : source.tokens) trees += t.kind == TokenKind::Close ? 0 : 1;
  }
};

std::string item_for(Derive derive, std::int64_t n) {
  switch (derive) {
    case Derive::FromRef:
      return from_ref_item(n);
    case Derive::FromRequestParts:
      return from_request_parts_item(n);
    case Derive::FromRequest:
      return from_request_via_item(n);
    case Derive::TypedPath:
      return typed_path_item(n);
  }
  return {};
}

void report(benchmark::State& state, const Input& input) {
  state.counters["trees"] = static_cast<double>(input.trees);
  state.counters["per_token"] = benchmark::Counter(
      static_cast<double>(input.trees),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <Derive D>
void Decode(benchmark::State& state) {
  const Input input(D, item_for(D, state.range(0)));
  for (auto _ : state) {
    auto tokens = norvane::bridge::decode(input.wire.data(), input.wire.size());
    benchmark::DoNotOptimize(tokens);
  }
  report(state, input);
}

template <Derive D>
void Parse(benchmark::State& state) {
  const Input input(D, item_for(D, state.range(0)));
  const auto tokens = norvane::bridge::decode(input.wire.data(), input.wire.size()).value();
  const auto range = norvane::syntax::range_of(tokens);
  for (auto _ : state) {
    auto item = D == Derive::FromRequest || D == Derive::FromRequestParts
                    ? norvane::syntax::parse_item(range)
                    : norvane::syntax::parse_struct_item(range);
    benchmark::DoNotOptimize(item);
  }
  report(state, input);
}

// Parse and expand: what the frame does between decode and encode.
template <Derive D>
void Expand(benchmark::State& state) {
  const Input input(D, item_for(D, state.range(0)));
  const auto tokens = norvane::bridge::decode(input.wire.data(), input.wire.size()).value();
  const auto range = norvane::syntax::range_of(tokens);
  for (auto _ : state) {
    auto expansion = norvane::run_derive(D, range);
    benchmark::DoNotOptimize(expansion);
  }
  report(state, input);
}

template <Derive D>
void Encode(benchmark::State& state) {
  const Input input(D, item_for(D, state.range(0)));
  const auto tokens = norvane::bridge::decode(input.wire.data(), input.wire.size()).value();
  const norvane::Expansion expansion = norvane::run_derive(D, norvane::syntax::range_of(tokens));
  if (expansion.failed) state.SkipWithError("the derive failed");
  for (auto _ : state) {
    const norvane::bridge::Answer answer = norvane::bridge::encode_answer(expansion.tokens, tokens);
    benchmark::DoNotOptimize(answer.data);
    std::free(answer.data);  // NOLINT(cppcoreguidelines-no-malloc): the engine's malloc
  }
  state.counters["trees_out"] = static_cast<double>(expansion.tokens.size());
  report(state, input);
}

// Decode, parse, expand and encode, through the C ABI as rustc's side calls it.
// `faults`: the minor page faults per call. In a loop of calls these are
// pages that the allocator gave back to the system after one call and takes
// again in the next: time in the kernel, besides the engine's own work.
void whole_call(benchmark::State& state, const Input& input) {
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    nvm_buffer out{};
    const std::uint32_t status = nvm_expand(static_cast<std::uint32_t>(input.derive),
                                            input.wire.data(), input.wire.size(), &out);
    if (status != NVM_STATUS_OK) state.SkipWithError("the derive failed");
    nvm_buffer_free(&out);
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  state.counters["faults"] = benchmark::Counter(
      static_cast<double>(after.ru_minflt - before.ru_minflt), benchmark::Counter::kAvgIterations);
  report(state, input);
}

template <Derive D>
void Whole(benchmark::State& state) {
  whole_call(state, Input(D, item_for(D, state.range(0))));
}

void DistinctStates(benchmark::State& state) {
  whole_call(state, Input(Derive::FromRequestParts, distinct_states_item(state.range(0))));
}

// The mix: items of the size services write (4 fields or captures), each
// stage and the whole call; then the whole call from 10 to 10,000.
#define NVM_STAGES(D)           \
  BENCHMARK(Decode<D>)->Arg(4); \
  BENCHMARK(Parse<D>)->Arg(4);  \
  BENCHMARK(Expand<D>)->Arg(4); \
  BENCHMARK(Encode<D>)->Arg(4); \
  BENCHMARK(Whole<D>)->Arg(4);  \
  BENCHMARK(Whole<D>)->Name("Growth<" #D ">")->RangeMultiplier(10)->Range(10, 10000)

NVM_STAGES(Derive::FromRef);
NVM_STAGES(Derive::FromRequestParts);
NVM_STAGES(Derive::FromRequest);
NVM_STAGES(Derive::TypedPath);
// The search for the state type among as many candidates as fields.
BENCHMARK(DistinctStates)
    ->Name("Growth<Derive::FromRequestParts, distinct states>")
    ->RangeMultiplier(10)
    ->Range(10, 10000);

// ---- Scale ----

std::string many_fields(std::int64_t n) {
  std::string s = "pub struct Big {\n";
  for (std::int64_t i = 0; i < n; ++i) {
    s += "    f" + std::to_string(i) + ": T" + std::to_string(i) + ",\n";
  }
  return s + "}\n";
}

std::string attributed(std::int64_t bytes, bool literal) {
  std::string s;
  if (literal) {
    s = "#[doc = \"" + std::string(static_cast<std::size_t>(bytes), 'x') + "\"]\n";
  } else {
    const std::string unit = "alpha + (beta, [gamma]) ";
    s = "#[rustfmt::skip(";
    for (std::int64_t k = 0; k < bytes / static_cast<std::int64_t>(unit.size()); ++k) s += unit;
    s += ")]\n";
  }
  return s + "pub struct Attributed { a: u8, b: u16, c: u32, d: u64 }\n";
}

void scale_call(benchmark::State& state, std::string text) {
  const Input input(Derive::FromRef, std::move(text));
  for (auto _ : state) {
    nvm_buffer out{};
    benchmark::DoNotOptimize(
        nvm_expand(NVM_DERIVE_FROM_REF, input.wire.data(), input.wire.size(), &out));
    nvm_buffer_free(&out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.wire.size()));
}

void ScaleFields(benchmark::State& state) { scale_call(state, many_fields(state.range(0))); }
void ScaleLiteralAttribute(benchmark::State& state) {
  scale_call(state, attributed(state.range(0), true));
}
void ScaleTokenAttribute(benchmark::State& state) {
  scale_call(state, attributed(state.range(0), false));
}

BENCHMARK(ScaleFields)->Name("Scale/Fields")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleLiteralAttribute)
    ->Name("Scale/LiteralAttribute")
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleTokenAttribute)
    ->Name("Scale/TokenAttribute")
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

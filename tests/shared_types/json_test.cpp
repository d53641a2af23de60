// json.loads against CPython on documents and on broken documents (same value, or the same
// JSONDecodeError with the same position), and the nlohmann::json conversions used at the edges.
#include "shared_types/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "python_oracle.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {
namespace {

using testing::run_python;
using testing::split_lines;
using testing::to_hex;

Value random_doc(std::mt19937_64& rng, int depth = 0) {
  auto pick = [&](std::uint64_t n) { return rng() % n; };
  static const char* words[] = {"a",  "b\"c", "d\\e", "\xc3\xa9", "\xf0\x9f\x98\x80",
                                "\n", "x y",  ""};
  if (depth > 3 || pick(3) == 0) {
    switch (pick(6)) {
      case 0:
        return Value();
      case 1:
        return Value(pick(2) == 0);
      case 2:
        return Value(static_cast<std::int64_t>(pick(2000000)) - 1000000);
      case 3:
        return Value(static_cast<double>(static_cast<std::int64_t>(pick(1000000))) / 64.0 - 7000.0);
      case 4:
        return Value(pick(8) == 0 ? std::numeric_limits<double>::infinity()
                                  : 1e-7 * static_cast<double>(pick(100)));
      default:
        return Value(words[pick(std::size(words))]);
    }
  }
  std::size_t n = pick(4);
  if (pick(2)) {
    std::vector<Value> items;
    for (std::size_t i = 0; i < n; ++i) items.push_back(random_doc(rng, depth + 1));
    return Value::list(std::move(items));
  }
  Value d = Value::dict();
  for (std::size_t i = 0; i < n; ++i)
    d.set(Value(words[pick(std::size(words))]), random_doc(rng, depth + 1));
  return d;
}

std::vector<std::string> documents() {
  std::mt19937_64 rng(8080);
  auto pick = [&](std::uint64_t n) { return rng() % n; };
  std::vector<std::string> docs = {"",
                                   " ",
                                   "\xef\xbb\xbf{}",
                                   "NaN",
                                   "-Infinity",
                                   "[Infinity, -0, 0.0, -0.0]",
                                   "1e400",
                                   "-1e-400",
                                   "[1,]",
                                   "{\"a\":1,}",
                                   "{\"a\" 1}",
                                   "{a:1}",
                                   "[1 2]",
                                   "\"\\ud83d\\ude00\"",
                                   "\"\\ud83d\"",
                                   "\"\\ud83dx\"",
                                   "\"\\ud83d\\u0041\"",
                                   "\"\\uDFFF\\uD800\"",
                                   "\"\\x41\"",
                                   "\"\\u12\"",
                                   "\"\\u12G4\"",
                                   "\"a\tb\"",
                                   "\"a\x7f\"",
                                   "\"abc",
                                   "[\"abc",
                                   "01",
                                   "-",
                                   "-a",
                                   "1.",
                                   "1.e5",
                                   "1e",
                                   "1E+",
                                   "  [ 1 , { \"k\" : [ ] } ]  ",
                                   "[1]x",
                                   "nul",
                                   "truex",
                                   "{\"a\":{\"b\":",
                                   "\"\\",
                                   "\"\\u0000\"",
                                   "[\n1,\n2,\n]",
                                   "{\"\xc3\xa9\": \"\\u00e9\"}",
                                   "\"\xe2\x82\" 1",
                                   "[\"\xff\", 1,]"};
  static const char* inserts[] = {"{", "}", "[", "]",  ",", ":",    "\"",       "\\", "a", "1",
                                  "-", ".", "e", "\n", " ", "\x01", "\xc3\xa9", "u",  "0"};
  for (int i = 0; i < 6000; ++i) {
    JsonDumpOptions o;
    o.indent = pick(3) == 0 ? -1 : static_cast<int>(pick(3));
    o.ensure_ascii = pick(2) == 0;
    std::string text = py_json_dumps(random_doc(rng), o);
    int edits = static_cast<int>(pick(3));
    for (int e = 0; e < edits && !text.empty(); ++e) {
      std::size_t at = pick(text.size() + 1);
      switch (pick(3)) {
        case 0:
          text.insert(at, inserts[pick(std::size(inserts))]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    docs.push_back(text);
  }
  return docs;
}

TEST(JsonLoads, MatchesPythonIncludingErrors) {
  std::vector<std::string> docs = documents();
  std::string input;
  for (const auto& d : docs) input += to_hex(d) + '\n';
  std::string script = std::string(testing::kPyPrelude) + R"PY(
import json
def big(v):
    if isinstance(v, bool): return False
    if isinstance(v, int): return not (-2**63 <= v < 2**63)
    if isinstance(v, list): return any(big(x) for x in v)
    if isinstance(v, dict): return any(big(x) for x in v.values())
    return False
out = []
for line in open(sys.argv[1]):
    t = dec(line.strip())
    try:
        v = json.loads(t)
        r = 'BIG' if big(v) else 'OK ' + repr(v)
    except Exception as e:
        r = '%s %s' % (type(e).__name__, e)
    out.append(enc(r))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";
  std::vector<std::string> expected = split_lines(run_python(script, input));
  ASSERT_EQ(expected.size(), docs.size());
  int failures = 0, errors = 0;
  for (std::size_t i = 0; i < docs.size() && failures < 20; ++i) {
    std::string ours;
    try {
      ours = "OK " + py_repr(py_json_loads(docs[i]));
    } catch (const OverflowError&) {
      ours = "BIG";
    } catch (const PyError& e) {
      ours = std::string(e.type_name()) + " " + e.what();
      ++errors;
    }
    if (to_hex(ours) != expected[i]) {
      ++failures;
      ADD_FAILURE() << "document " << py_str_repr(docs[i]) << "\n ours:   " << ours
                    << "\n python: " << testing::from_hex(expected[i]);
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(errors, 1000);  // the broken documents must be well represented
}

TEST(JsonLoads, ErrorCarriesPositionInCodePoints) {
  try {
    py_json_loads("{\"\xc3\xa9\xc3\xa9\": 1,\n  x}");
    FAIL();
  } catch (const JSONDecodeError& e) {
    EXPECT_EQ(e.msg(), "Expecting property name enclosed in double quotes");
    EXPECT_EQ(e.pos(), 12u);
    EXPECT_EQ(e.lineno(), 2u);
    EXPECT_EQ(e.colno(), 3u);
    EXPECT_STREQ(e.what(),
                 "Expecting property name enclosed in double quotes: line 2 column 3 (char 12)");
  }
}

TEST(JsonLoads, DeepNestingIsRefusedNotACrash) {
  EXPECT_THROW(py_json_loads(std::string(200000, '[')), RecursionError);
  EXPECT_THROW(py_json_loads(std::string(1001, '[') + std::string(1001, ']')), RecursionError);
  Value v =
      py_json_loads(std::string(1000, '[') + std::string(1000, ']'));  // Python stops near 1000
  EXPECT_TRUE(v.is_list());
  Value deep = Value::list({});
  for (int i = 0; i < 1200; ++i) deep = Value::list({deep});
  EXPECT_THROW(py_json_dumps(deep), RecursionError);
}

// The nlohmann edges take what outside parties send (MCP messages): no height is refused and
// none exhausts the native stack (a recursive conversion of this height needs far more than the
// usual 8 MiB).
TEST(JsonEdges, ConvertTreesOfAnyHeight) {
  constexpr int kHeight = 100000;
  nlohmann::json j =
      nlohmann::json::parse(std::string(kHeight, '[') + "7" + std::string(kHeight, ']'));
  Value v = from_json(j);
  const Value* at = &v;
  int height = 0;
  while (at->is_list()) {
    ++height;
    at = &at->items()[0];
  }
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(*at, Value(7));

  Value deep = Value::dict();
  Value tip = deep;
  for (int i = 1; i < kHeight; ++i) {
    Value next = Value::dict();
    tip.set("n", Value::list({i, next}));
    tip = next;
  }
  nlohmann::json back = to_json(deep);
  const nlohmann::json* jat = &back;
  height = 1;
  while (jat->contains("n")) {
    jat = &(*jat)["n"][1];
    ++height;
  }
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(back["n"][0].get<int>(), 1);
}

TEST(JsonDumps, KeyErrorsAsPython) {
  Value mixed = Value::dict({{1, "a"}, {"b", 2}});
  try {
    py_json_dumps(mixed);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "'<' not supported between instances of 'str' and 'int'");
  }
  Value tuple_key = Value::dict({{Value::tuple({1, 2}), 3}});
  try {
    py_json_dumps(tuple_key);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "keys must be str, int, float, bool or None, not tuple");
  }
  EXPECT_EQ(py_json_dumps(Value::dict({{2, "x"}, {10, "y"}, {1.5, Value::tuple({})}})),
            "{\n  \"1.5\": [],\n  \"2\": \"x\",\n  \"10\": \"y\"\n}");
}

TEST(JsonEdges, ToAndFromNlohmann) {
  Value v = Value::dict({{"n", Value()},
                         {"b", true},
                         {"i", -5},
                         {"f", 2.5},
                         {"s", "x\xc3\xa9"},
                         {"l", Value::list({1, Value::tuple({2, 3})})},
                         {"d", Value::dict({{7, "seven"}, {1.5, "x"}, {true, 1}, {Value(), 0}})}});
  nlohmann::json j = to_json(v);
  EXPECT_EQ(j["i"].get<std::int64_t>(), -5);
  EXPECT_TRUE(j["i"].is_number_integer());
  EXPECT_TRUE(j["f"].is_number_float());
  EXPECT_EQ(j["l"][1][0].get<int>(), 2);  // tuples become arrays
  EXPECT_EQ(j["d"]["7"].get<std::string>(), "seven");
  EXPECT_EQ(j["d"]["1.5"].get<std::string>(), "x");
  EXPECT_TRUE(j["d"].contains("true"));
  EXPECT_TRUE(j["d"].contains("null"));
  Value back = from_json(j);
  EXPECT_EQ(back.at("s"), Value("x\xc3\xa9"));
  EXPECT_TRUE(back.at("i").is_int());
  EXPECT_TRUE(back.at("f").is_float());
  EXPECT_EQ(back.at("l"), Value::list({1, Value::list({2, 3})}));
  EXPECT_EQ(back.at("d").at("7"), Value("seven"));

  EXPECT_THROW(to_json(Value::dict({{Value::tuple({1}), 2}})), TypeError);
  EXPECT_THROW(from_json(nlohmann::json(std::uint64_t{1} << 63)), OverflowError);
  EXPECT_EQ(from_json(nlohmann::json::parse("[1, 2.0, \"a\"]")), Value::list({1, 2.0, "a"}));
  Value loop = Value::list({});
  loop.as_list().items.push_back(loop);
  EXPECT_THROW(to_json(loop), ValueError);
  loop.as_list().items.clear();
}

// The page's form: any key as its str() text, non-finite floats as Python's texts.
TEST(JsonEdges, KeysAsStrAndNonFiniteAsText) {
  Value v = Value::dict({{Value::tuple({"a", 1}), INFINITY},
                         {true, -INFINITY},
                         {Value(), NAN},
                         {7, Value::list({1.5, Value::tuple({NAN})})}});
  nlohmann::json j = to_json(v, ToJsonOptions{true, true});
  EXPECT_EQ(j, nlohmann::json::parse(R"J({"('a', 1)": "inf", "True": "-inf", "None": "nan",
                                         "7": [1.5, ["nan"]]})J"));
  EXPECT_TRUE(to_json(Value(INFINITY)).is_number_float());
  EXPECT_EQ(to_json(Value(INFINITY), ToJsonOptions{false, true}), "inf");
}

}  // namespace
}  // namespace zelmar

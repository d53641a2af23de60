// Python literals and script names, checked by the real Python where Python is the judge.
#include "sparse_emitter/script_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

// Python has no literal for either value; printed plainly they would be the bare names inf and
// nan. NaN is also unequal to itself, so the tests below judge it by its text or by math.isnan.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

// The type of a number must survive in its text: the integer 0 stays "0" and the double 0.0 stays
// "0.0". A default Value is written as None. Infinities and NaN have to become calls inside
// containers too, and a tuple of one item keeps its trailing comma, since "(5)" would be just a
// number in Python.
TEST(ScriptLiteral, NonFiniteFloatsAreWrittenAsCallsEverywhere) {
  struct Case {
    Value value;
    std::string literal;
  };
  std::vector<Case> cases = {
      {Value(kInf), "float('inf')"},
      {Value(-kInf), "float('-inf')"},
      {Value(kNan), "float('nan')"},
      {Value(2.5), "2.5"},
      {Value(1e-06), "1e-06"},
      {Value(1e16), "1e+16"},
      {Value(0), "0"},
      {Value(0.0), "0.0"},
      {Value(), "None"},
      {Value("it's"), "\"it's\""},
      {Value::list({1.0, kInf}), "[1.0, float('inf')]"},
      {Value::tuple({-kInf}), "(float('-inf'),)"},
      {Value::dict({{"w", Value::tuple({1, kNan})}}), "{'w': (1, float('nan'))}"},
  };
  for (const auto& tc : cases) EXPECT_EQ(script_literal(tc.value), tc.literal);
}

// Pushing the list into itself makes a value with no finite text, so the writer has to notice the
// cycle and throw ValueError instead of descending forever.
TEST(ScriptLiteral, CyclicValueIsRefused) {
  Value l = Value::list({1});
  l.as_list().items.push_back(l);
  EXPECT_THROW(script_literal(l), ValueError);
  l.as_list().items.clear();  // break the cycle so the list can be freed
}

TEST(ScriptLiteral, PythonReadsBackWhatWasMeant) {
  // Each literal is read by Python and compared with an independent Python expression.
  struct Case {
    Value value;
    std::string python;
  };
  std::vector<Case> cases = {
      {Value::list({1.0, kInf, -kInf}), "[1.0, math.inf, -math.inf]"},
      {Value::dict({{"a\nb", Value::tuple({1, "x'\"y"})}}), "{'a\\nb': (1, 'x\\'\"y')}"},
      {Value::tuple({Value::tuple({})}), "((),)"},
      {Value(0.1), "0.1"},
      {Value(-0.0), "-0.0"},
  };
  std::string script = "import math\nchecks = []\n";
  // Both sides go through repr because Python's == is too forgiving: 0.0 == -0.0 and 1 == 1.0
  // hold, while their reprs differ.
  for (const auto& tc : cases)
    script += "checks.append(repr(" + script_literal(tc.value) + ") == repr(" + tc.python + "))\n";
  script += "nan_ok = math.isnan(" + script_literal(Value(kNan)) + ")\n";
  script += "results_container['scipy_output'] = {'checks': checks, 'nan': nan_ok}\n";
  auto out = testing::run_script(script);
  // A script that failed leaves no results worth reading, so the test stops here and shows the
  // runner's whole output.
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  // The expected list has one true per case, so a check that was never appended fails as surely as
  // a false one.
  EXPECT_EQ(out["scipy_output"]["checks"], nlohmann::json(std::vector<bool>(cases.size(), true)));
  EXPECT_EQ(out["scipy_output"]["nan"], true);
}

// The string is cleared between calls because the writers add to what it already holds.
TEST(ListLines, ColumnTablesInTheirPrintedForms) {
  std::string s;
  append_float_list(s, {3.0, -0.0, 1e-06, kInf});
  EXPECT_EQ(s, "[3.0, -0.0, 1e-06, float('inf')]");
  s.clear();
  append_int_list(s, std::vector<std::int64_t>{0, 12, -3});
  EXPECT_EQ(s, "[0, 12, -3]");
  s.clear();
  append_int_list(s, std::vector<int>{});
  EXPECT_EQ(s, "[]");
  s.clear();
  // Quotes follow Python's repr: a name holding only single quotes is put in double quotes, and
  // one holding a double quote stays in single quotes, so neither needs a backslash.
  append_str_list(s, {"x", "x[('a', 1)]", "q\"uote"});
  EXPECT_EQ(s, "['x', \"x[('a', 1)]\", 'q\"uote']");
  s.clear();
  // Each side keeps its own kind, so 0 and 0.0 print differently, and an empty side becomes None.
  append_bounds_list(s, {BoundPair{Value(0), Value(1)}, BoundPair{Value(0.0), Value()},
                         BoundPair{Value(), Value(10.5)}});
  EXPECT_EQ(s, "[[0, 1], [0.0, None], [None, 10.5]]");
}

// The list writers copy an item's text when it repeats the item before it (or counts on from
// it); every list must still read item by item as each item's own literal.
TEST(ListLines, RepeatsAndRunsReadItemByItem) {
  // The reference text is put together from separately made item texts, so nothing can carry over
  // from one item to the next as it might in the writers under test.
  auto joined = [](const std::vector<std::string>& items) {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
    return s + "]";
  };
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The values mix repeats, steps of one and jumps. The run from 7 to 21 goes through 9 to 10 and
  // 19 to 20, where counting on changes more than the last digit.
  std::vector<std::int64_t> ints = {0, 0, 0, 1, 2, 3, 5, 5, 6};
  for (std::int64_t x = 7; x <= 21; ++x) ints.push_back(x);
  // Here the text grows a digit at 99 to 100 and at 999 to 1000. From -3 up to 1 the printed
  // digits fall while the value rises, and the sign disappears at 0.
  for (std::int64_t x : {98, 99, 100, 101, 101, 999, 1000, 1001, -3, -2, -1, 0, 1, -1, -1})
    ints.push_back(x);
  // Nothing follows the largest integer: adding one to it overflows, and with wrapping arithmetic
  // the smallest would look like its successor. The two stand side by side so that such a step
  // shows up as wrong text.
  for (std::int64_t x : {kMax - 1, kMax, kMax, kMin, kMin + 1, kMin, kMin}) ints.push_back(x);
  std::vector<std::string> texts;
  texts.reserve(ints.size());
  for (std::int64_t x : ints) texts.push_back(std::to_string(x));
  std::string s;
  append_int_list(s, ints);
  EXPECT_EQ(s, joined(texts));
  std::vector<int> flags(ints.size());
  // The remainder brings each value into int range and keeps its sign: the largest integer gives
  // 807 and the smallest -808. It also breaks a run, as 999, 1000 becomes 999, 0.
  for (std::size_t i = 0; i < ints.size(); ++i) flags[i] = static_cast<int>(ints[i] % 1000);
  texts.clear();
  for (int x : flags) texts.push_back(std::to_string(x));
  s.clear();
  append_int_list(s, flags);
  EXPECT_EQ(s, joined(texts));

  // Equality is the wrong test for copying a float's text: 0.0 equals -0.0 but prints differently,
  // while NaN differs from itself but prints the same. The step from 1e15 to 1e16 is where
  // Python's repr changes to exponent form.
  const std::vector<double> floats = {1.0,  1.0,  -1.0, -1.0, 0.0,   -0.0, -0.0, 0.0,
                                      kNan, kNan, kInf, kInf, -kInf, 0.1,  0.1,  1e15,
                                      1e15, 1e16, 2.5,  9.0,  10.0,  10.0, 3.0};
  texts.clear();
  for (double x : floats) texts.push_back(float_literal(x));
  s.clear();
  append_float_list(s, floats);
  EXPECT_EQ(s, joined(texts));

  // Int and float sides of one value differ in print; sides of other kinds are never copied.
  const std::vector<BoundPair> bounds = {
      {Value(0), Value()},      {Value(0), Value()},       {Value(0.0), Value()},
      {Value(0), Value()},      {Value(true), Value(1)},   {Value(true), Value(1)},
      {Value(false), Value(1)}, {Value(-0.0), Value(1.5)}, {Value(0.0), Value(1.5)},
      {Value(), Value(kInf)},   {Value(), Value(kInf)},    {Value(), Value(-kInf)}};
  texts.clear();
  // Both sides are written on their own for the reference. The pairs (-0.0, 1.5) and (0.0, 1.5)
  // compare equal as numbers, yet must print as "[-0.0, 1.5]" and "[0.0, 1.5]".
  for (const BoundPair& b : bounds)
    texts.push_back("[" + script_literal(b.lower.value()) + ", " + script_literal(b.upper.value()) +
                    "]");
  s.clear();
  append_bounds_list(s, bounds);
  EXPECT_EQ(s, joined(texts));
}

TEST(ListLines, NamesOfEveryLengthWithOrWithoutCharactersToEscape) {
  // Each special character at each place of names up to 20 bytes long.
  std::vector<std::string> names;
  // Going through the lengths one by one puts a special character at every offset, so a scan that
  // takes several bytes at a time would be tried both within a block and in the leftover tail.
  for (std::size_t n = 0; n <= 20; ++n) {
    names.push_back(std::string(n, 'a'));
    // The bytes 0x1f and 0x7f lie just outside the printable ASCII range, while "~" and the space
    // are its two ends and need no escape. The two bytes c3 a9 are one UTF-8 character.
    for (std::string special : {"'", "\\", "\x1f", "\x7f", "\n", "\xc3\xa9", "~ ", "\"\x20"})
      for (std::size_t at = 0; at < n; ++at) {
        std::string name(n, 'b');
        // The special text goes in whole even at the last place, so a two-byte character is never
        // cut: with n = 3 and at = 2, one 'b' is replaced by two bytes and the name becomes 4
        // bytes long.
        name.replace(at, std::min(special.size(), n - at), special);
        names.push_back(name);
      }
  }
  std::string expected = "[";
  for (std::size_t i = 0; i < names.size(); ++i)
    expected += (i ? ", " : "") + py_str_repr(names[i]);
  expected += "]";
  std::string s;
  append_str_list(s, names);
  EXPECT_EQ(s, expected);
}

// A list that starts with numbers of one kind may go on with another, and each item must keep its
// own form: 1.0 followed by 2 stays "1.0, 2", and true followed by 1 stays "True, 1".
TEST(ScriptLiteral, ListsOfNumbersAsPythonPrintsThem) {
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Value value;
    std::string literal;
  };
  std::vector<Case> cases = {
      {Value::list({1, 2, -3, 0}), "[1, 2, -3, 0]"},
      {Value::list({1.0, 2, -0.0, 0.1, 1e16, kNan}), "[1.0, 2, -0.0, 0.1, 1e+16, float('nan')]"},
      {Value::tuple({5}), "(5,)"},
      {Value::tuple({5.5, 6}), "(5.5, 6)"},
      {Value::list({Value::list({kMin, 7}), Value::list({}), Value::tuple({})}),
       "[[-9223372036854775808, 7], [], ()]"},
      {Value::list({true, 1}), "[True, 1]"},
      {Value::list({1, "a"}), "[1, 'a']"},
  };
  for (const auto& tc : cases) EXPECT_EQ(script_literal(tc.value), tc.literal);
}

// Three rewrites appear here. A reserved name, or one that starts with "_zm", gets "_zm_" in
// front. A name that is no ASCII identifier becomes "_zmx" and the hex of its bytes, so "a-b"
// gives 61, 2d, 62. A name ending in "_index" or "_data" is wrapped as "_zmv_" + name + "_", which
// takes precedence over the "_zm" prefix rule.
TEST(ScriptName, EscapesEveryNameThatCouldRebindTheScript) {
  struct Case {
    std::string model_name;
    std::string script_name;
  };
  std::vector<Case> cases = {
      {"demand", "demand"},
      {"_x", "_x"},
      {"c", "_zm_c"},
      {"bounds", "_zm_bounds"},
      {"time", "_zm_time"},
      {"np", "_zm_np"},
      {"sense", "_zm_sense"},
      {"res", "_zm_res"},
      {"results_container", "_zm_results_container"},
      {"abs", "_zm_abs"},
      {"print", "_zm_print"},
      {"Exception", "_zm_Exception"},
      {"lambda", "_zm_lambda"},
      {"None", "_zm_None"},
      {"__builtins__", "_zm___builtins__"},
      {"_zm_c", "_zm__zm_c"},
      {"_zmx", "_zm__zmx"},
      {"a-b", "_zmx612d62"},
      {"caf\xc3\xa9", "_zmx636166c3a9"},
      {"x y", "_zmx782079"},
      {"", "_zmx"},
      {"1st", "_zmx317374"},
      {"demand_data", "_zmv_demand_data_"},
      {"Cities_index", "_zmv_Cities_index_"},
      {"_zm_x_index", "_zmv__zm_x_index_"},
      {"x_index_", "x_index_"},
      // names of the Gurobi script's own: its module names, model, results, the helpers'
      // functions and constants, the comparison columns, implication flags and connective columns
      {"gp", "_zm_gp"},
      {"GRB", "_zm_GRB"},
      {"model", "_zm_model"},
      {"results", "_zm_results"},
      {"_zmr_box", "_zm__zmr_box"},
      {"_zm_add_vars", "_zm__zm_add_vars"},
      {"_ZMR_INF", "_zm__ZMR_INF"},
      {"cmp_aux_0", "_zm_cmp_aux_0"},
      {"implication_flag_c4", "_zm_implication_flag_c4"},
      {"cmp_b1_c1", "_zm_cmp_b1_c1"},
      {"and_b2_c3", "_zm_and_b2_c3"},
      {"not_b3_c0", "_zm_not_b3_c0"},
  };
  // Python then judges the same names: each must be an identifier, no keyword and no builtin, and
  // no two may be equal.
  std::string script = "import builtins, keyword\nnames = [";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(script_name(cases[i].model_name), cases[i].script_name) << cases[i].model_name;
    script += (i ? ", " : "") + py_str_repr(script_name(cases[i].model_name));
  }
  script +=
      "]\n"
      "bad = [n for n in names if not n.isidentifier() or keyword.iskeyword(n) or "
      "hasattr(builtins, n)]\n"
      "results_container['scipy_output'] = {'bad': bad, 'distinct': len(set(names)) == "
      "len(names)}\n";
  auto out = testing::run_script(script);
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  EXPECT_EQ(out["scipy_output"]["bad"], nlohmann::json::array());
  EXPECT_EQ(out["scipy_output"]["distinct"], true);
}

// The suffix goes on after the name has been escaped, so "x_data" first becomes "_zmv_x_data_" and
// then "_zmv_x_data__index". An unknown suffix is refused even for a harmless name.
TEST(ScriptName, DerivedNames) {
  EXPECT_EQ(derived_script_name("Cities", "_index"), "Cities_index");
  EXPECT_EQ(derived_script_name("c", "_index"), "_zm_c_index");
  EXPECT_EQ(derived_script_name("A_eq", "_data"), "_zm_A_eq_data");
  EXPECT_EQ(derived_script_name("x_data", "_index"), "_zmv_x_data__index");
  EXPECT_THROW(derived_script_name("x", "_map"), ValueError);
}

// The wrapping of suffixed names is what keeps these apart: a model name "x_index" left as it is
// would equal the position-map name derived from "x".
TEST(ScriptName, NoTwoNamesShareAScriptNameAndNoDerivedNameCollides) {
  // Every name of one to three pieces that provoke each rule; their script names, position-map
  // names and record names must all differ from each other (and none may be a reserved name,
  // which derived_script_name would refuse).
  const std::vector<std::string> pieces = {"x",        "c",      "v",      "_",     "_zm", "_zm_",
                                           "_zmv_",    "_zmx",   "_index", "_data", "__",  "-",
                                           "\xc3\xa9", "bounds", "A_eq",   "1"};
  std::vector<std::string> names = {""};
  for (const auto& a : pieces) {
    names.push_back(a);
    for (const auto& b : pieces) {
      const std::string ab = a + b;
      names.push_back(ab);
      for (const auto& c : pieces) names.push_back(ab + c);
    }
  }
  // Different pieces can join to the same name, as "_" + "_" and "__" do. Without removing such
  // repeats a name would be reported as colliding with itself; the sort is needed because
  // std::unique drops only neighbours.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::map<std::string, std::string> owner;  // script text -> what produced it
  for (const auto& n : names) {
    for (const auto& [text, what] : {std::pair{script_name(n), "name " + n},
                                     std::pair{derived_script_name(n, "_index"), "index of " + n},
                                     std::pair{derived_script_name(n, "_data"), "data of " + n}}) {
      // emplace leaves an existing entry alone, so on a collision the iterator still tells who
      // produced the text first.
      auto [it, fresh] = owner.emplace(text, what);
      EXPECT_TRUE(fresh) << text << " from both " << it->second << " and " << what;
    }
  }
}

TEST(ScriptName, EveryPythonBuiltinAndKeywordIsEscaped) {
  // Ask Python for its own lists, then check each against the scheme.
  std::string script =
      "import builtins, keyword\n"
      "results_container['scipy_output'] = sorted(set(dir(builtins)) | set(keyword.kwlist))\n";
  auto out = testing::run_script(script);
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  // Guards against a short or empty list, with which the loop below would pass while checking next
  // to nothing.
  ASSERT_GT(out["scipy_output"].size(), 150u);
  for (const auto& n : out["scipy_output"]) {
    std::string name = n.get<std::string>();
    EXPECT_TRUE(needs_script_escape(name)) << name;
  }
}

// True, False and None are both keywords and members of builtins. The script subtracts the hard
// keywords from the second list, or those three would be expected to be keywords and not to be.
TEST(ScriptName, PythonKeywordsAreExactlyPythonsOwn) {
  // The hard keywords can never be names; soft keywords (match, case, type, _) and builtins can be
  // assigned, so treating one as a keyword would refuse or rename a model name for nothing.
  std::string script =
      "import builtins, keyword\n"
      "hard = set(keyword.kwlist)\n"
      "others = (set(getattr(keyword, 'softkwlist', [])) | set(dir(builtins))) - hard\n"
      "results_container['scipy_output'] = [sorted(hard), sorted(others)]\n";
  auto out = testing::run_script(script);
  ASSERT_EQ(out["exit_code"], 0) << out.dump();
  // The count is exact, so running under a Python with a different number of hard keywords fails
  // here first.
  ASSERT_EQ(out["scipy_output"][0].size(), 35u);
  for (const auto& n : out["scipy_output"][0])
    EXPECT_TRUE(is_python_keyword(n.get<std::string>())) << n;
  for (const auto& n : out["scipy_output"][1])
    EXPECT_FALSE(is_python_keyword(n.get<std::string>())) << n;
  // Near misses: the match must be on the whole word, with case, trailing characters and the empty
  // string all counting.
  for (const char* near : {"", "none", "IF", "lambda_", "Nonlocal", "yield "})
    EXPECT_FALSE(is_python_keyword(near)) << '"' << near << '"';
}

}  // namespace
}  // namespace zelmar::sparse_emitter

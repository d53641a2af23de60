// ast.literal_eval against CPython: a table of good and bad inputs, random texts near the literal
// syntax, and deep nesting. Where Python reads a value we read the same one (or refuse a kind we
// can't hold, saying so); where Python refuses the text, so do we, and deep nesting is refused
// with a clear error rather than exhausting the stack.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <random>

#include "python_oracle.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "support/comma_locale.hpp"

namespace zelmar {
namespace {

using testing::run_python;
using testing::split_lines;
using testing::to_hex;

// What each side reports: kind "OK" with the repr of the value, or the error's kind and text.
struct Outcome {
  // For errors, kind is the bare name of the exception type, spelled the same on both sides. A
  // value is held as its repr, so comparing two values is a comparison of strings.
  std::string kind, text;
};

// Only PyError counts as a refusal. Any other exception leaves this function and fails the test
// that called it, so a stray C++ error can't pass for agreement.
Outcome ours(const std::string& text) {
  try {
    // Comparing reprs is stricter than comparing values: 1, 1.0 and True are equal in Python but
    // print differently, and so do 0.0 and -0.0. It also covers py_repr, since a wrong repr shows
    // up as a mismatch too.
    return {"OK", py_repr(py_literal_eval(text))};
  } catch (const PyError& e) {
    return {e.type_name(), e.what()};
  }
}

// Python reads these and we refuse them: complex, bytes, sets, Ellipsis, ints beyond 64 bits,
// \N{...} escapes.
bool unsupported(const Outcome& o) {
  // The two cases are told by the wording of the message, not by the type alone, because an
  // ordinary bad text can also give a ValueError. Rewording "not supported" or "64-bit" in the
  // reader would turn these refusals into reported mismatches.
  return (o.kind == "ValueError" && o.text.find("not supported") != std::string::npos) ||
         (o.kind == "OverflowError" && o.text.find("64-bit") != std::string::npos);
}

// Our outcome agrees with Python's: the same value, a refusal of a kind of literal Python reads,
// or an error where Python gives one (the reader tells fewer kinds of fault apart than Python's
// parser; its callers only need to know the text is no literal).
::testing::AssertionResult agrees(const std::string& text, const Outcome& o,
                                  const Outcome& python) {
  // The unsupported case has to be asked first, since such an outcome is an error as well and the
  // last branch would want Python to fail too. For 1.5j we refuse as unsupported and Python reads
  // a value, which agrees. Calling a malformed text unsupported does not agree, because there
  // Python has to answer OK. In the last branch neither kind nor text is compared.
  bool same = unsupported(o)   ? python.kind == "OK"
              : o.kind == "OK" ? python.kind == "OK" && o.text == python.text
                               : python.kind != "OK";
  if (same) return ::testing::AssertionSuccess();
  // The text is shown as a Python string literal, so newlines, tabs and control characters in it
  // stay visible in the failure message.
  return ::testing::AssertionFailure()
         << py_str_repr(text) << "\n ours:   " << o.kind << " " << o.text
         << "\n python: " << python.kind << " " << python.text;
}

// Returns one outcome for each text, in the order given, so callers can pair the two by index. All
// texts go through one run of Python, as starting an interpreter for each of 20000 random texts
// would be far too slow.
std::vector<Outcome> python_outcomes(const std::vector<std::string>& texts) {
  std::string input;
  // Hex keeps each text on one line even when it contains newlines, carriage returns or quotes. An
  // empty text becomes an empty line, which the script still reads as one input.
  for (const auto& t : texts) input += to_hex(t) + '\n';
  // The prelude has to come first, since the script uses sys, dec and enc without defining them.
  // Catching BaseException gives every text its own output line, whatever it raises, so the
  // results stay in step with the inputs. Memory addresses are cut from the messages because they
  // would differ from run to run. Warnings are silenced, as they are no part of the outcome.
  std::string script = std::string(testing::kPyPrelude) + R"PY(
import ast, re, warnings
warnings.simplefilter('ignore')
out = []
for line in open(sys.argv[1]):
    t = dec(line.strip())
    try:
        r = 'OK ' + enc(repr(ast.literal_eval(t)))
    except BaseException as e:
        r = type(e).__name__ + ' ' + enc(re.sub(r' at 0x[0-9a-f]+', '', str(e)))
    out.append(r)
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";
  std::vector<Outcome> result;
  for (const auto& line : split_lines(run_python(script, input))) {
    // A line looks like "ValueError 6d61...": the kind has no space and the rest is hex, so the
    // first space is the right place to split. The kind stays plain text and only the second part
    // is decoded.
    std::size_t sp = line.find(' ');
    result.push_back({line.substr(0, sp), testing::from_hex(line.substr(sp + 1))});
  }
  return result;
}

// Adjacent literals below end a hex escape before the next character, on purpose.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const char* const kTable[] = {"1\n   ",
                              "\x0c"
                              " 1",
                              "\x01"
                              "",
                              "\x0b"
                              "1",
                              "[1 2",
                              "'''a\nb",
                              "'abc\n",
                              "1\n\\\n2",
                              "(\n1\n",
                              "f'{1 +}'",
                              "(*a)",
                              "(yield)",
                              "f(x for x in y, 1)",
                              "lambda a=1, b: 0",
                              "[x for 1 in y]",
                              "[x for x in 1, 2]",
                              "{1: 2, 3}",
                              "{**a, 1}",
                              "a[1:2, ::3]",
                              "a[*b]",
                              "f(**a, *b)",
                              "f(**a, b)",
                              "f(a, *b, c=1, **d)",
                              "(x := 1, 2)",
                              "{x := 1: 2}",
                              "lambda: (yield)",
                              "not",
                              "1 if 2",
                              "1 if 2 else",
                              "x.1",
                              "x.if",
                              "[i for i in x if y if z]",
                              "[i async for i in x]",
                              "await",
                              "print 1",
                              "1 = 2",
                              "a b c",
                              "a.b c",
                              "1 2 'abc",
                              "(1 2\\n3",
                              "[1, 2",
                              "[1, 2 3",
                              "(1,\n2",
                              "{1:2, **a}",
                              "-1",
                              "- 1",
                              "-  (1)",
                              "+1.5",
                              "-0x10",
                              "--1",
                              "~1",
                              "not 1",
                              "1+2",
                              "1-2j",
                              "-1+2j",
                              "(1+2j)+3",
                              "'a' 'b'",
                              "'a' f'b'",
                              "rb'\\x00'",
                              "'\\x'",
                              "'\\u12'",
                              "'\\U00110000'",
                              "b'\\x4'",
                              "b'\xc3\xa9"
                              "'",
                              "'\\400'",
                              "{'a': 1, 'a': 2}",
                              "{1: 2, 1.0: 3, True: 4}",
                              "{(1, [2]): 3}",
                              "{{1}: 2}",
                              "{1, [2]}",
                              "[x]",
                              "(1, x)",
                              "{x: 1}",
                              "{1: x}",
                              "{[1]: x}",
                              "{(): [], (1,): {}}",
                              "...",
                              "None",
                              "True",
                              "(True)",
                              "[None, False]",
                              "set()",
                              "set(1)",
                              "frozenset()",
                              "1.__class__",
                              "0_0",
                              "0b_1",
                              "0x_f",
                              "0o_7",
                              "1_000.000_1e1_0",
                              "1e1_0",
                              ".5",
                              "5.",
                              "1.5j",
                              "1if 1else 2",
                              "0x1for",
                              "1_j",
                              "9223372036854775808",
                              "-9223372036854775808",
                              "-9223372036854775809",
                              "0xffffffffffffffff",
                              "f'{1_}'",
                              "f'{a!x}'",
                              "f'{a=}'",
                              "f'{a:{b:{c}}}'",
                              "f'{a:{b}}'",
                              "f'{}'",
                              "f'{ !r}'",
                              "f'}'",
                              "f'{{}}'",
                              "f'{#}'",
                              "f'{a b}'",
                              "f'{\"a\"}'",
                              "f'{x:\\n}'",
                              "f'{(}'",
                              "f'{)}'",
                              "f'\\{x}'",
                              "f'{a!r:>{w}}'",
                              "f'{a!}'",
                              "f'{a:'",
                              "f'{a'",
                              "f'{*a}'",
                              "f'{*a,}'",
                              "f'{yield}'",
                              "f'{a:=1}'",
                              "f'{(a:=1)}'",
                              "f'{lambda x: 1}'",
                              "f'{x for x in y}'",
                              "'\\N{LATIN SMALL LETTER A}'",
                              "'\\N'",
                              "'\\N{'",
                              "'\\N{}'",
                              "'\xc3\xa9"
                              "\\x4'",
                              "'\\\xc3\xa9"
                              "'",
                              "'a\\\nb'",
                              "b'\\N{x}'",
                              "rb'\\x4'",
                              "Rb'x' B'y'",
                              "ur'x'",
                              "bu'x'",
                              "fb'x'",
                              "Fr'{x}'",
                              "u'\\x41'",
                              "'''a'''",
                              "\"\"\"\"a\"\"\"",
                              "''''a'''",
                              "'a' \"\"\"b\"\"\" 'c'",
                              "1 if 2 else 3 if 4 else 5",
                              "(1 if 2 else 3)",
                              "lambda: 1 if 2 else 3",
                              "lambda *, a: 0",
                              "lambda *: 0",
                              "lambda a, /: 0",
                              "lambda /: 0",
                              "lambda a, *b, c=1, **d: 0",
                              "lambda **a, b: 0",
                              "lambda *a=1: 0",
                              "lambda a, a: 0",
                              "lambda a,: 0",
                              "lambda *a, *b: 0",
                              "x[::]",
                              "x[:, :]",
                              "x[]",
                              "x[a:=1]",
                              "x[*a, b]",
                              "f(*a, b)",
                              "f(a=1, *b)",
                              "f(a=1, *b, c)",
                              "f(**a, b=1)",
                              "f(x for x in y)",
                              "f(x for x in y,)",
                              "f(a)(b)[c].d",
                              "f(,)",
                              "f(a,,b)",
                              "{1:2,}",
                              "{,}",
                              "{1,}",
                              "{**a}",
                              "{**a, **b}",
                              "{*a}",
                              "{*a: 1}",
                              "{a for a in b}",
                              "{a: b for a, b in c}",
                              "{**a for a in b}",
                              "[*a for a in b]",
                              "(*a for a in b)",
                              "(a, *b)",
                              "[a, *b]",
                              "*a, b",
                              "a, *b",
                              "x if y else *z",
                              "not not x",
                              "a < b < c",
                              "a not in b",
                              "a is not b",
                              "a <> b",
                              "a ! b",
                              "a if b else lambda: c",
                              "[x for x in y if z else w]",
                              "[x for x in lambda: y]",
                              "[x for x in y if lambda: z]",
                              "[x for x, in y]",
                              "[x for (x, *y) in z]",
                              "[x for x.y in z]",
                              "[x for x[0] in z]",
                              "[x for f() in z]",
                              "[x for *x in z]",
                              "[x for *x, y in z]",
                              "[x for (x) in z]",
                              "[x for [x, y] in z]",
                              "[x for () in z]",
                              "[x for None in z]",
                              "[x async for x in y]",
                              "await x",
                              "await await x",
                              "-await x",
                              "await -x",
                              "x ** -y",
                              "-x ** y",
                              "x . y",
                              "x.",
                              "1..real",
                              "1.0.real",
                              "1 .real",
                              "1j.imag",
                              "0x1.real",
                              "'a'.b",
                              "'a'[0]",
                              "(1)(2)",
                              "x := 1",
                              "(x := 1)",
                              "[x := 1, y := 2]",
                              "{x := 1}",
                              "f(x := 1)",
                              "f(x=1)",
                              "(x := y := 1)",
                              "(x := (y := 1))",
                              "((x) := 1)",
                              "(True := 1)",
                              "yield",
                              "(yield x)",
                              "(yield from x)",
                              "(yield from)",
                              "[(yield)]",
                              "x = 1",
                              "x += 1",
                              "del x",
                              "match",
                              "case",
                              "_",
                              "print",
                              "print(1)",
                              "exec 'x'",
                              "1\r\n",
                              "1\r2",
                              "[1,\r2]",
                              "\t\t1",
                              "1\t",
                              "# only comment",
                              "",
                              "\n\n",
                              "   ",
                              "1 #c\n#c\n",
                              "(1 #c\n)\n"};
// NOLINTEND(bugprone-suspicious-missing-comma)

TEST(LiteralEval, TableMatchesPython) {
  // The table is copied into strings so that the longer cases below can join it, and all of them
  // are then judged by Python together. No expected values are written down here: a new case needs
  // only its text.
  std::vector<std::string> texts(std::begin(kTable), std::end(kTable));
  // The list holds C strings, so a text ends at its first zero byte and can't contain one. In the
  // raw strings the backslashes reach the reader as they stand, and the line break inside the
  // triple quotes is part of the input.
  for (std::string extra :
       {"[1, (2, 3.5), {'k': [None, True]}, -0.0, 1e400, -1e400]", "{'a': 1, 'b': {'c': ()}}",
        R"(('\x41\u00e9\U0001f600\101\n\t\\', "it's", r'\d+', '''tri
ple'''))",
        "-9223372036854775808", "0x7fffffffffffffff", "0o777", "0b1010", "1_000_000",
        "  \t [1,\n  2,\n]  # done\n", "'a' 'b' \"c\"", "(\n1\n,\n)", "[[[[[]]]]]",
        "{(1, 'x'): [1.5], (): 0}", "{1: 'one', 1.0: 'float', True: 'bool'}",
        // literal_eval's arithmetic: one sign, and a number plus or minus an imaginary one.
        "1+2", "1+2j", "1j+1", "-1-2j", "(1)+2j", "(1+2j)+3j", "1+(2j)", "1+-2j", "1j+2j", "-1j-2j",
        "--1", "-(1,)", "-True", "~1", "1 .real", "'a'.upper()", "True()", "None[0]",
        "1 if 1 else 2",
        // sets, Ellipsis and the hash of keys and elements
        "{[1]}", "{1j, []}", "{[], x}", "{(1, [2]): 3}", "{1: 2, 1.0: 3}", "set()", "set( )",
        "set(())", "set", "...", "[...]", "-...",
        // strings and bytes
        "b'\\xe9'", "b'\xc3\xa9'", "'a' b'b'", "f'a' 'b'", "'\\N{EN DASH}'", "'\\N'", "'\\x4'",
        "'\\777'", "r'\\''", "r'\\'", "'\\ud800'", "\"it's\"", "u'x'", "U'x'", "ur'x'", "Rb'x'",
        "'a\\\nb'",
        // numbers
        "0_7", "07", "07.5", "0_0", "1.e5", "1._5", "0x_1f", "0x", "9223372036854775808",
        "+9223372036854775808", "-(9223372036854775808)", "1.5e-3j",
        // tuples without brackets, line structure
        "1,", "1, 2", "1,\n", "\\\n1", "1 \\\n ", "1\n\\\n", "1\n\x0c ", "\x0c1", "1\n  #c",
        "\n 1"})
    texts.push_back(extra);
  std::vector<Outcome> expected = python_outcomes(texts);
  // This must stop the test, not just note a failure: the loop below indexes expected by the
  // position in texts and would run past the end of a shorter vector.
  ASSERT_EQ(expected.size(), texts.size());
  // EXPECT lets the loop go on, so one run lists all the texts that disagree.
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_TRUE(agrees(texts[i], ours(texts[i]), expected[i]));
}

// Random texts near the literal syntax: tokens of every kind glued together, and literal
// structures with a stray token put in.
std::vector<std::string> fuzz_texts(int count) {
  // The fixed seed makes a build produce the same texts on each run, so a reported mismatch can be
  // reproduced. Adding an entry to a list below, or one more call of pick, changes the texts from
  // there on.
  std::mt19937_64 rng(424242);
  // Gives an index from 0 to n - 1, so n must not be zero. The slight bias of the remainder
  // doesn't matter for lists this short.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Whole tokens, good and malformed side by side: 0x1f and 0xg, '\x41' and '\x4', closed and
  // unclosed quotes. They serve both as the parts of the token texts and as the stray token put
  // into a structure.
  static const char* atoms[] = {"1",
                                "0",
                                "01",
                                "00",
                                "1_0",
                                "1__0",
                                "0x1f",
                                "0xg",
                                "0b102",
                                "0o78",
                                "1.5",
                                ".5",
                                "5.",
                                "1e5",
                                "1e",
                                "1e+",
                                "1j",
                                "1.5J",
                                "1_j",
                                "1if",
                                "1or",
                                "9223372036854775808",
                                "-",
                                "+",
                                "~",
                                "'a'",
                                "\"b\"",
                                "'''c'''",
                                "'\\x41'",
                                "'\\x4'",
                                "'\\u1234'",
                                "b'x'",
                                "rb'\\x'",
                                "f'{x}'",
                                "f'{'",
                                "f'}'",
                                "f'{x!r:>{y}}'",
                                "u'x'",
                                "'\xc3\xa9'",
                                "'\\\xc3\xa9'",
                                "'",
                                "\"",
                                "'''",
                                "None",
                                "True",
                                "False",
                                "x",
                                "set",
                                "print",
                                "lambda",
                                "not",
                                "and",
                                "or",
                                "if",
                                "else",
                                "for",
                                "in",
                                "is",
                                "await",
                                "yield",
                                "async",
                                "match",
                                "_",
                                "\xc3\xa9",
                                "\xe2\x82\xac",
                                "(",
                                ")",
                                "[",
                                "]",
                                "{",
                                "}",
                                ",",
                                ":",
                                ":=",
                                "=",
                                "==",
                                "*",
                                "**",
                                ".",
                                "...",
                                "->",
                                "<>",
                                "!",
                                "$",
                                "?",
                                "#c\n",
                                "\n",
                                " ",
                                "\t",
                                "\\\n",
                                "\\",
                                "@",
                                "//",
                                "<",
                                "|"};
  // Nearly all of these are complete literals, so that many structures have a value. The name x is
  // the exception and spoils any structure it lands in. 1e400 overflows to inf, and 'a' 'b' is one
  // string made of two adjacent ones.
  static const char* leaves[] = {"1",  "-1", "2.5", "'s'",  "None", "True",  "()",
                                 "[]", "{}", "x",   "(1,)", "-0.0", "1e400", "'a' 'b'"};
  static const char* prefixes[] = {"-", "+", "not ", "~"};
  // Of these, the comma is the one that can still join two leaves into a literal: 1, 2 reads as a
  // tuple. 1 + 2 is refused, because the right side of literal_eval's plus or minus has to be
  // imaginary, and no leaf is.
  static const char* infixes[] = {" + ", " - ", " * ", " if x else ", ", "};
  // A std::function, because the lambda calls itself and needs a name to do so. It captures by
  // reference, so it must not outlive this call. The argument d is the current depth, starting at
  // 0.
  std::function<std::string(int)> structure = [&](int d) -> std::string {
    // The depth test ends the recursion: at d = 5 the result is always a leaf. Above that, 7 draws
    // in 20 stop early, which keeps the texts short and varied.
    if (d > 4 || pick(20) < 7) return leaves[pick(std::size(leaves))];
    std::size_t n = pick(4);
    // Joins n structures with commas. It reads n by reference, so the cases below can look at the
    // same count to decide what the brackets need.
    auto items = [&]() {
      std::string r;
      for (std::size_t i = 0; i < n; ++i) r += (i ? ", " : "") + structure(d + 1);
      return r;
    };
    switch (pick(6)) {
      case 0:
        // A trailing comma is legal after at least one item, as in [1,]. With n = 0 it gives [,],
        // which both sides must refuse.
        return "[" + items() + (pick(2) ? "," : "") + "]";
      case 1:
        // One item needs the comma to be a tuple: (1,) is one, (1) is just the number. With n = 0
        // this gives the empty tuple.
        return "(" + items() + (n == 1 ? "," : "") + ")";
      case 2: {
        std::string s = "{";
        // Keys are arbitrary structures, so some are unhashable, as in {[]: 1}. Python refuses
        // those although the syntax is fine, and the reader has to do the same.
        for (std::size_t i = 0; i < n; ++i)
          s += (i ? ", " : "") + structure(d + 1) + ": " + structure(d + 1);
        return s + "}";
      }
      case 3:
        // Empty braces would be a dict, so n = 0 writes {1} to keep this case a set. A well-formed
        // set is something Python reads and we refuse as unsupported, which agrees() accepts.
        return "{" + (n ? items() : std::string("1")) + "}";
      case 4:
        // A sign before a number is a literal, but a second one is not: "-" before the leaf 1 can
        // be read, before the leaf -1 it gives --1 and is refused.
        return prefixes[pick(std::size(prefixes))] + structure(d + 1);
      default:
        return structure(d + 1) + infixes[pick(std::size(infixes))] + structure(d + 1);
    }
  };
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    // Half of the texts are loose tokens, which mostly test the refusals, and half are structures,
    // which supply most of the values.
    if (pick(2)) {
      // One to seven tokens, each followed by a space half of the time. Without the space
      // neighbours can merge into something new: 1 and .5 become 1.5, and 0 before 1_0 becomes
      // 01_0.
      std::size_t n = 1 + pick(7);
      for (std::size_t k = 0; k < n; ++k)
        s += std::string(atoms[pick(std::size(atoms))]) + (pick(2) ? " " : "");
    } else {
      s = structure(0);
      // Three structures in ten get a stray token at any position, the end included, hence the +
      // 1. The insertion can fall inside a token, but it never splits a UTF-8 sequence, because
      // structures are built from ASCII parts alone.
      if (pick(10) < 3) s.insert(pick(s.size() + 1), atoms[pick(std::size(atoms))]);
    }
    out.push_back(s);
  }
  return out;
}

TEST(LiteralEval, RandomTextsAgreeWithPython) {
  std::vector<std::string> texts = fuzz_texts(20000);
  std::vector<Outcome> expected = python_outcomes(texts);
  // As in the table test, a count that differs has to end the test before the two vectors are read
  // side by side.
  ASSERT_EQ(expected.size(), texts.size());
  int failures = 0, values = 0;
  // The loop gives up after 20 mismatches, since one fault in the reader can spoil thousands of
  // texts and bury the useful messages.
  for (std::size_t i = 0; i < texts.size() && failures < 20; ++i) {
    auto r = agrees(texts[i], ours(texts[i]), expected[i]);
    if (!r) {
      ++failures;
      ADD_FAILURE() << r.message();
    }
    // Counts what Python could read, not what we could, so a reader that refuses everything can't
    // lower the count unnoticed. If the loop stopped early, the count covers only the texts seen
    // up to then.
    if (expected[i].kind == "OK") ++values;
  }
  EXPECT_EQ(failures, 0);
  // The texts must reach both sides of the question.
  EXPECT_GT(values, 1000);
}

TEST(LiteralEval, RealsReadTheSameUnderACommaDecimalLocale) {
  // A host that sets a German or French locale must not turn 1.5 into 1 (a C library reader stops
  // at the point there) nor 2.5e-3 into 2.
  zelmar::testing::CommaDecimalLocale locale;
  // Skipping also leaves the test here. Running the cases without such a locale would let them
  // pass while proving nothing about the decimal comma.
  if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale (scripts/setup makes de_DE.UTF-8)";
  // The expected reprs are written out, so this test needs no Python.
  struct Case {
    const char* text;
    const char* repr;
  };
  // Reading and printing both happen under the locale, so a repr of 0,25 would fail as well. The
  // lists check that a comma between items still separates them. The last two leave the range of a
  // double: 1e400 becomes inf, and -1e-400 becomes zero but keeps its sign.
  for (const Case& c :
       {Case{"1.5", "1.5"}, Case{"0.1", "0.1"}, Case{"2.5e-3", "0.0025"}, Case{"1e3", "1000.0"},
        Case{"1_000.5", "1000.5"}, Case{".5", "0.5"}, Case{"7.", "7.0"},
        Case{"[0.25, -3.75]", "[0.25, -3.75]"}, Case{"{'w': 1.25}", "{'w': 1.25}"},
        Case{"1e400", "inf"}, Case{"-1e-400", "-0.0"}}) {
    Outcome o = ours(c.text);
    EXPECT_EQ(o.kind, "OK") << c.text << " under " << locale.name() << ": " << o.text;
    EXPECT_EQ(o.text, c.repr) << c.text << " under " << locale.name();
  }
}

TEST(LiteralEval, DeepNestingIsRefusedLikePython) {
  // Brackets nest at most 200 deep in Python; chains of signs and operators are no literals.
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  // Only the list of exactly 200 brackets has a value; the other texts must be refused. A number
  // takes one sign at most, so even the shorter chains are no literals. As agrees() accepts any
  // error against any other, it doesn't matter which limit or fault Python reports first. The
  // texts of a million characters would overrun the native stack if the reader went one call
  // deeper for each of them without a limit.
  std::vector<std::string> texts = {repeat("-", 2950) + "1",
                                    repeat("-", 3050) + "1",
                                    repeat("-", 5975) + "1",
                                    repeat("-", 5976) + "1",
                                    repeat("not ", 5976) + "x",
                                    "1" + repeat("+1", 2950),
                                    "1" + repeat("+1", 3050),
                                    "x" + repeat(".y", 3050),
                                    repeat("(", 199) + repeat("-", 403) + "1" + repeat(")", 199),
                                    repeat("(", 199) + repeat("-", 404) + "1" + repeat(")", 199),
                                    repeat("[", 199) + repeat("-", 204) + "1" + repeat("]", 199),
                                    repeat("[", 199) + repeat("-", 205) + "1" + repeat("]", 199),
                                    repeat("[", 200) + repeat("]", 200),
                                    repeat("[", 201) + repeat("]", 201),
                                    repeat("-", 5000) + "1 +",
                                    repeat("(", 1000000),
                                    repeat("-", 1000000) + "1"};
  std::vector<Outcome> expected = python_outcomes(texts);
  ASSERT_EQ(expected.size(), texts.size());
  // The first argument only serves the failure message, so a short label stands in for texts that
  // can be a million characters long.
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_TRUE(agrees("case " + std::to_string(i), ours(texts[i]), expected[i]));
  // Fixes both sides of the limit without relying on Python: 200 brackets are read, 201 are not.
  // The second check also compares the exact message, which agrees() leaves out.
  EXPECT_EQ(ours(repeat("[", 200) + repeat("]", 200)).kind, "OK");
  EXPECT_EQ(ours(repeat("(", 201) + "1" + repeat(")", 201)).text,
            "too many nested parentheses (<unknown>, line 1)");
}

TEST(LiteralEval, LargeLiteralsAreFast) {
  std::string big = "[";
  // Each pass adds three items, for example 7, 'x', 7.5, which makes 900000 in all. The comma left
  // after the last item is legal before the closing bracket.
  for (int i = 0; i < 300000; ++i)
    big += std::to_string(i) + ", 'x', " + std::to_string(i) + ".5, ";
  big += "]";
  // Processor time, not wall time: a loaded machine must not fail the test, a quadratic reader
  // must.
  std::clock_t start = std::clock();
  // Only the reading lies between the two clock calls. Building the text is done before, and the
  // checks come after the time is taken.
  Value v = py_literal_eval(big);
  double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  // The size shows that the whole text was read, so a quick time can't come from stopping early.
  EXPECT_EQ(v.size(), 900000u);
  EXPECT_LT(seconds, 5.0);
}

TEST(LiteralEval, NeverRunsCode) {
  // All three are well-formed Python expressions, so they are refused for what they are: a method
  // call, a call of a lambda and a comprehension. The ValueError is the whole check. Evaluating
  // the last one would mean building a list of 10**9 items, so it would also show as a very long
  // run.
  EXPECT_THROW(py_literal_eval("__import__('os').system('echo hi')"), ValueError);
  EXPECT_THROW(py_literal_eval("(lambda: 1)()"), ValueError);
  EXPECT_THROW(py_literal_eval("[x for x in range(10**9)]"), ValueError);
}

}  // namespace
}  // namespace zelmar

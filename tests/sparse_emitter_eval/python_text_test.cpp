// The Python text renderers of expressions used in the script's comment lines.
#include "eval_test_support.hpp"

namespace zelmar::sparse_emitter::test {
namespace {

// Type T has the fields a and b in this order, so b is position 1. The renderers need this table
// to write a field access as p[1].
std::unique_ptr<SciPyCSCCodeGenerator> gen_with_type_T() {
  auto gen = make_gen({});
  gen->tuple_types = TupleTypes();
  gen->tuple_types->set("T", list({Value::dict({{"name", "a"}}), Value::dict({{"name", "b"}})}));
  return gen;
}

// The sem_type mark links the name to an entry in tuple_types. Without it, or with a type that has
// no entry, a field is written by its name.
Value typed_base(const std::string& id, const std::string& type) {
  return node({{"type", "name"}, {"value", id}, {"sem_type", type}});
}

// This renderer takes an environment that renames index references, and it falls back to the repr
// of the whole node for types it does not know.
TEST(PythonText, StructuralRenderer) {
  auto gen = gen_with_type_T();
  // The mapping has an entry for x as well, to show that only index references are replaced: x[i,
  // j] becomes x[k, j], and the name x stays.
  Value k_env = Value::dict({{"i", "k"}, {"x", "y"}});
  // Each binary operation writes its own parentheses, and a paren node adds another pair, so a
  // bracketed sum comes out as ((x + 1)). A conditional likewise wraps its condition once more.
  // For p of type T the field b becomes p[1], while c, which T lacks, becomes p['c'].
  const std::vector<std::tuple<Value, Value, std::string>> cases = {
      {num(2), Value(), "2"},
      {num(2.0), Value(), "2.0"},
      {num("7"), Value(), "7"},
      {num(0.000001), Value(), "1e-06"},
      {bin("+", name("x"), num(1)), Value(), "(x + 1)"},
      {bin("-", paren(bin("*", name("a"), name("b"))), name("c")), Value(), "(((a * b)) - c)"},
      {bin("-", bin("*", name("a"), name("b")), name("c")), Value(), "((a * b) - c)"},
      {bin("!=", name("a"), name("b")), Value(), "(a != b)"},
      {paren(bin("+", name("x"), num(1))), Value(), "((x + 1))"},
      {cond(bin(">", name("c"), num(0)), name("a"), name("b")), Value(), "(a if ((c > 0)) else b)"},
      {neg(name("x")), Value(), "-(x)"},
      {idx("x", {ref("i"), ref("j")}), Value(), "x[i, j]"},
      {idx("x", {ref("i"), ref("j")}), k_env, "x[k, j]"},
      {idx("x", {lit_idx(3)}), Value(), "x[3]"},
      {idx("x", {}), Value(), "x[]"},
      {name("x"), k_env, "x"},
      {field(typed_base("p", "T"), "b"), Value(), "p[1]"},
      {field(typed_base("p", "T"), "c"), Value(), "p['c']"},
      {field(name("p"), "b"), Value(), "p['b']"},
      {field(typed_base("p", "U"), "b"), Value(), "p['b']"},
      {node({{"type", "boolean_literal"}}), Value(), "False"},
      {bool_lit(true), Value(), "True"},
      {minl({num(1), name("x")}), Value(), "min(1, x)"},
      {node({{"type", "maxl"}}), Value(), "max()"},
      {str_lit("abc"), Value(), "'abc'"},
      {and_(name("a"), name("b")), Value(),
       "{'type': 'and', 'left': {'type': 'name', 'value': 'a'}, 'right': {'type': 'name', 'value': "
       "'b'}}"},
  };
  for (const auto& [expr, env, text] : cases)
    EXPECT_EQ(gen->_emit_python_expr(expr, env), text) << py_repr(expr);
  // A known node type with a missing part is an error. The fallback to the repr is for unknown
  // types only.
  EXPECT_EQ(error_of([&] {
              gen->_emit_python_expr(node({{"type", "binop"}, {"left", num(1)}, {"op", "+"}}));
            }),
            "KeyError: 'right'");
  EXPECT_EQ(
      error_of([&] { gen->_emit_python_expr(bin("+", num(1), Value(2))); }).rfind("TypeError", 0),
      0u);
}

// This renderer is more lenient about missing parts: an absent operator is written as None, and
// unknown node types, here also boolean literals, give an empty text.
TEST(PythonText, SymbolicRenderer) {
  auto gen = gen_with_type_T();
  // A bare 3 is accepted as an operand of a binary operation. A tuple with one element is written
  // (a), without the trailing comma of Python.
  const std::vector<std::pair<Value, std::string>> cases = {
      {num(1), "1"},
      {node({{"type", "number"}}), "None"},
      {node({{"type", "name"}}), ""},
      {bin("-", name("n"), num(1)), "(n - 1)"},
      {node({{"type", "binop"}, {"left", name("x")}, {"right", num(1)}}), "(x None 1)"},
      {node({{"type", "binop"}, {"op", "+"}, {"left", 3}, {"right", name("x")}}), "(3 + x)"},
      {neg(name("x")), "-(x)"},
      {cond(bin(">", name("c"), num(0)), name("a"), name("b")), "(a if ((c > 0)) else b)"},
      {idx("x", {ref("i")}), "x[i]"},
      {idx("x", {lit_idx(2), ref("j")}), "x[2, j]"},
      {node({{"type", "indexed_name"}, {"name", "x"}}), "x[]"},
      {node({{"type", "name_reference_index"}, {"value", 5}, {"name", "i"}}), "5"},
      {field(typed_base("p", "T"), "b"), "p[1]"},
      {field(typed_base("p", "T"), "c"), "p['c']"},
      {tuple_lit({name("a"), name("b")}), "(a, b)"},
      {tuple_lit({name("a")}), "(a)"},
      {maxl({name("a"), num(2)}), "max(a, 2)"},
      {str_lit("abc"), "'abc'"},
      {bool_lit(true), ""},
      {and_(name("a"), name("b")), ""},
  };
  for (const auto& [expr, text] : cases)
    EXPECT_EQ(gen->_emit_symbolic_expr(expr), text) << py_repr(expr);
  // A range bound as the declaration comment writes it.
  EXPECT_EQ("range(" + gen->_emit_symbolic_expr(num(1)) + ", " +
                gen->_emit_symbolic_expr(bin("-", name("n"), num(1))) + " + 1)",
            "range(1, (n - 1) + 1)");
  // Elements of tuples and of min must be nodes, so the bare 1 raises here although a bare operand
  // was accepted above.
  EXPECT_EQ(
      error_of([&] { gen->_emit_symbolic_expr(tuple_lit({Value(1)})); }).rfind("TypeError", 0), 0u);
  EXPECT_EQ(error_of([&] { gen->_emit_symbolic_expr(minl({Value(1)})); }).rfind("TypeError", 0),
            0u);
}

}  // namespace
}  // namespace zelmar::sparse_emitter::test

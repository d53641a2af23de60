// Columns of connectives over 0/1 columns x and y, each tied by the rows that make it exactly the
// connective's value at every 0/1 point:
//   not x    z + x = 1
//   x and y  z <= x, z <= y, z >= x + y - 1
//   x or y   z >= x, z >= y, z <= x + y
//   x xor y  z >= x - y, z >= y - x, z <= x + y, z <= 2 - x - y
//   x xnor y z >= 1 - x - y, z >= x + y - 1, z <= 1 - x + y, z <= 1 + x - y
// A connective of a column with itself is that column (and, or) or a constant (xor: false, xnor:
// true), whose column is fixed by one row.
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

struct Term {
  const std::string& column;
  double coef;
};

// One row over the given columns (each written once).
void bool_row(ConstraintBuildState& st, std::initializer_list<Term> terms, double rhs,
              bool equality) {
  RowBuilder row = st.new_row();
  for (const Term& t : terms) row.set(*st.generator.var_indices.find(t.column), t.coef);
  if (equality)
    st.append_eq_row(row, rhs);
  else
    st.append_ub_row(row, rhs);
}

}  // namespace

std::string ConstraintBuildState::negation_column(const std::string& x) {
  if (const std::string* known = neg_cache.find(x)) return *known;
  std::string z = _new_aux();
  bool_row(*this, {{z, 1.0}, {x, 1.0}}, 1.0, true);
  neg_cache.set(x, z);
  return z;
}

std::string ConstraintBuildState::and_column(const std::string& x, const std::string& y) {
  if (x == y) return x;
  std::string z = _new_aux();
  bool_row(*this, {{z, 1.0}, {x, -1.0}}, 0.0, false);
  bool_row(*this, {{z, 1.0}, {y, -1.0}}, 0.0, false);
  bool_row(*this, {{z, -1.0}, {x, 1.0}, {y, 1.0}}, 1.0, false);
  return z;
}

std::string ConstraintBuildState::or_column(const std::string& x, const std::string& y) {
  if (x == y) return x;
  std::string z = _new_aux();
  bool_row(*this, {{x, 1.0}, {z, -1.0}}, 0.0, false);
  bool_row(*this, {{y, 1.0}, {z, -1.0}}, 0.0, false);
  bool_row(*this, {{z, 1.0}, {x, -1.0}, {y, -1.0}}, 0.0, false);
  return z;
}

std::string ConstraintBuildState::xor_column(const std::string& x, const std::string& y) {
  if (x == y) return constant_column(false);
  std::string z = _new_aux();
  bool_row(*this, {{z, -1.0}, {x, 1.0}, {y, -1.0}}, 0.0, false);
  bool_row(*this, {{z, -1.0}, {x, -1.0}, {y, 1.0}}, 0.0, false);
  bool_row(*this, {{z, 1.0}, {x, -1.0}, {y, -1.0}}, 0.0, false);
  bool_row(*this, {{z, 1.0}, {x, 1.0}, {y, 1.0}}, 2.0, false);
  return z;
}

std::string ConstraintBuildState::xnor_column(const std::string& x, const std::string& y) {
  if (x == y) return constant_column(true);
  std::string z = _new_aux();
  bool_row(*this, {{z, -1.0}, {x, -1.0}, {y, -1.0}}, -1.0, false);
  bool_row(*this, {{z, -1.0}, {x, 1.0}, {y, 1.0}}, 1.0, false);
  bool_row(*this, {{z, 1.0}, {x, 1.0}, {y, -1.0}}, 1.0, false);
  bool_row(*this, {{z, 1.0}, {x, -1.0}, {y, 1.0}}, 1.0, false);
  return z;
}

std::string ConstraintBuildState::constant_column(bool value) {
  std::optional<std::string>& slot = constant_columns[value ? 1 : 0];
  if (slot) return *slot;
  std::string z = _new_aux();
  bool_row(*this, {{z, 1.0}}, value ? 1.0 : 0.0, true);
  slot = z;
  return z;
}

}  // namespace zelmar::sparse_emitter

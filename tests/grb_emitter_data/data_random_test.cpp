// Random tables over ranges with any start and over sets of texts and numbers, given as nested
// lists or with a keyed first level in a shuffled order: Python, running the section's lines,
// binds every table to the mapping from its labels to its cells, built here cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data_support.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::grb_emitter::data_testing {
namespace {

struct RandomDim {
  Value node;                 // the declared dimension
  std::vector<Value> labels;  // its labels in order
};

TEST(DataRandom, PythonBindsEveryTableToItsLabelledCells) {
  std::mt19937 rng(20270101);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::vector<Value> texts = {"a", "b b",  "it's", "say \"hi\"", "\xF0\x9F\x98\x80",
                                    "é", "x\\y", "true", "None",       "0"};
  std::vector<Value> decls;
  Value data = Value::dict();
  std::vector<std::string> names;
  std::vector<Value> expected;
  int sets = 0;
  for (int p = 0; p < 24; ++p) {
    const int ndims = pick(2, 3);
    std::vector<RandomDim> dims;
    for (int d = 0; d < ndims; ++d) {
      RandomDim dim;
      if (pick(0, 1) == 0) {
        const int start = pick(-3, 4), size = pick(1, 3);
        dim.node = range_index(start, start + size - 1);
        for (int k = 0; k < size; ++k) dim.labels.push_back(Value(start + k));
      } else {
        const std::string set_name = "S" + std::to_string(sets++);
        std::vector<Value> pool = texts;
        if (pick(0, 1)) pool = {Value(7), Value(-2), Value(40), Value(3)};
        std::shuffle(pool.begin(), pool.end(), rng);
        pool.resize(static_cast<std::size_t>(pick(1, 3)));
        dim.labels = pool;
        dim.node = set_dim(set_name);
        decls.push_back(typed_set(set_name));
        data.set(set_name, Value::list(pool));
      }
      dims.push_back(dim);
    }
    // Cells: nested lists, one level per dimension, numbers of every kind.
    Value cells_expected = Value::dict();
    std::function<Value(std::size_t, std::vector<Value>&)> make = [&](std::size_t d,
                                                                      std::vector<Value>& key) {
      std::vector<Value> row;
      for (const Value& label : dims[d].labels) {
        key.push_back(label);
        if (d + 1 == dims.size()) {
          Value cell = pick(0, 2) == 0 ? Value(pick(-9, 9)) : Value(pick(-90, 90) / 8.0);
          cells_expected.set(Value::tuple(key), cell);
          row.push_back(cell);
        } else {
          row.push_back(make(d + 1, key));
        }
        key.pop_back();
      }
      return Value::list(std::move(row));
    };
    std::vector<Value> key;
    Value table = make(0, key);
    // Half of the tables key their first level, in a shuffled order.
    if (pick(0, 1)) {
      std::vector<std::size_t> order(dims[0].labels.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), rng);
      Value keyed = Value::dict();
      Value reordered = Value::dict();
      for (std::size_t i : order) {
        keyed.set(dims[0].labels[i], table[i]);
        for (const auto& [k, v] : cells_expected.as_dict())
          if (k[0] == dims[0].labels[i]) reordered.set(k, v);
      }
      table = keyed;
      cells_expected = reordered;
    }
    std::vector<Value> dim_nodes;
    dim_nodes.reserve(dims.size());
    for (const RandomDim& dim : dims) dim_nodes.push_back(dim.node);
    const std::string name = "t" + std::to_string(p);
    decls.push_back(param(name, dim_nodes));
    data.set(name, table);
    names.push_back(name);
    expected.push_back(cells_expected);
  }
  Section s = section_with(model(decls), data);
  auto shown = python_values(s.text(), names);
  ASSERT_EQ(shown["!exit"], "0") << s.text();
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(shown[names[i]], py_repr(expected[i])) << names[i] << "\n" << s.text();
}

}  // namespace
}  // namespace zelmar::grb_emitter::data_testing

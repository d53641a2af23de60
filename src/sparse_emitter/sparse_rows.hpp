// Sparse rows of the linear program.
//
// Constraint rows are described, and observed, as dense rows with one entry per column. They are
// held sparsely: a row keeps only its non-vanishing entries, in increasing column order, which are
// exactly the entries a scan of the dense row from column 0 upward would keep.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "shared_types/ordered_map.hpp"

namespace zelmar::sparse_emitter {

// An entry of a sparse row: column position and value.
using RowEntry = std::pair<std::int64_t, double>;
using SparseRow = std::vector<RowEntry>;

// Magnitude at or below which a row entry is not kept.
inline constexpr double ROW_ENTRY_EPS = 1e-12;
// Whether a finished row keeps an entry of this value (a NaN is kept: it is no vanishing
// coefficient, and the build reports it).
inline bool row_keeps(double value) { return !(std::fabs(value) <= ROW_ENTRY_EPS); }
// Puts finished entries in increasing column order (rows of sums over a variable's grid arrive
// in that order already).
void order_by_column(SparseRow& entries);

// One row under construction over `num_cols` columns: what a dense row of zeros receives, entry
// by entry. Positions follow Python list indexing (a negative position counts from the end; one
// outside the row raises IndexError).
class RowBuilder {
 public:
  explicit RowBuilder(std::size_t num_cols) : num_cols_(num_cols) {}

  std::size_t num_cols() const { return num_cols_; }
  // row[col] += value
  void add(std::int64_t col, double value);
  // row[col] = value
  void set(std::int64_t col, double value);
  // row[col] (0.0 where nothing was put)
  double get(std::int64_t col) const;
  // The entries a dense scan keeps: increasing column order, |value| > ROW_ENTRY_EPS (and NaN).
  SparseRow finish() const;

 private:
  std::int64_t position(std::int64_t col, bool assigning) const;
  // The entry of column `p`, or null; and the entry made for it (0.0) when there is none.
  double* find(std::int64_t p);
  const double* find(std::int64_t p) const;
  double& get_or_insert(std::int64_t p);
  void index_entry(std::size_t k);

  std::size_t num_cols_;
  // What the dense row received, by column, in the order columns first received something. A
  // row can span every column, so past a short scan the columns are found through a flat
  // open-addressing index (0 empty, else entry + 1; a power of two in size, at most half full).
  std::vector<RowEntry> entries_;
  std::vector<std::uint32_t> index_;
};

// A list of rows of one width, as the generator keeps the equality or the inequality system of the
// last constraint build: row r, column j reads 0.0 unless the row holds an entry for j.
class SparseRowMatrix {
 public:
  SparseRowMatrix() = default;

  // The rows that triplets (rows[k], cols[k], data[k]) describe over `num_rows` x `num_cols`; a
  // later triplet for the same place replaces an earlier one, as assignments into a dense copy do.
  static SparseRowMatrix from_triplets(std::size_t num_rows, std::size_t num_cols,
                                       const std::vector<std::int64_t>& rows,
                                       const std::vector<std::int64_t>& cols,
                                       const std::vector<double>& data);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Width of the rows (the number of columns when they were made).
  std::size_t num_cols() const { return num_cols_; }
  const SparseRow& row(std::size_t r) const { return rows_.at(r); }
  const std::vector<SparseRow>& rows() const { return rows_; }
  // The entry at (r, j), 0.0 where the row has none.
  double at(std::size_t r, std::int64_t j) const;
  // Appends a row (entries in increasing column order). The width grows to cover it.
  void append_row(SparseRow row, std::size_t width);
  void clear() {
    rows_.clear();
    num_cols_ = 0;
  }

 private:
  std::vector<SparseRow> rows_;
  std::size_t num_cols_ = 0;
};

}  // namespace zelmar::sparse_emitter

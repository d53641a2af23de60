#include "platform/solve_runner/program_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::detail {

namespace {

// The binary file, written through a buffer of a megabyte: the arrays are copied in piece by
// piece rather than joined whole beside the program.
class BinaryWriter {
 public:
  explicit BinaryWriter(const std::string& path) : path_(path) {
    fd_ = FdGuard(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd_.get() < 0) throw_os_error(errno, path);
    buffer_.reserve(kChunk);
  }

  // Appends `bytes` bytes at `data` (starting at a multiple of 8) and records them in `layout`
  // under `name` as [offset, count].
  void add(nlohmann::json& layout, const char* name, const void* data, std::size_t count,
           std::size_t item_size) {
    layout[name] = {offset_, count};
    const auto* p = static_cast<const char*>(data);
    std::size_t left = count * item_size;
    while (left > 0) {
      const std::size_t take = std::min(left, kChunk - buffer_.size());
      buffer_.append(p, take);
      p += take;
      left -= take;
      if (buffer_.size() == kChunk) flush();
    }
    offset_ += count * item_size;
    const std::size_t pad = (8 - offset_ % 8) % 8;
    buffer_.append(pad, '\0');
    offset_ += pad;
  }

  // Where the next array starts.
  std::size_t offset() const { return offset_; }

  void finish() {
    flush();
    if (fd_.close_now() != 0) throw_os_error(errno, path_);
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;
  void flush() {
    write_all(fd_.get(), buffer_, path_);
    buffer_.clear();
  }
  std::string path_;
  FdGuard fd_;
  std::string buffer_;
  std::size_t offset_ = 0;
};

template <class T>
void add_array(BinaryWriter& out, nlohmann::json& layout, const char* name,
               const std::vector<T>& xs) {
  out.add(layout, name, xs.data(), xs.size(), sizeof(T));
}

}  // namespace

ProgramNames write_program_files(const std::string& folder,
                                 const program::LoweredProgram& program) {
  nlohmann::json layout = nlohmann::json::object();
  BinaryWriter bin(folder + "/program.bin");
  // Every number travels as the 8 bytes of its int64 or float64 in this machine's order, which
  // is the one the harness reads on the same machine.
  add_array(bin, layout, "c", program.col_cost);
  const double offset[1] = {program.offset};
  bin.add(layout, "offset", offset, 1, sizeof(double));
  std::vector<double> bounds(2 * program.num_col());
  for (std::size_t k = 0; k < program.num_col(); ++k) {
    bounds[2 * k] = program.col_lower[k];
    bounds[2 * k + 1] = program.col_upper[k];
  }
  add_array(bin, layout, "bounds", bounds);
  std::vector<double>().swap(bounds);
  const std::vector<std::int64_t> integrality(program.integrality.begin(),
                                              program.integrality.end());
  add_array(bin, layout, "integrality", integrality);
  const struct {
    const char* prefix;
    const program::LoweredRows& rows;
  } kinds[] = {{"A_eq", program.eq}, {"A_ub", program.ub}};
  for (const auto& [prefix, rows] : kinds) {
    const std::string p = prefix;
    add_array(bin, layout, (p + "_rows").c_str(), rows.row_index);
    add_array(bin, layout, (p + "_cols").c_str(), rows.col_index);
    add_array(bin, layout, (p + "_data").c_str(), rows.value);
  }
  add_array(bin, layout, "b_eq", program.eq.side);
  add_array(bin, layout, "b_ub", program.ub.side);
  // The names joined by line feeds; when a name holds one, the length of each in characters too.
  std::string names;
  std::size_t length = 0;
  bool any_line_feed = false;
  for (const std::string& name : program.col_names) {
    length += name.size() + 1;
    any_line_feed = any_line_feed || name.find('\n') != std::string::npos;
  }
  names.reserve(length);
  for (std::size_t k = 0; k < program.col_names.size(); ++k) {
    if (k) names += '\n';
    names += program.col_names[k];
  }
  ProgramNames place;
  place.offset = bin.offset();
  place.bytes = names.size();
  place.count = program.col_names.size();
  place.split = !any_line_feed;
  bin.add(layout, "var_names", names.data(), names.size(), 1);
  std::string().swap(names);
  std::vector<std::int64_t> lengths;
  if (any_line_feed)
    for (const std::string& name : program.col_names)
      lengths.push_back(static_cast<std::int64_t>(utf8_length(name)));
  add_array(bin, layout, "name_lengths", lengths);
  bin.finish();
  place.file_bytes = bin.offset();

  write_text_file(folder + "/block.py", program.block);

  nlohmann::json spec = {
      {"arrays", layout},
      {"columns", program.num_col()},
      {"eq_rows", program.eq.num_row()},
      {"ub_rows", program.ub.num_row()},
      {"integrality", !program.integrality.empty()},
      {"names_split", !any_line_feed},
  };
  // The sense goes as its bytes (strict UTF-8, which the generator checked).
  spec["sense"] = program.sense;
  write_text_file(folder + "/program.json", spec.dump());
  return place;
}

std::vector<std::string_view> read_program_names(const RunFiles& files, const ProgramNames& place,
                                                 std::string& storage) {
  if (!place.split) throw unreadable_result("program names");
  const RunFile file = files.open("program.bin");
  if (file.size != place.file_bytes) {
    throw unreadable_result("program.bin holds " + std::to_string(file.size) + " bytes, not the " +
                            std::to_string(place.file_bytes) + " written");
  }
  files.read(file, place.offset, place.bytes, storage);
  std::vector<std::string_view> names;
  names.reserve(place.count);
  const std::string_view all(storage);
  std::size_t start = 0;
  while (names.size() + 1 < place.count) {
    const std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) throw unreadable_result("program names");
    names.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (place.count > 0) names.push_back(all.substr(start));
  return names;
}

}  // namespace zelmar::platform::detail

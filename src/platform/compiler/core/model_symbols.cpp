/*
 * Answers lookups about declared names and their dimensions. A dimension over a set takes its size
 * and element type from the Symbol it points to, which counts and finds elements in its list
 * value. SymbolTable owns the symbols and hands out plain pointers.
 */
#include "platform/compiler/core/model_symbols.hpp"

namespace zelmar::platform::mod {

std::string Type::describe() const {
  switch (base) {
    case Base::Int:
      return plus ? "int+" : "int";
    case Base::Float:
      return plus ? "float+" : "float";
    case Base::String:
      return "string";
    case Base::Bool:
      return "boolean";
    case Base::Tuple:
      return tuple ? tuple->name : "tuple";
    case Base::Unknown:
      break;
  }
  return "value";
}

int TupleTypeInfo::field_index(std::string_view field) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == field) return static_cast<int>(i);
  return -1;
}

std::size_t DimInfo::size() const {
  if (kind == Kind::Set) return set ? set->set_size() : 0;
  if (hi < lo) return 0;
  // The subtraction is unsigned because hi - lo can overflow int64; 1..3 gives 2 + 1 = 3.
  return static_cast<std::size_t>(static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo)) +
         1;
}

Type DimInfo::element_type() const {
  if (kind == Kind::Set && set) return set->type;
  return Type::of(Type::Base::Int);
}

std::size_t Symbol::set_size() const { return value.is_list() ? value.size() : 0; }

std::optional<std::size_t> Symbol::position_of(const Value& element) const {
  if (!value.is_list()) return std::nullopt;
  // The index is built once and not refreshed, so value must be final before the first call.
  // emplace keeps the first position of a repeated element.
  if (!positions_) {
    positions_ = std::make_unique<std::unordered_map<Value, std::size_t, PyHash, PyEq>>();
    const auto& items = value.items();
    positions_->reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) positions_->emplace(items[i], i);
  }
  auto it = positions_->find(element);
  if (it == positions_->end()) return std::nullopt;
  return it->second;
}

Symbol* SymbolTable::find(std::string_view name) {
  auto it = map_.find(std::string(name));
  return it == map_.end() ? nullptr : it->second.get();
}

const Symbol* SymbolTable::find(std::string_view name) const {
  auto it = map_.find(std::string(name));
  return it == map_.end() ? nullptr : it->second.get();
}

Symbol& SymbolTable::add(std::unique_ptr<Symbol> s) {
  Symbol& ref = *s;
  // Symbols live on the heap, so references survive growth of the map; adding a name again
  // destroys the earlier symbol.
  map_[s->name] = std::move(s);
  return ref;
}

}  // namespace zelmar::platform::mod

// The nlohmann::json conversions used at the edges.
#include "shared_types/json.hpp"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar {

namespace {

// The JSON key text of a dict key, as json.dumps writes it.
std::string key_text(const Value& k) {
  switch (k.kind()) {
    case Kind::Str:
      return k.as_str();
    case Kind::Float: {
      double d = k.as_float();
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      return py_float_repr(d);
    }
    case Kind::Bool:
      return k.as_bool() ? "true" : "false";
    case Kind::None:
      return "null";
    case Kind::Int:
      return py_repr(k);
    default:
      throw TypeError(std::string("keys must be str, int, float, bool or None, not ") +
                      k.type_name());
  }
}

// A scalar's JSON form.
nlohmann::json scalar_to_json(const Value& v, const ToJsonOptions& options) {
  switch (v.kind()) {
    case Kind::Bool:
      return v.as_bool();
    case Kind::Int:
      return v.as_int();
    case Kind::Float: {
      const double d = v.as_float();
      if (options.non_finite_as_text && !std::isfinite(d)) return py_float_repr(d);
      return d;
    }
    case Kind::Str:
      return v.as_str();
    default:
      return nullptr;
  }
}

// Values to nlohmann::json with an explicit stack of open containers, so a tree of any height
// converts in constant native stack (the edges receive what outside parties send).
class ToJson {
 public:
  explicit ToJson(const ToJsonOptions& options) : options_(options) {}

  nlohmann::json convert(const Value& root) {
    if (!is_container(root)) return scalar_to_json(root, options_);
    nlohmann::json out;
    open(root, out);
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.next == f.src.size()) {
        open_.erase(f.src.identity());
        stack_.pop_back();
        continue;
      }
      std::size_t i = f.next++;
      // Depth first: a parent is not touched while a child is open, so `slot` stays valid.
      nlohmann::json* slot = nullptr;
      const Value* child = nullptr;
      if (f.src.is_dict()) {
        const auto& kv = *(f.src.as_dict().begin() + static_cast<std::ptrdiff_t>(i));
        const Value& key = kv.first;
        slot = &(*f.dst)[options_.keys_as_str && !key.is_str() ? py_str(key) : key_text(key)];
        child = &kv.second;
      } else {
        child = &f.src.items()[i];
        f.dst->push_back(nullptr);
        slot = &f.dst->back();
      }
      if (is_container(*child))
        open(*child, *slot);
      else
        *slot = scalar_to_json(*child, options_);
    }
    return out;
  }

 private:
  struct Frame {
    Value src;
    nlohmann::json* dst;
    std::size_t next;
  };
  static bool is_container(const Value& v) { return v.is_sequence() || v.is_dict(); }
  void open(const Value& v, nlohmann::json& dst) {
    if (!open_.insert(v.identity()).second) throw ValueError("Circular reference detected");
    if (v.is_dict()) {
      dst = nlohmann::json::object();
    } else {
      dst = nlohmann::json::array();
      dst.get_ref<nlohmann::json::array_t&>().reserve(v.size());
    }
    stack_.push_back(Frame{v, &dst, 0});
  }
  const ToJsonOptions& options_;
  std::vector<Frame> stack_;
  std::unordered_set<const void*> open_;
};

// A JSON scalar's value.
Value scalar_from_json(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw OverflowError("integer out of range: " + std::to_string(u));
      return Value(static_cast<std::int64_t>(u));
    }
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::binary:
      throw TypeError("JSON binary values have no Python form");
    default:
      return Value();
  }
}

// nlohmann::json to Values with an explicit stack, like ToJson.
Value from_json_iterative(const nlohmann::json& root) {
  struct Frame {
    const nlohmann::json* src;
    Value dst;
    nlohmann::json::const_iterator next;
  };
  std::vector<Frame> stack;
  auto open = [&stack](const nlohmann::json& j) {
    Value v;
    if (j.is_object()) {
      auto d = Dict::make();
      d->reserve(j.size());
      v = Value(std::move(d));
    } else {
      std::vector<Value> items;
      items.reserve(j.size());
      v = Value::list(std::move(items));
    }
    stack.push_back(Frame{&j, v, j.cbegin()});
    return v;
  };
  if (!root.is_structured()) return scalar_from_json(root);
  Value out = open(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.src->cend()) {
      stack.pop_back();
      continue;
    }
    auto at = f.next++;
    Value dst = f.dst;  // `f` is not used past open(), which may move the stack
    Value child = at->is_structured() ? open(*at) : scalar_from_json(*at);
    if (dst.is_dict())
      dst.as_dict().set(Value(at.key()), std::move(child));
    else
      dst.as_list().items.push_back(std::move(child));
  }
  return out;
}

}  // namespace

nlohmann::json to_json(const Value& v, const ToJsonOptions& options) {
  return ToJson(options).convert(v);
}

Value from_json(const nlohmann::json& j) { return from_json_iterative(j); }

}  // namespace zelmar

// Parameter values from the data mapping, and the evaluation of one parameter index.
#include "shared_types/pytext.hpp"
#include "shared_types/refusal_text.hpp"
#include "shared_types/script_text.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/index_arith.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/name_resolution.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool is_kv_key(const Value& v) { return v.is_sequence() || v.is_str(); }
Value kv_key(const Value& v) { return v.is_sequence() ? Value::tuple(v.items()) : v; }

// A list that spells a mapping: [k, v, k, v, ...] or [[k, v], [k, v], ...]; None otherwise.
Value key_value_list_as_dict(const Value& list) {
  const std::vector<Value>& items = list.items();
  const std::size_t n = items.size();
  if (n >= 2 && n % 2 == 0) {
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; i += 2)
      ok = is_kv_key(items[i]) && items[i + 1].is_number();
    if (ok) {
      Value out = Value::dict();
      for (std::size_t i = 0; i < n; i += 2) out.set(kv_key(items[i]), items[i + 1]);
      return out;
    }
  }
  for (const Value& pair : items) {
    if (!pair.is_sequence() || pair.size() != 2 || !is_kv_key(pair[0]) || !pair[1].is_number())
      return Value();
  }
  Value out = Value::dict();
  for (const Value& pair : items) out.set(kv_key(pair[0]), pair[1]);
  return out;
}

// Could `t` be read as a Python literal? (A cheap test, to keep labels off the literal reader.)
bool could_be_literal(const std::string& t) {
  if (t.empty()) return false;
  char c = t[0];
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '\'' || c == '"' ||
      c == '(' || c == '[' || c == '{')
    return true;
  if (t.rfind("True", 0) == 0 || t.rfind("False", 0) == 0 || t.rfind("None", 0) == 0) return true;
  // String prefixes (r'..', b"..", rb'..').
  std::size_t i = 0;
  while (i < t.size() && i < 2 && std::string_view("rRuUbBfF").find(t[i]) != std::string_view::npos)
    ++i;
  return i > 0 && i < t.size() && (t[i] == '\'' || t[i] == '"');
}

// First position of dimension p of a parameter's positional data: the declared range's start (1
// without one, or when the declaration cannot say).
std::int64_t compute_list_start(SciPyCSCCodeGenerator& gen, const std::string& name,
                                std::size_t p) {
  std::int64_t start = 1;
  try {
    Value decl = find_decl_fast(gen, Value(name));
    Value dims = field_or_none(decl, "dimensions");
    if (dims.is_list() && dims.size() > p) {
      const Value& dim = dims[p];
      if (node_type(dim) == "range_index")
        start = int_conversion(gen._eval_bound(dim.at("start")));
      else if (node_type(dim) == "named_range_dimension" && dim.at("name").is_str())
        if (auto b = named_range_bounds(gen, dim.at("name").as_str())) start = b->first;
    }
  } catch (const PyError&) {
    start = 1;
  }
  return start;
}

// The same, kept for the rest of a build: every element of a large table asks again.
std::int64_t list_data_start(SciPyCSCCodeGenerator& gen, const std::string& name, std::size_t p) {
  if (lookup_caches(gen).build.depth == 0) return compute_list_start(gen, name, p);
  {
    const auto& known = lookup_caches(gen).build.list_starts;
    auto it = known.find(name);
    if (it != known.end() && it->second.size() > p && it->second[p]) return *it->second[p];
  }
  const std::int64_t start = compute_list_start(gen, name, p);
  auto& starts = lookup_caches(gen).build.list_starts[name];
  if (starts.size() <= p) starts.resize(p + 1);
  starts[p] = start;
  return start;
}

}  // namespace

Value SciPyCSCCodeGenerator::_eval_index(const Value& idx, const Value& env) {
  if (!env.is_dict()) throw TypeError(std::string("env must be a dict, not ") + env.type_name());
  if (!idx.is_str()) return idx;
  const std::string& t = idx.as_str();
  auto lookup = [&](std::string_view name) -> const Value* {
    Value key{std::string(name)};
    if (const Value* v = env.as_dict().find(key)) return v;
    return data_dict.as_dict().find(key);
  };
  auto integral = [](const Value& v) { return normalize_whole(v); };
  // Labels are by far the most common texts: a plain identifier is no literal and no numeral, so
  // only its numeric value (if any) can change it.
  if (is_plain_identifier(t) && !is_python_keyword(t)) {
    const Value* v = lookup(t);
    if (v) {
      if (v->is_int()) return *v;
      if (v->is_bool()) return Value(v->as_int());
      if (v->is_float()) return integral(*v);
    }
    return idx;
  }
  const bool leading_blank = t[0] == ' ' || t[0] == '\t';
  if (!leading_blank && could_be_literal(t)) {
    try {
      return py_literal_eval(t);
    } catch (const PyError&) {
    }
  }
  if (auto v = safe_eval_arith(t, lookup)) return v->is_float() ? integral(*v) : *v;
  if (auto i = int_of_numeral_text(t)) return Value(*i);
  return idx;
}

namespace {

// One run of _resolve_parameter: the parameter's data entry, then the walk of its indices (or the
// scalar), with the debug trace of each step.
class ParameterLookup {
 public:
  ParameterLookup(SciPyCSCCodeGenerator& gen, const std::string& name, const Value& indices,
                  const Value& env)
      : gen_(gen),
        name_(name),
        indices_(indices),
        env_(env),
        log_(sparse_log()),
        debug_(log_.is_enabled_for(logging::DEBUG)) {}

  // The data entry of the parameter ("name__map" before "name"); a flat key-value list that an
  // indexed read needs as a mapping is converted in the data once.
  Value entry() {
    const Value key{name_};
    const Value map_key{name_ + "__map"};
    Value entry =
        gen_.data_dict.has(map_key) ? gen_.data_dict.at(map_key) : gen_.data_dict.get(key);
    if (entry.is_list() && !indices_.is_none()) {
      try {
        Value converted = key_value_list_as_dict(entry);
        if (!converted.is_none()) {
          gen_.data_dict.set(key, converted);
          forget_build_answers(gen_);
          entry = converted;
          if (debug_)
            log_.debug("[resolve_parameter] Converted flat KV list to dict for param '" + name_ +
                       "': " + printed(converted));
        }
      } catch (const PyError&) {
      }
    }
    if (debug_)
      log_.debug("[resolve_parameter] Lookup param: " + name_ + ", indices=" + printed(indices_) +
                 ", val=" + printed(entry) + ", env=" + printed(env_));
    return entry;
  }

  // The element the indices name; nullopt where the walk fails (other than outside the domain,
  // which raises) or ends on a value no parameter holds.
  std::optional<LookupResult> indexed(const Value& entry) {
    try {
      const std::vector<Value>& idxs = indices_.items();
      if (entry.is_dict() && has_tuple_key(lookup_caches(gen_), entry)) {
        std::vector<Value> evaluated;
        evaluated.reserve(idxs.size());
        for (const Value& idx : idxs) evaluated.push_back(gen_._eval_index(idx, env_));
        Value tkey = evaluated.size() == 1 && evaluated[0].is_tuple()
                         ? evaluated[0]
                         : Value::tuple(std::move(evaluated));
        if (const Value* hit = entry.as_dict().find(tkey)) return found(*hit, true);
      }
      Value cur = entry;
      for (std::size_t p = 0; p < idxs.size(); ++p) cur = step(cur, idxs[p], p);
      if (auto r = found(cur, false)) return r;
    } catch (const DomainError&) {
      throw;
    } catch (const PyError& e) {
      if (debug_)
        log_.debug(std::string("[resolve_parameter] Exception during lookup: ") + e.what());
    }
    return std::nullopt;
  }

  // A parameter read without indices: a text, a boolean or a number.
  std::optional<LookupResult> scalar(const Value& entry) {
    if (entry.is_str() || entry.is_bool()) {
      if (debug_)
        log_.debug("[resolve_parameter] Found scalar non-numeric param: " + py_repr(entry));
      return LookupResult{false, entry, false};
    }
    if (entry.is_number()) {
      if (debug_) log_.debug("[resolve_parameter] Found scalar param: " + printed(entry));
      return LookupResult{false, Value(entry.as_float()), false};
    }
    return std::nullopt;
  }

  [[noreturn]] void not_found() {
    if (debug_)
      log_.debug("[resolve_parameter] Param not found: " + name_ +
                 ", indices=" + printed(indices_));
    throw SemanticError("Parameter or variable '" + name_ + "' with indices " + printed(indices_) +
                        " not found in environment.");
  }

 private:
  std::optional<LookupResult> found(const Value& v, bool whole_key) {
    if (v.is_number()) {
      if (debug_) log_.debug("[resolve_parameter] Found numeric param: " + printed(v));
      return LookupResult{false, Value(v.as_float()), false};
    }
    if (v.is_str()) {
      if (debug_) log_.debug("[resolve_parameter] Found scalar indexed param: " + py_repr(v));
      return LookupResult{false, v, false};
    }
    if (v.is_dict()) {
      if (debug_) log_.debug("[resolve_parameter] Found dict param: " + printed(v));
      return LookupResult{false, v, false};
    }
    if (v.is_sequence()) {
      if (debug_) log_.debug("[resolve_parameter] Found list/tuple param: " + printed(v));
      return LookupResult{false, v, false};
    }
    if (whole_key) return LookupResult{false, v, false};
    return std::nullopt;
  }

  // The element of `cur` at index `idx`, the index of dimension `p`.
  Value step(const Value& cur, const Value& idx, std::size_t p) {
    // A text that is itself a key is that element ("1", "n" or "a+b" of a set of texts); only
    // other texts are read as index expressions.
    if (cur.is_dict() && idx.is_str()) {
      if (const Value* element = cur.as_dict().find(idx)) return *element;
    }
    Value e = gen_._eval_index(idx, env_);
    if (debug_)
      log_.debug("[resolve_parameter] Index eval: idx=" + printed(idx) +
                 ", idx_eval=" + printed(e) + ", v=" + printed(cur) + ", env=" + printed(env_));
    if (cur.is_dict()) {
      if (debug_) {
        std::vector<Value> keys;
        for (const auto& kv : cur.as_dict()) keys.push_back(kv.first);
        log_.debug("[resolve_parameter] Dict lookup: v[" + printed(e) +
                   "] (keys=" + printed(Value::list(std::move(keys))) + ")");
      }
      return cur.at(e);
    }
    e = normalize_whole(e);
    if (!(e.is_int() || e.is_bool())) {
      if (debug_)
        log_.debug("[resolve_parameter] Non-int index: idx_eval=" + printed(e) +
                   " (type=" + class_text(e) + ")");
      throw ValueError("Index '" + printed(idx) + "' could not be resolved to int (got " +
                       py_repr(e) + ") for param '" + name_ + "' with env=" + printed(env_));
    }
    const std::int64_t position = e.as_int();
    if (cur.is_list()) {
      const std::int64_t start = list_data_start(gen_, name_, p);
      const std::int64_t len = static_cast<std::int64_t>(cur.size());
      const std::int64_t offset = position - start;
      if (debug_)
        log_.debug("[resolve_parameter] List lookup with start=" + std::to_string(start) + ": v[" +
                   std::to_string(offset) + "] (len=" + std::to_string(len) + ")");
      // Positions outside the list are outside the domain, never counted from the end.
      if (offset < 0 || offset >= len)
        throw DomainError(refusal_text::out_of_domain(
            name_, indices_.items(), {refusal_text::outside_range(e, start, start + len - 1)}));
      return cur[static_cast<std::size_t>(offset)];
    }
    if (debug_)
      log_.debug("[resolve_parameter] List/dict lookup: v[" + std::to_string(position) +
                 "] (type=" + class_text(cur) + ")");
    if (cur.is_tuple()) {
      if (position < 0 || position >= static_cast<std::int64_t>(cur.size()))
        throw IndexError("tuple index out of range");
      return cur[static_cast<std::size_t>(position)];
    }
    if (cur.is_str()) {
      if (position < 0 || position >= static_cast<std::int64_t>(cur.as_str().size()))
        throw IndexError("string index out of range");
      return Value(cur.as_str().substr(static_cast<std::size_t>(position), 1));
    }
    throw TypeError(std::string("'") + cur.type_name() + "' object is not subscriptable");
  }

  SciPyCSCCodeGenerator& gen_;
  const std::string& name_;
  const Value& indices_;
  const Value& env_;
  logging::Logger& log_;
  const bool debug_;
};

}  // namespace

std::optional<LookupResult> SciPyCSCCodeGenerator::_resolve_parameter(
    const std::string& name, const Value& indices, const Value& env,
    bool /*default_zero_if_missing: a miss is always an error*/) {
  if (!indices.is_none() && !indices.is_list())
    throw TypeError(std::string("indices must be a list or None, not ") + indices.type_name());
  if (!env.is_dict()) throw TypeError(std::string("env must be a dict, not ") + env.type_name());
  ParameterLookup lookup(*this, name, indices, env);
  const Value entry = lookup.entry();
  if (!entry.is_none()) {
    if (!indices.is_none()) {
      if (auto r = lookup.indexed(entry)) return r;
    } else if (auto r = lookup.scalar(entry)) {
      return r;
    }
  }
  lookup.not_found();
}

Value positional_data(SciPyCSCCodeGenerator& gen, const std::string& name) {
  if (!gen.data_dict.is_dict()) return Value();
  const Dict& data = gen.data_dict.as_dict();
  const Value* entry = data.find(Value(name + "__map"));
  if (!entry) entry = data.find(Value(name));
  if (!entry || !entry->is_list()) return Value();
  // A list that spells a mapping is converted (in the data) by the general path.
  try {
    if (!key_value_list_as_dict(*entry).is_none()) return Value();
  } catch (const PyError&) {
  }
  return *entry;
}

std::int64_t positional_start(SciPyCSCCodeGenerator& gen, const std::string& name,
                              std::size_t dimension) {
  return list_data_start(gen, name, dimension);
}

std::optional<double> positional_parameter_value(SciPyCSCCodeGenerator& gen,
                                                 const std::string& name,
                                                 const std::vector<Value>& indices) {
  // The default resolution tries the columns first; a name that no column begins with cannot be
  // one, and then only the declaration's domain check remains, which a parameter passes.
  if (gen.var_indices.may_have_indexed_names(name)) return std::nullopt;
  const Value entry = positional_data(gen, name);
  if (entry.is_none()) return std::nullopt;
  const Value* cur = &entry;
  for (std::size_t p = 0; p < indices.size(); ++p) {
    const Value& e = indices[p];
    if (!(e.is_int() || e.is_bool()) || !cur->is_list()) return std::nullopt;
    const std::int64_t offset = e.as_int() - list_data_start(gen, name, p);
    const std::vector<Value>& items = cur->items();
    if (offset < 0 || offset >= static_cast<std::int64_t>(items.size())) return std::nullopt;
    cur = &items[static_cast<std::size_t>(offset)];
  }
  if (!cur->is_number()) return std::nullopt;
  return cur->as_float();
}

}  // namespace zelmar::sparse_emitter

/*
 * Implements a dynamically typed value that behaves like Python's built-in types. Containers sit
 * behind shared pointers, so copying a Value shares them and clone makes a deep copy. Equality,
 * ordering and hashing treat bool, int and float as one numeric family, and these functions must
 * agree: values that compare equal have to hash alike. Accessors throw a TypeError on the wrong
 * kind. Container destructors pass nested containers to a list kept per thread instead of
 * recursing into them.
 */
#include "shared_types/value.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "shared_types/errors.hpp"
#include "shared_types/py_sort.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar {

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::None:
      return "NoneType";
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float";
    case Kind::Str:
      return "str";
    case Kind::List:
      return "list";
    case Kind::Tuple:
      return "tuple";
    case Kind::Dict:
      return "dict";
  }
  return "object";
}

Value Value::list(std::vector<Value> items) {
  return Value(std::make_shared<List>(std::move(items)));
}
Value Value::list(std::initializer_list<Value> items) { return list(std::vector<Value>(items)); }
Value Value::tuple(std::vector<Value> items) {
  return Value(std::make_shared<Tuple>(std::move(items)));
}
Value Value::tuple(std::initializer_list<Value> items) { return tuple(std::vector<Value>(items)); }
Value Value::dict() { return Value(std::make_shared<Dict>()); }
Value Value::dict(std::initializer_list<std::pair<Value, Value>> items) {
  auto d = std::make_shared<Dict>();
  for (const auto& kv : items) d->set(kv.first, kv.second);
  return Value(std::move(d));
}

// Reaches into a Value for what only the containers' destructors need.
struct ValueAccess {
  // Whether `v` holds the last reference to a container, which dropping `v` would destroy.
  static bool last_reference(const Value& v) noexcept {
    // Cases 5 to 7 are the positions of the shared pointers in the variant, so reordering its
    // alternatives means changing them here too.
    switch (v.v_.index()) {
      case 5:
        return std::get<5>(v.v_).use_count() == 1;
      case 6:
        return std::get<6>(v.v_).use_count() == 1;
      case 7:
        return std::get<7>(v.v_).use_count() == 1;
      default:
        return false;
    }
  }
};

namespace {

// The containers waiting to be destroyed by the outermost container destruction running on this
// thread (null when none runs).
thread_local std::vector<Value>* t_doomed = nullptr;

void doom(Value& v, std::vector<Value>& doomed) noexcept {
  // A container that someone else still holds stays where it is; dropping this reference later
  // destroys nothing.
  if (!ValueAccess::last_reference(v)) return;
  try {
    doomed.push_back(std::move(v));
  } catch (...) {
    // No room to defer it: it is destroyed in place, as it would have been anyway.
  }
}

// For a dying container: `each_child` visits its items. Those it holds the last reference to are
// handed to the destruction in progress on this thread; with none in progress, this destruction
// is the outermost and destroys them, and all they hand over in turn, one at a time.
template <class EachChild>
void release_children(EachChild&& each_child) noexcept {
  // Returning without destroying the children is what keeps the call stack shallow: the outermost
  // call further up empties the list.
  if (std::vector<Value>* doomed = t_doomed) {
    each_child([doomed](Value& v) { doom(v, *doomed); });
    return;
  }
  std::vector<Value> doomed;
  t_doomed = &doomed;
  each_child([&doomed](Value& v) { doom(v, doomed); });
  while (!doomed.empty()) {
    // Moved to a local first, because its destructor runs at the end of this step and may push its
    // own children onto doomed, which must not happen inside pop_back. For a list nested 100000
    // deep, each step destroys one level and queues the next.
    Value last = std::move(doomed.back());
    doomed.pop_back();
  }
  // Must be cleared before doomed goes out of scope, or the next container destroyed on this
  // thread would push into a dead vector.
  t_doomed = nullptr;
}

}  // namespace

// The body runs before the member vector is destroyed, so by then the containers held only here
// have normally been moved out of it.
List::~List() {
  release_children([this](auto&& doom_one) {
    for (Value& v : items) doom_one(v);
  });
}

Tuple::~Tuple() {
  release_children([this](auto&& doom_one) {
    for (Value& v : items) doom_one(v);
  });
}

Dict::~Dict() {
  release_children([this](auto&& doom_one) {
    for (auto& entry : *this) {
      // A key that the hash index holds too is not the last reference; it goes with the index.
      doom_one(entry.first);
      doom_one(entry.second);
    }
  });
}

namespace {
[[noreturn]] void kind_error(const Value& v, const char* wanted) {
  throw TypeError(std::string("expected ") + wanted + ", got " + v.type_name());
}
}  // namespace

bool Value::as_bool() const {
  if (auto p = std::get_if<bool>(&v_)) return *p;
  kind_error(*this, "bool");
}
std::int64_t Value::as_int() const {
  if (auto p = std::get_if<std::int64_t>(&v_)) return *p;
  // A bool counts as 0 or 1, as in Python, but a float is refused even when it is whole.
  if (auto p = std::get_if<bool>(&v_)) return *p ? 1 : 0;
  kind_error(*this, "int");
}
double Value::as_float() const {
  if (auto p = std::get_if<double>(&v_)) return *p;
  // An int beyond 2^53 in magnitude may be rounded here, so cmp_numbers compares an int with a
  // float through cmp_int_double instead.
  if (auto p = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*p);
  if (auto p = std::get_if<bool>(&v_)) return *p ? 1.0 : 0.0;
  kind_error(*this, "float");
}
const std::string& Value::as_str() const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  kind_error(*this, "str");
}
// Const covers only the handle: the list returned is shared with the copies of this Value, which
// see a change made through it. The reference is good only while some Value holds the list.
List& Value::as_list() const {
  if (auto p = std::get_if<std::shared_ptr<List>>(&v_)) return **p;
  kind_error(*this, "list");
}
Tuple& Value::as_tuple() const {
  if (auto p = std::get_if<std::shared_ptr<Tuple>>(&v_)) return **p;
  kind_error(*this, "tuple");
}
std::vector<Value>& Value::items() const {
  if (auto p = std::get_if<std::shared_ptr<List>>(&v_)) return (*p)->items;
  if (auto p = std::get_if<std::shared_ptr<Tuple>>(&v_)) return (*p)->items;
  kind_error(*this, "list or tuple");
}
Dict& Value::as_dict() const {
  if (auto p = std::get_if<std::shared_ptr<Dict>>(&v_)) return **p;
  kind_error(*this, "dict");
}
// Gives the container's address, or null for None, numbers and strings, which have no identity of
// their own here.
const void* Value::identity() const noexcept {
  switch (kind()) {
    case Kind::List:
      return std::get<std::shared_ptr<List>>(v_).get();
    case Kind::Tuple:
      return std::get<std::shared_ptr<Tuple>>(v_).get();
    case Kind::Dict:
      return std::get<std::shared_ptr<Dict>>(v_).get();
    default:
      return nullptr;
  }
}

// Containers match by address, other values by kind and content. So 1 and 1.0 are not the same
// object although they compare equal, and a NaN is not the same even as itself.
bool Value::same_object(const Value& other) const noexcept {
  if (kind() != other.kind()) return false;
  if (const void* id = identity()) return id == other.identity();
  return v_ == other.v_;
}

// Copies containers at every depth, dict keys included. A container that appears twice is copied
// twice, so sharing inside the value is lost, and the value must not contain itself.
Value Value::clone() const {
  switch (kind()) {
    case Kind::List: {
      std::vector<Value> out;
      const auto& src = as_list().items;
      out.reserve(src.size());
      for (const auto& x : src) out.push_back(x.clone());
      return list(std::move(out));
    }
    case Kind::Tuple: {
      std::vector<Value> out;
      const auto& src = as_tuple().items;
      out.reserve(src.size());
      for (const auto& x : src) out.push_back(x.clone());
      return tuple(std::move(out));
    }
    case Kind::Dict: {
      auto d = std::make_shared<Dict>();
      const Dict& src = as_dict();
      d->reserve(src.size());
      for (const auto& kv : src) d->set(kv.first.clone(), kv.second.clone());
      return Value(std::move(d));
    }
    default:
      return *this;
  }
}

bool Value::truthy() const noexcept {
  switch (kind()) {
    case Kind::None:
      return false;
    case Kind::Bool:
      return std::get<bool>(v_);
    case Kind::Int:
      return std::get<std::int64_t>(v_) != 0;
    case Kind::Float:
      return std::get<double>(v_) != 0.0;
    case Kind::Str:
      return !std::get<std::string>(v_).empty();
    case Kind::List:
      return !std::get<std::shared_ptr<List>>(v_)->items.empty();
    case Kind::Tuple:
      return !std::get<std::shared_ptr<Tuple>>(v_)->items.empty();
    case Kind::Dict:
      return !std::get<std::shared_ptr<Dict>>(v_)->empty();
  }
  return false;
}

// A missing key and a key stored with None both give None; use has to tell them apart. A value
// that is not a dict throws a TypeError.
Value Value::get(const Value& key) const {
  const Value* p = as_dict().find(key);
  return p ? *p : Value();
}
// The default stands in only for a missing key; a stored None is returned as None.
Value Value::get(const Value& key, const Value& dflt) const {
  const Value* p = as_dict().find(key);
  return p ? *p : dflt;
}
// Returns a reference to the entry inside the dict, not a copy, and throws KeyError when the key
// is missing.
const Value& Value::at(const Value& key) const {
  const Value* p = as_dict().find(key);
  if (!p) throw KeyError(key);
  return *p;
}
bool Value::has(const Value& key) const { return as_dict().contains(key); }
// Can be const because only the shared Dict changes; other Values holding that Dict see the new
// entry.
void Value::set(const Value& key, Value value) const { as_dict().set(key, std::move(value)); }

std::size_t Value::size() const {
  switch (kind()) {
    case Kind::List:
      return as_list().items.size();
    case Kind::Tuple:
      return as_tuple().items.size();
    case Kind::Dict:
      return as_dict().size();
    default:
      // A string ends up here as well: only containers have a size.
      throw TypeError(std::string("object of type '") + type_name() + "' has no len()");
  }
}

const Value& Value::operator[](std::size_t i) const {
  const auto& v = items();
  // The index is unsigned, so Python's negative indexes do not work: -1 arrives as a huge number
  // and raises IndexError.
  if (i >= v.size()) throw IndexError(std::string(type_name()) + " index out of range");
  return v[i];
}

namespace {

// Exact comparison of an int64 with a double: -1, 0, 1; 2 when b is NaN.
int cmp_int_double(std::int64_t a, double b) {
  if (std::isnan(b)) return 2;
  constexpr double two63 = 9223372036854775808.0;
  // Doubles from 2^63 up lie above every int64, and -2^63 is exactly the smallest one. These two
  // tests keep the cast below in range, since casting a double outside it is undefined.
  if (b >= two63) return -1;
  if (b < -two63) return 1;
  double fl = std::floor(b);
  auto bi = static_cast<std::int64_t>(fl);
  // Comparing as integers loses no digits: 2^53 + 1 against the double 2^53 gives 1, although
  // converting the int to double would make them equal. For 3 against 3.5 the floor is 3, neither
  // test holds, and the fraction left over decides.
  if (a < bi) return -1;
  if (a > bi) return 1;
  return fl == b ? 0 : -1;  // a == floor(b) < b
}

bool numeric_kind(Kind k) { return k == Kind::Bool || k == Kind::Int || k == Kind::Float; }

// -1, 0, 1, or 2 for unordered (NaN).
int cmp_numbers(const Value& a, const Value& b) {
  if (a.is_float() || b.is_float()) {
    if (a.is_float() && b.is_float()) {
      double x = a.as_float(), y = b.as_float();
      if (std::isnan(x) || std::isnan(y)) return 2;
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.is_float()) {
      int r = cmp_int_double(b.as_int(), a.as_float());
      // The operands were swapped to put the int first, so the sign is turned back; 2 is kept, as
      // -2 would not be read as unordered.
      return r == 2 ? 2 : -r;
    }
    return cmp_int_double(a.as_int(), b.as_float());
  }
  std::int64_t x = a.as_int(), y = b.as_int();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

bool operator==(const Value& a, const Value& b) {
  Kind ka = a.kind(), kb = b.kind();
  // Numbers compare across kinds, so True, 1 and 1.0 are equal. NaN yields 2 and therefore equals
  // no number.
  if (numeric_kind(ka) && numeric_kind(kb)) return cmp_numbers(a, b) == 0;
  if (ka != kb) return false;
  switch (ka) {
    case Kind::None:
      return true;
    case Kind::Str:
      return a.as_str() == b.as_str();
    case Kind::List:
    case Kind::Tuple: {
      // A container equals itself without a look at its items, even when it holds a NaN.
      if (a.identity() == b.identity()) return true;
      const auto& x = a.items();
      const auto& y = b.items();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!(x[i].same_object(y[i]) || x[i] == y[i])) return false;
      return true;
    }
    case Kind::Dict: {
      if (a.identity() == b.identity()) return true;
      const Dict& x = a.as_dict();
      const Dict& y = b.as_dict();
      if (x.size() != y.size()) return false;
      for (const auto& kv : x) {
        // Entries are found by key, so insertion order does not matter; with equal sizes, finding
        // each key of x in y is enough.
        const Value* other = y.find(kv.first);
        if (!other || !(other->same_object(kv.second) || *other == kv.second)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

namespace {

constexpr std::uint64_t kHashBits = 61;
// This is 2^61 - 1, the prime modulus of CPython's numeric hash on 64-bit builds. hash_int and
// hash_double both reduce by it, which makes an int and an equal float hash alike.
constexpr std::uint64_t kHashModulus = (std::uint64_t{1} << kHashBits) - 1;

std::uint64_t hash_int(std::int64_t n) {
  // Negating as unsigned avoids overflow for the smallest int64: its magnitude 2^63 leaves the
  // remainder 4, so it hashes as -4.
  std::uint64_t mag = n < 0 ? (~static_cast<std::uint64_t>(n) + 1) : static_cast<std::uint64_t>(n);
  std::uint64_t h = mag % kHashModulus;
  if (n < 0) h = ~h + 1;  // negate
  // CPython reserves the hash -1 for errors, so -1 hashes as -2; the two numbers collide and
  // equality tells them apart.
  if (h == static_cast<std::uint64_t>(-1)) h = static_cast<std::uint64_t>(-2);
  return h;
}

// CPython's _Py_HashDouble (NaN hashes as 0 here; Python hashes it by identity).
std::uint64_t hash_double(double v) {
  if (std::isinf(v)) return v > 0 ? 314159 : static_cast<std::uint64_t>(-314159);
  if (std::isnan(v)) return 0;
  int e;
  double m = std::frexp(v, &e);
  int sign = 1;
  if (m < 0) {
    sign = -1;
    m = -m;
  }
  std::uint64_t x = 0;
  while (m != 0.0) {
    // Rotating within 61 bits multiplies by 2^28 modulo 2^61 - 1. Each turn then adds the next 28
    // bits of the mantissa, so a 53-bit double is used up after at most two turns.
    x = ((x << 28) & kHashModulus) | x >> (kHashBits - 28);
    m *= 268435456.0;
    e -= 28;
    auto y = static_cast<std::uint64_t>(m);
    m -= static_cast<double>(y);
    x += y;
    if (x >= kHashModulus) x -= kHashModulus;
  }
  // Brings the exponent into 0..60, which is allowed because 2^61 is 1 under this modulus; the
  // second branch avoids C++'s negative remainders. For 0.5, x is 2^27 and e is -28, which becomes
  // 33, so the rotation gives 2^60.
  e = e >= 0 ? e % static_cast<int>(kHashBits)
             : static_cast<int>(kHashBits) - 1 - ((-1 - e) % static_cast<int>(kHashBits));
  x = ((x << e) & kHashModulus) | x >> (kHashBits - static_cast<std::uint64_t>(e));
  if (sign < 0) x = ~x + 1;
  if (x == static_cast<std::uint64_t>(-1)) x = static_cast<std::uint64_t>(-2);
  return x;
}

}  // namespace

std::size_t py_hash(const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      return 0x5bd1e995u;
    case Kind::Bool:
      return v.as_bool() ? 1 : 0;
    case Kind::Int:
      return hash_int(v.as_int());
    case Kind::Float: {
      double d = v.as_float();
      // A whole float takes the integer path, so 3.0 hashes as 3. The bound lies below 2^63 to
      // keep the cast in range; larger floats go to hash_double, which agrees because of the
      // shared modulus.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
        return hash_int(static_cast<std::int64_t>(d));
      return hash_double(d);
    }
    case Kind::Str:
      // This is the C++ library's hash, so the number is not the one Python gives for the same
      // text.
      return std::hash<std::string>{}(v.as_str());
    case Kind::Tuple: {
      // CPython's tuple hash (xxHash-based).
      constexpr std::uint64_t p1 = 11400714785074694791ULL;
      constexpr std::uint64_t p2 = 14029467366897019727ULL;
      constexpr std::uint64_t p5 = 2870177450012600261ULL;
      std::uint64_t acc = p5;
      const auto& items = v.as_tuple().items;
      for (const auto& it : items) {
        // An unhashable item throws from this call, so a tuple with a list anywhere inside it
        // cannot be hashed either.
        std::uint64_t lane = py_hash(it);
        acc += lane * p2;
        acc = (acc << 31) | (acc >> 33);
        acc *= p1;
      }
      acc += items.size() ^ (p5 ^ 3527539UL);
      if (acc == static_cast<std::uint64_t>(-1)) return 1546275796;
      return acc;
    }
    case Kind::List:
    case Kind::Dict:
      throw TypeError(std::string("unhashable type: '") + v.type_name() + "'");
  }
  return 0;
}

namespace {

[[noreturn]] void order_error(const char* op, const Value& a, const Value& b) {
  throw TypeError(std::string("'") + op + "' not supported between instances of '" + a.type_name() +
                  "' and '" + b.type_name() + "'");
}

// Three-way comparison for ordering; `op` names the operator in the error.
// Returns -1, 0, 1, or 2 for unordered (NaN involved).
int order(const Value& a, const Value& b, const char* op) {
  Kind ka = a.kind(), kb = b.kind();
  if (numeric_kind(ka) && numeric_kind(kb)) return cmp_numbers(a, b);
  // Different kinds have no order unless both are numeric, so a list cannot be compared with a
  // tuple.
  if (ka != kb) order_error(op, a, b);
  switch (ka) {
    case Kind::Str: {
      int c = a.as_str().compare(b.as_str());  // UTF-8 byte order is code point order
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::List:
    case Kind::Tuple: {
      const auto& x = a.items();
      const auto& y = b.items();
      std::size_t n = std::min(x.size(), y.size());
      for (std::size_t i = 0; i < n; ++i) {
        // The first unequal pair decides, and an error names the types of that pair: [1, "a"] <
        // [1, 2] raises for str and int, while [1, "a"] < [2, 3] is settled by 1 and 2.
        if (x[i].same_object(y[i]) || x[i] == y[i]) continue;
        return order(x[i], y[i], op);
      }
      // When one sequence is a prefix of the other, the shorter comes first: (1, 2) < (1, 2, 0).
      return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    default:
      // None and dicts have no order, not even against their own kind.
      order_error(op, a, b);
  }
}

}  // namespace

// An unordered result of 2 passes none of the four operators' tests, so with NaN both py_lt and
// py_ge are false and one cannot be replaced by negating the other.
bool py_lt(const Value& a, const Value& b) { return order(a, b, "<") == -1; }
bool py_le(const Value& a, const Value& b) {
  int r = order(a, b, "<=");
  return r == -1 || r == 0;
}
bool py_gt(const Value& a, const Value& b) { return order(a, b, ">") == 1; }
bool py_ge(const Value& a, const Value& b) {
  int r = order(a, b, ">=");
  return r == 1 || r == 0;
}

// Values move only after the sort has finished, so if a comparison throws, items keeps its old
// order and content.
void py_sort(std::vector<Value>& items) {
  // Sort handles with CPython's own algorithm, so that the comparisons made (and so the result
  // under NaN, and which incomparable pair raises) are Python's.
  std::vector<Value*> handles;
  handles.reserve(items.size());
  for (auto& v : items) handles.push_back(&v);
  py_timsort(handles, [](const Value* a, const Value* b) { return py_lt(*a, *b); });
  std::vector<Value> sorted;
  sorted.reserve(items.size());
  // The handles point into items, so that vector must stay in place until each value has been
  // moved out.
  for (Value* p : handles) sorted.push_back(std::move(*p));
  items = std::move(sorted);
}

// Refuses the same keys as py_hash without computing a hash: (1, (2, [3])) throws because of the
// inner list.
void Dict::check_key(const Value& key) {
  switch (key.kind()) {
    case Kind::List:
    case Kind::Dict:
      throw TypeError(std::string("unhashable type: '") + key.type_name() + "'");
    case Kind::Tuple:
      for (const auto& item : key.as_tuple().items) check_key(item);
      return;
    default:
      return;
  }
}

// The message is the key's repr, so a missing text key appears in quotes; the key itself is kept
// beside it.
KeyError::KeyError(const Value& key) : PyException("KeyError", py_repr(key)), key_(key) {}

}  // namespace zelmar

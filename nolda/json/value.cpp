#include "nolda/json/value.hpp"

#include <cstring>
#include <limits>
#include <new>

namespace nolda::json {

namespace {

// Objects up to this many members are searched by comparing keys; larger ones by index.
constexpr std::size_t kIndexThreshold = 16;
constexpr std::size_t npos = static_cast<std::size_t>(-1);

char* new_string(std::string_view s) {
  auto* p = static_cast<char*>(::operator new(sizeof(std::uint64_t) + s.size() + 1));
  std::uint64_t n = s.size();
  std::memcpy(p, &n, sizeof n);
  if (!s.empty()) std::memcpy(p + sizeof n, s.data(), s.size());
  p[sizeof n + s.size()] = '\0';
  return p;
}

}  // namespace

const char* to_wire(Kind kind) {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "boolean";
    case Kind::U64:
      return "u64";
    case Kind::I64:
      return "i64";
    case Kind::F64:
      return "f64";
    case Kind::String:
      return "string";
    case Kind::Array:
      return "array";
    case Kind::Object:
      return "object";
  }
  return "null";
}

std::uint64_t hash_bytes(std::string_view bytes) {
  // A multiply-mix over 8-byte words; keys are short, so this is mostly one round.
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 0x243F6A8885A308D3ull ^ (bytes.size() * k);
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * k;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * k;
    h ^= h >> 29;
  }
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// ---------------------------------------------------------------------------------------
// Value

Value::Value(std::string_view s)
    : kind_(Kind::String), flag_(false), offset_(0), str_(new_string(s)) {}
Value::Value(Array items)
    : kind_(Kind::Array), flag_(false), offset_(0), arr_(new Array(std::move(items))) {}
Value::Value(Object members)
    : kind_(Kind::Object), flag_(false), offset_(0), obj_(new Object(std::move(members))) {}

Value Value::object() { return Value(Object()); }
Value Value::array() { return Value(Array()); }
Value Value::array(std::initializer_list<Value> items) { return Value(Array(items)); }

Value::Value(const Value& other) : kind_(Kind::Null), flag_(false), offset_(0), u_(0) {
  copy_from(other);
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    release();
    kind_ = other.kind_;
    flag_ = other.flag_;
    offset_ = other.offset_;
    u_ = other.u_;
    other.kind_ = Kind::Null;
    other.u_ = 0;
  }
  return *this;
}

void Value::copy_from(const Value& other) {
  flag_ = other.flag_;
  offset_ = other.offset_;
  switch (other.kind_) {
    case Kind::String:
      str_ = new_string(Value::string_of(other.str_));
      break;
    case Kind::Array:
      arr_ = new Array(*other.arr_);
      break;
    case Kind::Object:
      obj_ = new Object(*other.obj_);
      break;
    default:
      u_ = other.u_;
      break;
  }
  kind_ = other.kind_;
}

void Value::release() noexcept {
  switch (kind_) {
    case Kind::String:
      ::operator delete(str_);
      break;
    case Kind::Array:
      delete arr_;
      break;
    case Kind::Object:
      delete obj_;
      break;
    default:
      break;
  }
  kind_ = Kind::Null;
  u_ = 0;
}

const Value* Value::find(std::string_view key) const {
  return kind_ == Kind::Object ? obj_->find(key) : nullptr;
}

Value* Value::find(std::string_view key) {
  return kind_ == Kind::Object ? obj_->find(key) : nullptr;
}

const Value* Value::at(std::size_t index) const {
  if (kind_ != Kind::Array || index >= arr_->size()) return nullptr;
  return &(*arr_)[index];
}

Value& Value::set(std::string_view key, Value value) {
  if (kind_ != Kind::Object) *this = Value::object();
  return obj_->set(key, std::move(value));
}

Value& Value::push(Value value) {
  if (kind_ != Kind::Array) *this = Value::array();
  arr_->push_back(std::move(value));
  return arr_->back();
}

std::size_t Value::size() const {
  if (kind_ == Kind::Array) return arr_->size();
  if (kind_ == Kind::Object) return obj_->size();
  return 0;
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.flag_ == b.flag_;
    case Kind::U64:
      return a.u_ == b.u_;
    case Kind::I64:
      return a.i_ == b.i_;
    case Kind::F64:
      return a.f_ == b.f_;
    case Kind::String:
      return Value::string_of(a.str_) == Value::string_of(b.str_);
    case Kind::Array:
      return *a.arr_ == *b.arr_;
    case Kind::Object:
      return *a.obj_ == *b.obj_;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Object

Object::Object(std::initializer_list<Member> members) {
  for (const auto& m : members) set(m.key, m.value);
}

std::size_t Object::lookup(std::string_view key) const {
  if (slots_.empty()) {
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (members_[i].key == key) return i;
    return npos;
  }
  std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash_bytes(key) & mask;; s = (s + 1) & mask) {
    std::uint32_t slot = slots_[s];
    if (slot == 0) return npos;
    if (members_[slot - 1].key == key) return slot - 1;
  }
}

void Object::index_member(std::size_t i) {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash_bytes(members_[i].key) & mask;; s = (s + 1) & mask) {
    if (slots_[s] == 0) {
      slots_[s] = static_cast<std::uint32_t>(i + 1);
      return;
    }
  }
}

void Object::rebuild_index() {
  if (members_.size() <= kIndexThreshold || repeated_) {
    slots_.clear();
    return;
  }
  std::size_t n = 16;
  while (n < members_.size() * 2) n *= 2;
  slots_.assign(n, 0);
  for (std::size_t i = 0; i < members_.size(); ++i) index_member(i);
}

const Value* Object::find(std::string_view key) const {
  if (repeated_) {
    // A reader that keeps repeated keys hands them over in order; the last one wins,
    // as it would have when set one after another.
    for (std::size_t i = members_.size(); i-- > 0;)
      if (members_[i].key == key) return &members_[i].value;
    return nullptr;
  }
  std::size_t i = lookup(key);
  return i == npos ? nullptr : &members_[i].value;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

Value& Object::set(std::string_view key, Value value) {
  return set(std::string(key), std::move(value));
}

Value& Object::set(std::string&& key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  members_.push_back(Member{std::move(key), std::move(value)});
  if (!repeated_) {
    if (!slots_.empty() && members_.size() * 2 <= slots_.size()) {
      index_member(members_.size() - 1);
    } else if (members_.size() > kIndexThreshold) {
      rebuild_index();
    }
  }
  return members_.back().value;
}

bool Object::remove(std::string_view key) {
  bool removed = false;
  for (std::size_t i = 0; i < members_.size();) {
    if (members_[i].key == key) {
      members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      if (!repeated_) break;
    } else {
      ++i;
    }
  }
  if (removed) rebuild_index();
  return removed;
}

Object Object::from_distinct(std::vector<Member>&& members) {
  Object o;
  o.members_ = std::move(members);
  o.rebuild_index();
  return o;
}

void Object::append_repeated(std::string&& key, Value value) {
  repeated_ = true;
  slots_.clear();
  members_.push_back(Member{std::move(key), std::move(value)});
}

bool operator==(const Object& a, const Object& b) {
  if (a.members_.size() != b.members_.size()) return false;
  for (const auto& m : a.members_) {
    const Value* other = b.find(m.key);
    if (other == nullptr || !(*other == m.value)) return false;
  }
  return true;
}

}  // namespace nolda::json

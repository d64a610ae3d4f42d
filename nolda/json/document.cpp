#include "nolda/json/document.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "nolda/json/parser.hpp"
#include "nolda/json/tape.hpp"

namespace nolda::json {

// ---------------------------------------------------------------------------------------
// The compact form

namespace tape {

void Words::grow(std::size_t at_least) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Smaller blocks come from the heap, which hands a freed one out again without
  // touching fresh pages (the allocator maps blocks this large afresh each time).
  constexpr std::size_t kMappedBlock = std::size_t{32} << 20;
  const std::size_t capacity = std::max<std::size_t>({at_least, capacity_ * 2, 64});
  std::size_t bytes = capacity * sizeof(std::uint32_t);
  std::uint32_t* block = nullptr;
  if (bytes >= kMappedBlock) {
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    block = static_cast<std::uint32_t*>(std::aligned_alloc(kHugePage, bytes));
    // Only advice: without huge pages the block is used as it is.
    if (block != nullptr) (void)::madvise(block, bytes, MADV_HUGEPAGE);
  } else {
    block = static_cast<std::uint32_t*>(std::malloc(bytes));
  }
  if (block == nullptr) throw std::bad_alloc();
  std::unique_ptr<std::uint32_t[], Free> grown(block);
  // The pages past the words kept are not touched until they are written.
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(std::uint32_t));
  data_ = std::move(grown);
  capacity_ = capacity;
}

std::uint32_t find(const Tape& t, std::uint32_t at, std::string_view key) {
  if (tag_of(t.words[at]) != Tag::Object) return 0;
  const std::uint32_t end_word = t.words[at + 1];
  if ((end_word & kIndexed) != 0) {
    const std::vector<std::uint32_t>& slots = t.indexes.at(at);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = hash_bytes(key) & mask; slots[s] != 0; s = (s + 1) & mask)
      if (string_at(t, slots[s]) == key) return member_value(t, slots[s]);
    return 0;
  }
  const std::uint32_t end = end_word & kEndMask;
  for (std::uint32_t k = first_member(t, at); k < end; k = next_member(t, k, end))
    if (string_at(t, k) == key) return member_value(t, k);
  return 0;
}

Value to_value(const Tape& t, std::uint32_t at) {
  const std::uint32_t word = t.words[at];
  Value out;
  switch (tag_of(word)) {
    case Tag::Null:
      break;
    case Tag::False:
      out = Value(false);
      break;
    case Tag::True:
      out = Value(true);
      break;
    case Tag::U64:
    case Tag::I64:
    case Tag::F64: {
      const detail::Number n = detail::number_at(t, at);
      out = n.kind == Kind::U64 ? Value(n.u) : n.kind == Kind::I64 ? Value(n.i) : Value(n.f);
      break;
    }
    case Tag::String:
    case Tag::EscapedString:
      out = Value(string_at(t, at));
      break;
    case Tag::EmptyArray:
      out = Value::array();
      break;
    case Tag::EmptyObject:
      out = Value::object();
      break;
    case Tag::Array: {
      const std::uint32_t end = end_of(t, at);
      std::size_t count = 0;
      for (std::uint32_t e = at + 2; e < end; e = next(t, e)) ++count;
      Array items;
      items.reserve(count);
      for (std::uint32_t e = at + 2; e < end; e = next(t, e)) items.push_back(to_value(t, e));
      out = Value(std::move(items));
      break;
    }
    case Tag::Object: {
      const std::uint32_t end = end_of(t, at);
      if (t.keeps_repeated) {
        Object object;
        for (std::uint32_t k = at + 2; k < end; k = next(t, next(t, k)))
          object.append_repeated(std::string(string_at(t, k)), to_value(t, next(t, k)));
        out = Value(std::move(object));
        break;
      }
      std::size_t count = 0;
      for (std::uint32_t k = first_member(t, at); k < end; k = next_member(t, k, end)) ++count;
      std::vector<Member> members;
      members.reserve(count);
      for (std::uint32_t k = first_member(t, at); k < end; k = next_member(t, k, end))
        members.push_back(Member{std::string(string_at(t, k)), to_value(t, member_value(t, k))});
      out = Value(Object::from_distinct(std::move(members)));
      break;
    }
  }
  out.set_offset(offset_of(word));
  return out;
}

}  // namespace tape

// ---------------------------------------------------------------------------------------
// Walking

View Elements::iterator::operator*() const {
  if (tape_ != nullptr) return View(tape_, at_);
  return View(*value_);
}

Elements::iterator& Elements::iterator::operator++() {
  if (tape_ != nullptr)
    at_ = tape::next(*tape_, at_);
  else
    ++value_;
  return *this;
}

MemberView Members::iterator::operator*() const {
  if (tape_ != nullptr)
    return MemberView{tape::string_at(*tape_, at_), View(tape_, tape::member_value(*tape_, at_))};
  return MemberView{member_->key, View(member_->value)};
}

Members::iterator& Members::iterator::operator++() {
  if (tape_ != nullptr)
    at_ = tape::next_member(*tape_, at_, end_);
  else
    ++member_;
  return *this;
}

// ---------------------------------------------------------------------------------------
// View

View View::empty_object() {
  static const tape::Tape kEmpty = [] {
    tape::Tape t;
    t.text = "{}";
    t.words.push_back(tape::head(tape::Tag::EmptyObject, 0));
    return t;
  }();
  return View(&kEmpty, 0);
}

Kind View::kind() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->kind() : Kind::Null;
  switch (tape::tag_of(tape_->words[at_])) {
    case tape::Tag::Null:
      return Kind::Null;
    case tape::Tag::False:
    case tape::Tag::True:
      return Kind::Bool;
    case tape::Tag::U64:
      return Kind::U64;
    case tape::Tag::I64:
      return Kind::I64;
    case tape::Tag::F64:
      return Kind::F64;
    case tape::Tag::String:
    case tape::Tag::EscapedString:
      return Kind::String;
    case tape::Tag::Array:
    case tape::Tag::EmptyArray:
      return Kind::Array;
    case tape::Tag::Object:
    case tape::Tag::EmptyObject:
      return Kind::Object;
  }
  return Kind::Null;
}

std::optional<bool> View::as_bool() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->as_bool() : std::nullopt;
  const tape::Tag tag = tape::tag_of(tape_->words[at_]);
  if (tag == tape::Tag::True) return true;
  if (tag == tape::Tag::False) return false;
  return std::nullopt;
}

std::optional<std::uint64_t> View::as_u64() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->as_u64() : std::nullopt;
  if (tape::tag_of(tape_->words[at_]) != tape::Tag::U64) return std::nullopt;
  return detail::number_at(*tape_, at_).u;
}

std::optional<std::int64_t> View::as_i64() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->as_i64() : std::nullopt;
  switch (tape::tag_of(tape_->words[at_])) {
    case tape::Tag::I64:
      return detail::number_at(*tape_, at_).i;
    case tape::Tag::U64: {
      const std::uint64_t u = detail::number_at(*tape_, at_).u;
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<double> View::as_f64() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->as_f64() : std::nullopt;
  switch (tape::tag_of(tape_->words[at_])) {
    case tape::Tag::U64:
    case tape::Tag::I64:
    case tape::Tag::F64: {
      const detail::Number n = detail::number_at(*tape_, at_);
      return n.kind == Kind::U64   ? static_cast<double>(n.u)
             : n.kind == Kind::I64 ? static_cast<double>(n.i)
                                   : n.f;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> View::as_string() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->as_string() : std::nullopt;
  const tape::Tag tag = tape::tag_of(tape_->words[at_]);
  if (tag == tape::Tag::String || tag == tape::Tag::EscapedString)
    return tape::string_at(*tape_, at_);
  return std::nullopt;
}

Elements View::elements() const {
  Elements out;
  if (tape_ != nullptr) {
    const tape::Tag tag = tape::tag_of(tape_->words[at_]);
    if (tag != tape::Tag::Array && tag != tape::Tag::EmptyArray) return out;
    out.begin_.tape_ = out.end_.tape_ = tape_;
    out.begin_.at_ = tape::first_element(*tape_, at_);
    out.end_.at_ = tape::end_of(*tape_, at_);
    return out;
  }
  if (const Array* items = value_ != nullptr ? value_->as_array() : nullptr) {
    out.begin_.value_ = items->data();
    out.end_.value_ = items->data() + items->size();
  }
  return out;
}

Members View::members() const {
  Members out;
  if (tape_ != nullptr) {
    const tape::Tag tag = tape::tag_of(tape_->words[at_]);
    if (tag != tape::Tag::Object && tag != tape::Tag::EmptyObject) return out;
    const std::uint32_t end = tape::end_of(*tape_, at_);
    out.begin_.tape_ = out.end_.tape_ = tape_;
    out.begin_.end_ = out.end_.end_ = end;
    out.begin_.at_ = tape::first_member(*tape_, at_);
    out.end_.at_ = end;
    return out;
  }
  if (const Object* object = value_ != nullptr ? value_->as_object() : nullptr) {
    out.begin_.member_ = object->members().data();
    out.end_.member_ = object->members().data() + object->size();
  }
  return out;
}

std::optional<View> View::find(std::string_view key) const {
  if (tape_ != nullptr) {
    const std::uint32_t found = tape::find(*tape_, at_, key);
    if (found == 0) return std::nullopt;
    return View(tape_, found);
  }
  const Value* found = value_ != nullptr ? value_->find(key) : nullptr;
  if (found == nullptr) return std::nullopt;
  return View(*found);
}

std::optional<View> View::at(std::size_t index) const {
  for (View element : elements()) {
    if (index == 0) return element;
    --index;
  }
  return std::nullopt;
}

std::size_t View::size() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->size() : 0;
  std::size_t n = 0;
  if (is_array()) {
    const Elements items = elements();
    for (auto it = items.begin(); it != items.end(); ++it) ++n;
  } else {
    const Members object = members();
    for (auto it = object.begin(); it != object.end(); ++it) ++n;
  }
  return n;
}

std::uint32_t View::offset() const {
  if (tape_ == nullptr) return value_ != nullptr ? value_->offset() : 0;
  return tape::offset_of(tape_->words[at_]);
}

Value View::to_value() const {
  if (tape_ == nullptr) return value_ != nullptr ? *value_ : Value();
  return tape::to_value(*tape_, at_);
}

bool operator==(const View& a, const View& b) {
  if (a.tape_ == nullptr && b.tape_ == nullptr && a.value_ != nullptr && b.value_ != nullptr)
    return *a.value_ == *b.value_;
  const Kind kind = a.kind();
  if (kind != b.kind()) return false;
  switch (kind) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.as_bool() == b.as_bool();
    case Kind::U64:
      return a.as_u64() == b.as_u64();
    case Kind::I64:
      return a.as_i64() == b.as_i64();
    case Kind::F64:
      return a.as_f64() == b.as_f64();
    case Kind::String:
      return a.as_string() == b.as_string();
    case Kind::Array: {
      const Elements as = a.elements();
      const Elements bs = b.elements();
      auto i = as.begin();
      auto j = bs.begin();
      for (; i != as.end() && j != bs.end(); ++i, ++j)
        if (!(*i == *j)) return false;
      return i == as.end() && j == bs.end();
    }
    case Kind::Object: {
      if (a.size() != b.size()) return false;
      for (const MemberView m : a.members()) {
        const std::optional<View> other = b.find(m.key);
        if (!other || !(*other == m.value)) return false;
      }
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Document

struct Document::Data {
  std::string owned;
  tape::Tape tape;
};

Document::Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Result<Document, ReadError> Document::parse(std::string text) {
  Document d;
  d.data_ = std::make_unique<Data>();
  d.data_->owned = std::move(text);
  NOLDA_TRY_VOID(read_into(*d.data_, d.data_->owned));
  return d;
}

Result<Document, ReadError> Document::parse_borrowed(std::string_view text) {
  Document d;
  d.data_ = std::make_unique<Data>();
  NOLDA_TRY_VOID(read_into(*d.data_, text));
  return d;
}

View Document::root() const {
  if (data_ == nullptr) return View();
  return View(&data_->tape, 0);
}

std::string_view Document::text() const {
  return data_ != nullptr ? data_->tape.text : std::string_view();
}

Result<void, ReadError> Document::read_into(Data& data, std::string_view text) {
  if (auto refused = detail::refuse_long_text(text)) return fail(std::move(*refused));
  data.tape.text = text;
  // A value takes at most as many words as its text has bytes (and an array or object
  // still open one more), so the words never move; the pages of the room left over are
  // never touched.
  data.tape.words.reserve_more(text.size() + detail::kDepthBudget + 1);
  detail::Failure failure;
  detail::Parser parser(text, failure);
  if (!parser.read_value(data.tape)) return fail(detail::to_read_error(failure, text));
  if (parser.peek_ws() >= 0) {
    parser.peek_error(detail::Code::TrailingCharacters);
    return fail(detail::to_read_error(failure, text));
  }
  return {};
}

}  // namespace nolda::json

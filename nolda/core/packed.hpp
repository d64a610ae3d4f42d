// A growable array of plain records for the readers' node, token and attribute lists.
//
// `packed::Array<T>` keeps its records in one block obtained from `malloc` and grows it with
// `realloc`. A block the C library maps on its own (above its mapping threshold, which it
// raises up to 32 MiB as blocks are freed) is remapped instead of copied, and a block at the
// top of the heap grows in place, so a list that grows to hundreds of megabytes does not hold
// its old and new blocks at once: the peak while reading a large input is about the list
// itself, not two or three times it as with a vector's copy on growth. Below that threshold
// a growth may still copy. Blocks of several MiB are advised as such (`advise_large_block`).
// Records must be trivially copyable (they are moved as bytes).
// Copies are deep; equality compares the records in order.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace nolda::packed {

// Blocks from this size on are advised to the system as written from start to end.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

// Asks the system to back a block of `bytes` bytes at `data` with huge pages where it can,
// when the block is at least `kLargeBlockBytes` long. The readers fill their lists once from
// start to end, and on a fresh block every 4 KiB page costs a fault: for inputs of tens of
// megabytes the faults took longer than the reading. Advice only; nothing changes when the
// system does not take it.
void advise_large_block(void* data, std::size_t bytes);

template <class T>
class Array {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "packed::Array holds records that can be moved as bytes");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  Array() = default;
  Array(std::initializer_list<T> items) {
    reserve(items.size());
    for (const T& t : items) push_back(t);
  }
  Array(const Array& o) { assign(o.data_, o.size_); }
  Array(Array&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {}
  Array& operator=(const Array& o) {
    if (this != &o) {
      size_ = 0;
      assign(o.data_, o.size_);
    }
    return *this;
  }
  Array& operator=(Array&& o) noexcept {
    if (this != &o) {
      std::free(data_);
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      capacity_ = std::exchange(o.capacity_, 0);
    }
    return *this;
  }
  ~Array() { std::free(data_); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  operator std::span<const T>() const { return {data_, size_}; }

  void push_back(const T& t) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = t;
  }
  // Appends a value-initialised record and gives it.
  T& emplace_back() {
    if (size_ == capacity_) grow(size_ + 1);
    T* at = data_ + size_++;
    ::new (static_cast<void*>(at)) T();
    return *at;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  // Shrinks, or grows with value-initialised records.
  void resize(std::size_t n) {
    if (n > capacity_) reallocate(n);
    for (std::size_t i = size_; i < n; ++i) ::new (static_cast<void*>(data_ + i)) T();
    size_ = n;
  }
  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }
  // Gives back the room beyond the records; in place for large blocks.
  void shrink_to_fit() {
    if (capacity_ > size_) reallocate(size_);
  }

  bool operator==(const Array& o) const {
    if (size_ != o.size_) return false;
    for (std::size_t i = 0; i < size_; ++i)
      if (!(data_[i] == o.data_[i])) return false;
    return true;
  }

 private:
  void grow(std::size_t at_least) {
    std::size_t next = capacity_ < 16 ? 16 : capacity_ * 2;
    if (next < at_least) next = at_least;
    reallocate(next);
  }
  void reallocate(std::size_t n) {
    if (n == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = std::realloc(data_, n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(block);
    capacity_ = n;
    advise_large_block(data_, n * sizeof(T));
  }
  void assign(const T* from, std::size_t n) {
    reserve(n);
    if (n > 0) std::memcpy(static_cast<void*>(data_), from, n * sizeof(T));
    size_ = n;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace nolda::packed

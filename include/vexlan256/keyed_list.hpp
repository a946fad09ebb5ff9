// The keyed list of the report classes: an insertion-ordered list of objects, each
// addressed by its 1-based position or by a text key compared without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "vexlan256/object.hpp"

namespace vexlan256 {

namespace keyed_list {
// Error numbers of the list's failures.
inline constexpr std::int32_t KeyNotFound = err::InvalidArgument;     // 5
inline constexpr std::int32_t OutOfRange = err::SubscriptOutOfRange;  // 9
inline constexpr std::int32_t DuplicateKey = 457;
}  // namespace keyed_list

// Enumerates a snapshot of items, in order.
class ItemEnumerator : public Enumerator {
 public:
  explicit ItemEnumerator(std::vector<Variant> items) : items_(std::move(items)) {}
  bool Next(Variant& item) override {
    if (next_ >= items_.size()) return false;
    item = items_[next_++];
    return true;
  }

 private:
  std::vector<Variant> items_;
  std::size_t next_ = 0;
};

template <class T>
class KeyedList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

  // Appends `item` under `key`; raises 457 when the key is present (in any case).
  void Add(std::shared_ptr<T> item, Text key) {
    if (Find(key) != entries_.size())
      Raise(keyed_list::DuplicateKey,
            u"This key is already associated with an element of this collection");
    entries_.emplace_back(std::move(key), std::move(item));
  }

  // The entry at a position (a number, 9 outside 1..Count) or under a key (a text,
  // 5 when absent).
  const std::shared_ptr<T>& Item(const Variant& index) const {
    return entries_[IndexOf(index)].second;
  }

  // Removes an entry, closing the gap; fails as Item does.
  void Remove(const Variant& index) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(IndexOf(index)));
  }

  // The key-not-found test: false only when the lookup fails with the key-not-found
  // condition; any other outcome, a failure included, counts as present.
  bool Exists(const Variant& index) const {
    if (index.IsText()) return Find(index.text()) != entries_.size();  // no failure to catch
    try {
      IndexOf(index);
    } catch (const Error& e) {
      return e.number != keyed_list::KeyNotFound;
    }
    return true;
  }

  std::vector<std::shared_ptr<T>> Items() const {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.second);
    return out;
  }

  // An enumerator over the items in list order.
  std::shared_ptr<Enumerator> Enumerate() const {
    std::vector<Variant> items;
    items.reserve(entries_.size());
    for (const auto& e : entries_) items.emplace_back(ObjectRef(e.second));
    return std::make_shared<ItemEnumerator>(std::move(items));
  }

 private:
  std::size_t Find(TextView key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (EqualsNoCase(entries_[i].first, key)) return i;
    return entries_.size();
  }
  std::size_t IndexOf(const Variant& index) const {
    if (index.IsText()) {
      std::size_t i = Find(index.text());
      if (i == entries_.size()) Raise(keyed_list::KeyNotFound);
      return i;
    }
    if (index.IsObject()) Raise(err::TypeMismatch);
    if (index.IsEmpty() || index.IsNull() || index.IsMissing()) Raise(err::InvalidArgument);
    std::int32_t position = index.ToLong();
    if (position < 1 || position > Count()) Raise(keyed_list::OutOfRange);
    return static_cast<std::size_t>(position - 1);
  }

  std::vector<std::pair<Text, std::shared_ptr<T>>> entries_;
};

}  // namespace vexlan256

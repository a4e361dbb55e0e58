/// @file
/// Chained hash table with block-allocated entries, the base of the catalogue tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

/// Hash table of ENTRY values. `KEY_OF` gives an entry's key, `HASH` a key's hash. Entries are
/// allocated in blocks and never move, so pointers to them stay valid; a new entry is linked
/// at the head of its bucket, so the newest entry for a key is the one found.
template <typename ENTRY, typename KEY, typename KEY_OF, typename HASH>
class HTABLE {
public:
    explicit HTABLE(std::size_t buckets, std::size_t block_size)
        : heads_(buckets, nullptr), block_size_(block_size) {}

    HTABLE(const HTABLE&) = delete;
    HTABLE& operator=(const HTABLE&) = delete;

    /// The newest entry whose key equals `key`, or null.
    ENTRY* find(const KEY& key) {
        for (NODE* n = heads_[bucket(key)]; n != nullptr; n = n->next)
            if (KEY_OF{}(n->entry) == key)
                return &n->entry;
        return nullptr;
    }
    const ENTRY* find(const KEY& key) const { return const_cast<HTABLE*>(this)->find(key); }

    /// Adds an entry at the head of its bucket, even when its key is already present.
    ENTRY& add(const ENTRY& entry) {
        if (blocks_.empty() || used_in_last_ == block_size_) {
            blocks_.push_back(std::make_unique<NODE[]>(block_size_));
            used_in_last_ = 0;
        }
        NODE& node = blocks_.back()[used_in_last_++];
        node.entry = entry;
        std::size_t b = bucket(KEY_OF{}(entry));
        node.next = heads_[b];
        heads_[b] = &node;
        ++count_;
        return node.entry;
    }

    std::size_t size() const { return count_; }

    /// Visits every entry in creation order.
    template <typename VISIT>
    void for_each(VISIT visit) {
        std::size_t left = count_;
        for (auto& block : blocks_)
            for (std::size_t i = 0; i < block_size_ && left > 0; ++i, --left)
                visit(block[i].entry);
    }

private:
    struct NODE {
        ENTRY entry{};
        NODE* next = nullptr;
    };

    std::size_t bucket(const KEY& key) const { return HASH{}(key) % heads_.size(); }

    std::vector<NODE*> heads_;
    std::vector<std::unique_ptr<NODE[]>> blocks_;
    std::size_t block_size_;
    std::size_t used_in_last_ = 0;
    std::size_t count_ = 0;
};

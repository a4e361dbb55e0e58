/// @file
/// Table of records allocated in fixed-size blocks: records are numbered from 1 in creation
/// order and never move, so references to them stay valid while the table grows. The blocks of
/// a prefix of records no longer needed can be released: the numbering goes on after them.
#pragma once

#include "foundations/platform/platform.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

template <typename T>
class BLOCTAB {
public:
    explicit BLOCTAB(std::size_t block_size) : block_size_(block_size == 0 ? 1 : block_size) {}

    std::size_t size() const { return count_; }
    std::size_t block_size() const { return block_size_; }

    /// Appends a record; gives its number.
    std::size_t add(const T& record) {
        if (count_ == blocks_.size() * block_size_)
            blocks_.push_back(new_block(block_size_));
        blocks_[count_ / block_size_][count_ % block_size_] = record;
        return ++count_;
    }

    /// The record of a number from 1 to size().
    T& operator[](std::size_t number) {
        return blocks_[(number - 1) / block_size_][(number - 1) % block_size_];
    }
    const T& operator[](std::size_t number) const {
        return blocks_[(number - 1) / block_size_][(number - 1) % block_size_];
    }
    /// False for the records of released blocks too.
    bool valid(std::size_t number) const { return number > released_ && number <= count_; }

    /// Frees the whole blocks of the records up to `number` (the records of a block partly
    /// beyond it stay); their numbers are never valid again. With `give_back`, their pages go
    /// back to the system at once: freed alone, they would stay in the process for its next
    /// allocations.
    void release_through(std::size_t number, bool give_back) {
        const std::size_t blocks = (number < count_ ? number : count_) / block_size_;
        for (std::size_t b = released_ / block_size_; b < blocks; ++b) {
            if (give_back)
                platform::discard_pages(blocks_[b].get(), block_size_ * sizeof(T));
            blocks_[b].reset();
        }
        if (blocks * block_size_ > released_)
            released_ = blocks * block_size_;
    }
    /// The number of the last released record; 0 when none.
    std::size_t released() const { return released_; }

    /// Forgets the records numbered beyond `count`, never those released; the blocks are kept
    /// for reuse.
    void truncate(std::size_t count) {
        if (count < released_)
            count = released_;
        for (std::size_t n = count + 1; n <= count_; ++n)
            (*this)[n] = T{};
        if (count < count_)
            count_ = count;
    }

    void clear() {
        blocks_.clear();
        count_ = 0;
        released_ = 0;
    }

private:
    /// A record copied as bytes is written when it is added: its block is left unwritten until
    /// then, so that the part of a block not yet used is never resident.
    static constexpr bool unwritten_blocks =
        std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
    struct BLOCK_DELETE {
        void operator()(T* block) const {
            if constexpr (unwritten_blocks)
                ::operator delete[](static_cast<void*>(block));
            else
                delete[] block;
        }
    };
    using BLOCK = std::unique_ptr<T[], BLOCK_DELETE>;
    static BLOCK new_block(std::size_t length) {
        if constexpr (unwritten_blocks)
            return BLOCK(static_cast<T*>(::operator new[](length * sizeof(T))));
        else
            return BLOCK(new T[length]());
    }

    std::size_t block_size_;
    std::vector<BLOCK> blocks_;
    std::size_t count_ = 0;
    std::size_t released_ = 0;
};

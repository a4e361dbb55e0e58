/// @file
/// A vector of trivially copyable items that keeps its first few in place: most tree elements
/// have one or two parents and sons, and a construction makes a million of them, each of
/// which would otherwise allocate both lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>

template <typename T, std::size_t IN_PLACE>
class FT_SMALL_VECTOR {
    static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    FT_SMALL_VECTOR() = default;
    FT_SMALL_VECTOR(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    // The declared copy operations suppress the implicit moves, so moving a vector copies it too.
    FT_SMALL_VECTOR(const FT_SMALL_VECTOR& other) { assign(other.begin(), other.end()); }
    FT_SMALL_VECTOR& operator=(const FT_SMALL_VECTOR& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    ~FT_SMALL_VECTOR() { release(); }

    std::size_t size() const { return size_; }
    /// IN_PLACE while the items are kept in place.
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return onHeap() ? heap() : inPlace(); }
    const T* data() const { return onHeap() ? heap() : inPlace(); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& at(std::size_t i) {
        if (i >= size_)
            throw std::out_of_range("FT_SMALL_VECTOR::at"); // as a vector's would
        return data()[i];
    }
    const T& at(std::size_t i) const { return const_cast<FT_SMALL_VECTOR*>(this)->at(i); }
    T& front() { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[size_ - 1]; }

    void push_back(const T& item) {
        const T copy = item; // `item` may be one of ours, moved by the growth
        reserve(size_ + 1);
        data()[size_++] = copy;
    }
    /// Exchanges the two lists, heap arrays and all, without copying their items.
    void swap(FT_SMALL_VECTOR& other) {
        unsigned char mine[sizeof(FT_SMALL_VECTOR)];
        std::memcpy(mine, static_cast<void*>(this), sizeof mine);
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof mine);
        std::memcpy(static_cast<void*>(&other), mine, sizeof mine);
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    /// Gives the heap array back once the items fit in place again; a cleared list keeps its
    /// array until then.
    void shrink_to_fit() {
        if (!onHeap() || size_ > IN_PLACE)
            return;
        T* items = heap();
        std::memcpy(static_cast<void*>(place_), items, size_ * sizeof(T));
        std::free(items);
        capacity_ = IN_PLACE;
    }
    void resize(std::size_t n) {
        reserve(n);
        for (std::size_t i = size_; i < n; ++i)
            data()[i] = T{};
        size_ = static_cast<std::uint32_t>(n);
    }

    T* insert(const T* at, const T& item) {
        const std::size_t index = static_cast<std::size_t>(at - data());
        const T copy = item;
        reserve(size_ + 1);
        T* d = data();
        std::memmove(static_cast<void*>(d + index + 1), d + index, (size_ - index) * sizeof(T));
        d[index] = copy;
        ++size_;
        return d + index;
    }
    /// Inserts `count` items of `from`, which is none of ours, before `at`.
    T* insert(const T* at, const T* from, std::size_t count) {
        const std::size_t index = static_cast<std::size_t>(at - data());
        reserve(size_ + count);
        T* d = data();
        std::memmove(static_cast<void*>(d + index + count), d + index, (size_ - index) * sizeof(T));
        if (count != 0)
            std::memcpy(static_cast<void*>(d + index), from, count * sizeof(T));
        size_ += static_cast<std::uint32_t>(count);
        return d + index;
    }
    T* erase(const T* at) {
        const std::size_t index = static_cast<std::size_t>(at - data());
        T* d = data();
        std::memmove(static_cast<void*>(d + index), d + index + 1, (size_ - index - 1) * sizeof(T));
        --size_;
        return d + index;
    }

    void reserve(std::size_t wanted) {
        if (wanted <= capacity_)
            return;
        if (wanted > UINT32_MAX)
            throw std::bad_alloc(); // sizes are kept in 32 bits
        std::size_t capacity = capacity_ * 2;
        if (capacity < wanted)
            capacity = wanted;
        T* grown = static_cast<T*>(std::malloc(capacity * sizeof(T)));
        if (grown == nullptr)
            throw std::bad_alloc();
        std::memcpy(static_cast<void*>(grown), data(), size_ * sizeof(T));
        if (onHeap())
            std::free(heap());
        setHeap(grown);
        capacity_ = static_cast<std::uint32_t>(capacity);
    }

private:
    void assign(const T* from, const T* to) {
        const std::size_t n = static_cast<std::size_t>(to - from);
        if (n > capacity_) {
            // `from` may not be ours: the copy's source is another vector or a list.
            T* grown = static_cast<T*>(std::malloc(n * sizeof(T)));
            if (grown == nullptr)
                throw std::bad_alloc();
            if (onHeap())
                std::free(heap());
            setHeap(grown);
            capacity_ = static_cast<std::uint32_t>(n);
        }
        if (n != 0)
            std::memmove(static_cast<void*>(data()), from, n * sizeof(T));
        size_ = static_cast<std::uint32_t>(n);
    }
    void release() {
        if (onHeap())
            std::free(heap());
        capacity_ = IN_PLACE;
        size_ = 0;
    }

    // The items in place, or once they outgrow it the address of their heap array, in the
    // same room: a tree element holds two of these lists, a shared one four.
    bool onHeap() const { return capacity_ > IN_PLACE; }
    T* inPlace() { return std::launder(reinterpret_cast<T*>(place_)); }
    const T* inPlace() const { return std::launder(reinterpret_cast<const T*>(place_)); }
    T* heap() const {
        T* items;
        std::memcpy(&items, place_, sizeof items);
        return items;
    }
    void setHeap(T* items) { std::memcpy(place_, &items, sizeof items); }

    static constexpr std::size_t placeBytes = sizeof(T) * IN_PLACE > sizeof(T*)
                                                  ? sizeof(T) * IN_PLACE
                                                  : sizeof(T*);
    static constexpr std::size_t placeAlignment = alignof(T) > alignof(T*) ? alignof(T)
                                                                           : alignof(T*);
    alignas(placeAlignment) unsigned char place_[placeBytes];
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = IN_PLACE;
};

/// @file
/// String-interning table.
#include "foundations/symbol_tab.h"

#include <cstring>

SYMBOL_TAB::SYMBOL_TAB() { clear(); }

std::uint32_t SYMBOL_TAB::hash(std::string_view s) { return full_hash(s) % bucket_count; }

std::uint32_t SYMBOL_TAB::full_hash(std::string_view s) {
    std::uint32_t h = 0;
    for (char ch : s) {
        // Each byte counts as a signed 8-bit value widened to 32 bits, so bytes of 0x80 and
        // above spread their sign bit: compiled models depend on this bucket layout.
        auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(ch)));
        h = (h << 4) + ((h & 15u) ^ c);
    }
    return h;
}

const char* SYMBOL_TAB::text(SYMBOL symbol) const {
    if (symbol == 0 || symbol > pool_.size())
        return "";
    return pool_.data() + (symbol - 1);
}

std::uint32_t SYMBOL_TAB::find_entry(std::string_view s, std::uint32_t h) const {
    for (std::uint32_t e = buckets_[slot(h)]; e != 0; e = entries_[e - 1].next) {
        const ENTRY& entry = entries_[e - 1];
        if (entry.full_hash == h && entry.length == s.size() &&
            std::memcmp(pool_.data() + (entry.symbol - 1), s.data(), s.size()) == 0)
            return e;
    }
    return 0;
}

SYMBOL SYMBOL_TAB::find(std::string_view s) const {
    std::uint32_t e = find_entry(s, full_hash(s));
    return e == 0 ? 0 : entries_[e - 1].symbol;
}

SYMBOL SYMBOL_TAB::find(const char* s) const { return s == nullptr ? 0 : find(std::string_view(s)); }

std::uint32_t SYMBOL_TAB::new_entry(SYMBOL symbol, std::string_view s, std::uint32_t h) {
    std::uint32_t e;
    if (free_head_ != 0) {
        e = free_head_;
        free_head_ = entries_[e - 1].next;
    } else {
        entries_.push_back({0, 0, 0, 0});
        e = static_cast<std::uint32_t>(entries_.size());
    }
    entries_[e - 1] = {0, symbol, h, static_cast<std::uint32_t>(s.size())};
    ++live_;
    return e;
}

void SYMBOL_TAB::grow_if_crowded() {
    if (live_ <= 2 * buckets_.size())
        return;
    buckets_.assign(2 * buckets_.size() + 1, 0);
    for (std::uint32_t e = 1; e <= entries_.size(); ++e)
        if (entries_[e - 1].symbol != 0)
            link(e, slot(entries_[e - 1].full_hash));
}

void SYMBOL_TAB::link(std::uint32_t entry, std::uint32_t bucket) {
    entries_[entry - 1].next = buckets_[bucket];
    buckets_[bucket] = entry;
}

void SYMBOL_TAB::unlink(std::uint32_t entry, std::uint32_t bucket) {
    std::uint32_t* at = &buckets_[bucket];
    while (*at != 0 && *at != entry)
        at = &entries_[*at - 1].next;
    if (*at == entry)
        *at = entries_[entry - 1].next;
}

SYMBOL SYMBOL_TAB::append(std::string_view s, std::size_t reserve) {
    // Doubling keeps the cost of a large model's names linear.
    std::size_t needed = pool_.size() + s.size() + 1 + reserve;
    if (needed > pool_.capacity()) {
        std::size_t capacity = pool_.capacity() == 0 ? initial_pool_capacity : pool_.capacity();
        while (capacity < needed)
            capacity *= 2;
        pool_.reserve(capacity);
    }
    auto symbol = static_cast<SYMBOL>(pool_.size() + 1);
    pool_.insert(pool_.end(), s.begin(), s.end());
    pool_.insert(pool_.end(), 1 + reserve, '\0');
    return symbol;
}

SYMBOL SYMBOL_TAB::intern(std::string_view s, std::size_t reserve) {
    // An embedded NUL would end the pool string early; only the part before it is a name.
    s = s.substr(0, s.find('\0'));
    std::uint32_t h = full_hash(s);
    if (std::uint32_t e = find_entry(s, h); e != 0)
        return entries_[e - 1].symbol;
    SYMBOL symbol = append(s, reserve);
    link(new_entry(symbol, s, h), slot(h));
    grow_if_crowded();
    return symbol;
}

SYMBOL SYMBOL_TAB::intern(const char* s, std::size_t reserve) {
    return s == nullptr ? 0 : intern(std::string_view(s), reserve);
}

bool SYMBOL_TAB::rename(std::string_view old_text, std::string_view new_text) {
    if (new_text.find('\0') != std::string_view::npos)
        return false;
    std::uint32_t new_hash = full_hash(new_text);
    if (find_entry(new_text, new_hash) != 0)
        return false;
    std::uint32_t old_hash = full_hash(old_text);
    std::uint32_t e = find_entry(old_text, old_hash);
    if (e == 0)
        return false;
    SYMBOL symbol = entries_[e - 1].symbol;
    // The room is the string's own bytes plus the NUL bytes after it, one of which must stay
    // as the terminator.
    std::size_t start = symbol - 1;
    std::size_t end = start + old_text.size();
    while (end < pool_.size() && pool_[end] == '\0')
        ++end;
    if (new_text.size() + 1 > end - start)
        return false;
    std::memset(pool_.data() + start, 0, end - start);
    std::memcpy(pool_.data() + start, new_text.data(), new_text.size());
    unlink(e, slot(old_hash));
    entries_[e - 1].full_hash = new_hash;
    entries_[e - 1].length = static_cast<std::uint32_t>(new_text.size());
    link(e, slot(new_hash));
    return true;
}

void SYMBOL_TAB::truncate(std::size_t pool_mark) {
    if (pool_mark >= pool_.size())
        return;
    for (std::uint32_t b = 0; b < buckets_.size(); ++b) {
        std::uint32_t* at = &buckets_[b];
        while (*at != 0) {
            std::uint32_t e = *at;
            ENTRY& entry = entries_[e - 1];
            if (entry.symbol - 1 >= pool_mark) {
                *at = entry.next;
                entry = {free_head_, 0, 0, 0};
                free_head_ = e;
                --live_;
            } else {
                at = &entry.next;
            }
        }
    }
    pool_.resize(pool_mark);
}

void SYMBOL_TAB::rebuild() {
    buckets_.assign(bucket_count, 0);
    entries_.clear();
    free_head_ = 0;
    live_ = 0;
    // A string starts at the beginning of the pool and at each non-NUL byte that follows a
    // NUL; runs of NUL bytes are reserved room.
    for (std::size_t pos = 0; pos < pool_.size();) {
        std::string_view s(pool_.data() + pos, ::strnlen(pool_.data() + pos, pool_.size() - pos));
        auto symbol = static_cast<SYMBOL>(pos + 1);
        std::uint32_t h = full_hash(s);
        if (find_entry(s, h) == 0)
            link(new_entry(symbol, s, h), slot(h));
        grow_if_crowded();
        pos += s.size();
        while (pos < pool_.size() && pool_[pos] == '\0')
            ++pos;
    }
}

bool SYMBOL_TAB::load_pool(const char* bytes, std::size_t size) {
    if (size == 0 || bytes[0] != '\0' || bytes[size - 1] != '\0') {
        clear();
        return false;
    }
    pool_.assign(bytes, bytes + size);
    rebuild();
    return true;
}

void SYMBOL_TAB::clear() {
    pool_.clear();
    pool_.shrink_to_fit();
    pool_.reserve(initial_pool_capacity);
    buckets_.assign(bucket_count, 0);
    entries_.clear();
    free_head_ = 0;
    live_ = 0;
    intern(std::string_view());
}

/// @file
/// String-interning table.
#include "foundations/symbol_tab.h"

#include <cstring>

SYMBOL_TAB::SYMBOL_TAB() { clear(); }

std::uint32_t SYMBOL_TAB::hash(std::string_view s) {
    std::uint32_t h = 0;
    for (char ch : s) {
        // Each byte counts as a signed 8-bit value widened to 32 bits, so bytes of 0x80 and
        // above spread their sign bit: compiled models record this hash's bucket count.
        auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(ch)));
        h = (h << 4) + ((h & 15u) ^ c);
    }
    return h % bucket_count;
}

std::uint32_t SYMBOL_TAB::full_hash(std::string_view s) {
    // Not the recorded hash above: that one shifts the first bytes of a name out after eight
    // characters, so names that differ only before their last eight bytes (generated labels,
    // long paths) would all share a bucket. FNV-1a, then a final mix for the low bits that
    // choose the bucket.
    std::uint32_t h = 2166136261u;
    for (char ch : s) {
        h ^= static_cast<unsigned char>(ch);
        h *= 16777619u;
    }
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

const char* SYMBOL_TAB::text(SYMBOL symbol) const {
    if (symbol == 0 || symbol > pool_.size())
        return "";
    return pool_.data() + (symbol - 1);
}

std::size_t SYMBOL_TAB::probe(std::string_view s, std::uint32_t h) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t cell = h & mask;; cell = (cell + 1) & mask) {
        const SLOT& slot = slots_[cell];
        if (slot.entry == 0)
            return cell;
        if (slot.full_hash == h) {
            const ENTRY& entry = entries_[slot.entry - 1];
            if (entry.length == s.size() &&
                std::memcmp(pool_.data() + (entry.symbol - 1), s.data(), s.size()) == 0)
                return cell;
        }
    }
}

std::uint32_t SYMBOL_TAB::find_entry(std::string_view s, std::uint32_t h) const {
    return slots_[probe(s, h)].entry;
}

SYMBOL SYMBOL_TAB::find(std::string_view s) const {
    std::uint32_t e = find_entry(s, full_hash(s));
    return e == 0 ? 0 : entries_[e - 1].symbol;
}

SYMBOL SYMBOL_TAB::find(const char* s) const { return s == nullptr ? 0 : find(std::string_view(s)); }

void SYMBOL_TAB::add_entry(SYMBOL symbol, std::string_view s, std::uint32_t h) {
    entries_.push_back({symbol, h, static_cast<std::uint32_t>(s.size())});
    ++live_;
    if (2 * live_ > slots_.size()) {
        reindex();
        return;
    }
    slots_[probe(s, h)] = SLOT{h, static_cast<std::uint32_t>(entries_.size())};
}

void SYMBOL_TAB::reindex() {
    std::size_t size = 2048;
    while (size < 2 * entries_.size())
        size *= 2;
    slots_.assign(size, SLOT{0, 0});
    const std::size_t mask = size - 1;
    for (std::uint32_t e = 1; e <= entries_.size(); ++e) {
        const std::uint32_t h = entries_[e - 1].full_hash;
        std::size_t cell = h & mask;
        while (slots_[cell].entry != 0)
            cell = (cell + 1) & mask;
        slots_[cell] = SLOT{h, e};
    }
}

void SYMBOL_TAB::erase_slot(std::size_t cell) {
    // Linear probing without tombstones: each later cell of the run moves back into the hole
    // when its home is not between the hole and itself.
    const std::size_t mask = slots_.size() - 1;
    slots_[cell] = SLOT{0, 0};
    for (std::size_t next = (cell + 1) & mask; slots_[next].entry != 0; next = (next + 1) & mask) {
        const std::size_t home = slots_[next].full_hash & mask;
        const bool stays = cell <= next ? (cell < home && home <= next) : (cell < home || home <= next);
        if (stays)
            continue;
        slots_[cell] = slots_[next];
        slots_[next] = SLOT{0, 0};
        cell = next;
    }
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
    const std::size_t at = pool_.size();
    pool_.resize(needed); // the new bytes are NUL: the terminator and the reserved room
    if (!s.empty())
        std::memcpy(pool_.data() + at, s.data(), s.size());
    return static_cast<SYMBOL>(at + 1);
}

SYMBOL SYMBOL_TAB::intern(std::string_view s, std::size_t reserve) {
    // An embedded NUL would end the pool string early; only the part before it is a name.
    s = s.substr(0, s.find('\0'));
    std::uint32_t h = full_hash(s);
    if (std::uint32_t e = find_entry(s, h); e != 0)
        return entries_[e - 1].symbol;
    SYMBOL symbol = append(s, reserve);
    add_entry(symbol, s, h);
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
    const std::size_t cell = probe(old_text, old_hash);
    std::uint32_t e = slots_[cell].entry;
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
    erase_slot(cell);
    entries_[e - 1].full_hash = new_hash;
    entries_[e - 1].length = static_cast<std::uint32_t>(new_text.size());
    slots_[probe(new_text, new_hash)] = SLOT{new_hash, e};
    return true;
}

void SYMBOL_TAB::truncate(std::size_t pool_mark) {
    if (pool_mark >= pool_.size())
        return;
    std::size_t kept = 0;
    for (const ENTRY& entry : entries_)
        if (entry.symbol - 1 < pool_mark)
            entries_[kept++] = entry;
    entries_.resize(kept);
    live_ = kept;
    reindex();
    pool_.resize(pool_mark);
}

void SYMBOL_TAB::rebuild() {
    entries_.clear();
    live_ = 0;
    reindex();
    // A string starts at the beginning of the pool and at each non-NUL byte that follows a
    // NUL; runs of NUL bytes are reserved room.
    for (std::size_t pos = 0; pos < pool_.size();) {
        std::string_view s(pool_.data() + pos, ::strnlen(pool_.data() + pos, pool_.size() - pos));
        auto symbol = static_cast<SYMBOL>(pos + 1);
        std::uint32_t h = full_hash(s);
        if (find_entry(s, h) == 0)
            add_entry(symbol, s, h);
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
    entries_.clear();
    live_ = 0;
    reindex();
    intern(std::string_view());
}

/// @file
/// String-interning table.
#include "foundations/symbol_tab.h"

#include <bit>
#include <cstring>

SYMBOL_TAB::SYMBOL_TAB() {
    clear();
}

std::uint32_t SYMBOL_TAB::hash(std::string_view s) {
    std::uint32_t h = 0;
    for (char ch : s) {
        // Each byte counts as a signed 8-bit value widened to 32 bits, so bytes of 0x80 and
        // above spread their sign bit: compiled models record this hash's bucket count.
        auto c =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(ch)));
        h = (h << 4) + ((h & 15u) ^ c);
    }
    return h % bucket_count;
}

bool SYMBOL_TAB::hash_without_nul(std::string_view s, std::uint32_t& hash) {
    // Not the recorded hash above: that one shifts the first bytes of a name out after eight
    // characters, so names that differ only before their last eight bytes (generated labels,
    // long paths) would share a cell. Every name the scanner reads is hashed, so this one
    // takes eight bytes a step, and the same steps look for a NUL byte, which the caller
    // would otherwise search for.
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    std::uint64_t h = s.size() * multiplier;
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t word;
    for (; n >= 8; p += 8, n -= 8) {
        std::memcpy(&word, p, 8);
        if (((word - ones) & ~word & highs) != 0)
            return false;
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    if (n > 0) {
        if (std::endian::native == std::endian::little && s.size() >= 8) {
            // The last eight bytes of the string, of which the first 8 - n were hashed already.
            std::memcpy(&word, p + n - 8, 8);
            word >>= 8 * (8 - n);
        } else {
            word = 0;
            for (std::size_t i = 0; i < n; ++i)
                word |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        }
        // Bytes above the n taken are zero: only the n low ones may be NUL.
        std::uint64_t nul = (word - ones) & ~word & highs;
        if (nul != 0 && n < 8 && (nul & ((std::uint64_t{1} << (8 * n)) - 1)) != 0)
            return false;
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    // The index takes the low bits for the cell: the high half is folded into them.
    h ^= h >> 32;
    h *= multiplier;
    hash = static_cast<std::uint32_t>(h >> 32);
    return true;
}

std::uint32_t SYMBOL_TAB::full_hash(std::string_view s) {
    std::uint32_t h = 0;
    if (!hash_without_nul(s, h)) {
        s = s.substr(0, s.find('\0'));
        (void)hash_without_nul(s, h);
    }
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

SYMBOL SYMBOL_TAB::find(const char* s) const {
    return s == nullptr ? 0 : find(std::string_view(s));
}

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
        const bool stays =
            cell <= next ? (cell < home && home <= next) : (cell < home || home <= next);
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
    std::uint32_t h = 0;
    if (!hash_without_nul(s, h)) {
        // An embedded NUL would end the pool string early; only the part before it is a name.
        s = s.substr(0, s.find('\0'));
        (void)hash_without_nul(s, h);
    }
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

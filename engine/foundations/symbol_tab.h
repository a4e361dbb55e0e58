/// @file
/// String-interning table: a name is a symbol, the position of its text in a byte pool plus one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// A symbol is a positive integer; 0 stands for no string at all.
using SYMBOL = std::uint32_t;

/// Interns NUL-terminated strings into one byte pool. The pool is stored byte for byte in
/// compiled model files, so its layout (empty string first, each string followed by its NUL
/// and any reserved NUL bytes) is an external format.
class SYMBOL_TAB {
public:
    /// The bucket count of the string hash, as compiled models record it. In memory the names
    /// are indexed by a hash table of their own that grows with them; which strings exist,
    /// their symbols and the pool do not depend on it.
    static constexpr std::uint32_t bucket_count = 1013;
    static constexpr std::size_t initial_pool_capacity = 4096;

    SYMBOL_TAB();

    /// Gives the symbol of `s`, appending it with `reserve` extra NUL bytes when new; the room
    /// lets a later `rename` lengthen the string in place. A null string gives 0.
    SYMBOL intern(const char* s, std::size_t reserve = 0);
    SYMBOL intern(std::string_view s, std::size_t reserve = 0);

    /// Symbol of an equal string, or 0.
    SYMBOL find(const char* s) const;
    SYMBOL find(std::string_view s) const;

    /// The string of a symbol; 0 (and any symbol outside the pool) gives the empty string.
    const char* text(SYMBOL symbol) const;

    /// Writes `new_text` over `old_text`, keeping the symbol. Fails when `new_text` is already
    /// interned, `old_text` is not, or the new string does not fit in the old one's room.
    bool rename(std::string_view old_text, std::string_view new_text);

    /// Forgets every symbol whose string starts at or beyond `pool_mark`; the pool keeps its
    /// bytes up to the mark.
    void truncate(std::size_t pool_mark);

    /// Recreates the entries from the pool after it was loaded from a compiled model.
    void rebuild();

    /// Empties the table; the empty string is interned again.
    void clear();

    /// The pool as it is stored in a compiled model.
    const std::vector<char>& pool() const { return pool_; }
    std::size_t pool_size() const { return pool_.size(); }

    /// Replaces the pool by bytes read from a compiled model, then rebuilds the entries.
    /// Fails (leaving the table cleared) when the bytes are not a valid pool: empty, not
    /// starting with the empty string or not NUL-terminated.
    bool load_pool(const char* bytes, std::size_t size);

    /// Number of live symbols (the empty string included).
    std::size_t symbol_count() const { return live_; }

    /// The bucket of a string among `bucket_count`, as compiled models record the hash. The
    /// table's own buckets use a stronger hash of their own.
    static std::uint32_t hash(std::string_view s);

private:
    struct ENTRY {
        SYMBOL symbol;
        // The string's hash and length, so that a probe compares strings only when these
        // match.
        std::uint32_t full_hash;
        std::uint32_t length;
    };
    /// One cell of the open-addressing index: the hash beside the entry, so that a probe
    /// reads one cell and touches the entry only when the hash matches.
    struct SLOT {
        std::uint32_t full_hash;
        std::uint32_t entry; // entry number (1-based); 0 for an empty cell
    };

    /// The hash the index goes by, which nothing outside the table sees; of the part before
    /// a NUL byte, as a name is.
    static std::uint32_t full_hash(std::string_view s);
    /// False, leaving `hash` alone, when `s` holds a NUL byte.
    static bool hash_without_nul(std::string_view s, std::uint32_t& hash);
    /// The cell of the entry for `s`, or the empty cell where it would go.
    std::size_t probe(std::string_view s, std::uint32_t h) const;
    std::uint32_t find_entry(std::string_view s, std::uint32_t h) const;
    void add_entry(SYMBOL symbol, std::string_view s, std::uint32_t h);
    /// Makes the index anew for the current entries, at most half full.
    void reindex();
    void erase_slot(std::size_t cell);
    SYMBOL append(std::string_view s, std::size_t reserve);

    std::vector<char> pool_;
    std::vector<SLOT> slots_; // a power of two in size
    std::vector<ENTRY> entries_;
    std::size_t live_ = 0;
};

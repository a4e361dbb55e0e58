/// @file
/// States kept as their differences from their successor.
#include "exec/state_differences.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

/// How far apart the two lists may drift before their entries are kept as they are, and how
/// many entries must agree for the lists to count as agreeing again.
constexpr std::size_t window = 32;
constexpr std::size_t agreement = 4;

/// Bit for bit, so that the state comes back exactly: a NaN or a negative zero included.
bool sameBits(double a, double b) {
    // With plain ==, a NaN would differ from itself and its record would be stored for nothing,
    // while -0.0 would pass for 0.0 and lose its sign on the way back.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameValues(const LAW_VALUES& a, const LAW_VALUES& b) {
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const double* x = a.begin();
    const double* y = b.begin();
    for (std::size_t k = 0; k < n; ++k)
        if (!sameBits(x[k], y[k]))
            return false;
    return true;
}

// The date is left out so that encode can tell a record that was merely redated from one that must
// be kept whole. A field missing from this test would come back with the successor's value.
bool sameButDate(const RULE_RECORD& a, const RULE_RECORD& b) {
    return a.choice == b.choice && a.valued == b.valued && a.evaluated == b.evaluated &&
           a.held == b.held && sameValues(a.lawValues, b.lawValues);
}

/// How many entries from the start the two agree on. Most entries of consecutive states
/// agree: blocks are compared at once until one differs.
template <class T>
std::size_t agreeingRun(const T* a, std::size_t aSize, const T* b, std::size_t bSize) {
    static_assert(std::is_integral_v<T>, "bytes compare as the values do");
    constexpr std::size_t block = 64;
    const std::size_t n = std::min(aSize, bSize);
    std::size_t k = 0;
    // For two lists of 200 entries that first differ at index 130, two blocks match and bring k to
    // 128, the third does not, and the loop below walks the last two entries to return 130.
    while (k + block <= n && std::memcmp(a + k, b + k, block * sizeof(T)) == 0)
        k += block;
    while (k < n && a[k] == b[k])
        ++k;
    return k;
}

} // namespace

// --- LIST_DIFFERENCES ---

template <class T>
bool LIST_DIFFERENCES<T>::encode(const std::vector<T>& mine, const std::vector<T>& theirs) {
    runs_.clear();
    entries_.clear();
    size_ = 0;
    if (mine.size() > longestRun || theirs.size() > longestRun)
        return false;
    const std::size_t m = mine.size();
    const std::size_t n = theirs.size();
    const auto agreeAt = [&](std::size_t i, std::size_t j) {
        const std::size_t length = std::min(agreement, m - j);
        return i + length <= n && std::equal(mine.begin() + static_cast<std::ptrdiff_t>(j),
                                             mine.begin() + static_cast<std::ptrdiff_t>(j + length),
                                             theirs.begin() + static_cast<std::ptrdiff_t>(i));
    };
    std::size_t i = 0; // in theirs
    std::size_t j = 0; // in mine
    while (j < m) {
        const std::size_t same = agreeingRun(theirs.data() + i, n - i, mine.data() + j, m - j);
        if (same != 0) {
            add(COPIED, same);
            i += same;
            j += same;
            continue;
        }
        if (i == n) {
            // Theirs has ended: the rest is the state's own.
            add(OWN, m - j);
            entries_.insert(entries_.end(), mine.begin() + static_cast<std::ptrdiff_t>(j),
                            mine.end());
            break;
        }
        // The nearest place where they agree again: fewest entries passed over and own.
        std::size_t passed = std::min(window, n - i);
        std::size_t own = std::min(window, m - j);
        bool found = false;
        for (std::size_t distance = 1; distance <= 2 * window && !found; ++distance)
            for (std::size_t o = distance > window ? distance - window : 0;
                 o <= std::min(distance, window) && !found; ++o) {
                const std::size_t p = distance - o;
                if (j + o > m || i + p > n)
                    continue;
                // The first entries tell most places apart before the whole agreement is read.
                if (j + o < m && (i + p == n || mine[j + o] != theirs[i + p]))
                    continue;
                if (!agreeAt(i + p, j + o))
                    continue;
                passed = p;
                own = o;
                found = true;
            }
        add(PASSED_OVER, passed);
        i += passed;
        add(OWN, own);
        entries_.insert(entries_.end(), mine.begin() + static_cast<std::ptrdiff_t>(j),
                        mine.begin() + static_cast<std::ptrdiff_t>(j + own));
        j += own;
    }
    size_ = m;
    return true;
}

// Differences that do not fit the lists they are applied to mean the successor changed without
// the state being restored first: what it would come back as is not what it was. They give
// false, and the caller reports the state lost rather than use what they made.

template <class T>
bool LIST_DIFFERENCES<T>::decode(std::span<const std::uint32_t> runs, std::span<const T> entries,
                                 std::size_t size, const std::vector<T>& theirs,
                                 std::vector<T>& mine) {
    std::vector<T> made;
    made.reserve(size);
    std::size_t i = 0;
    std::size_t e = 0;
    for (const std::uint32_t run : runs) {
        const std::size_t length = run >> kindBits;
        switch (run & ((1u << kindBits) - 1)) {
        case COPIED:
            if (i + length > theirs.size())
                return false;
            made.insert(made.end(), theirs.begin() + static_cast<std::ptrdiff_t>(i),
                        theirs.begin() + static_cast<std::ptrdiff_t>(i + length));
            i += length;
            break;
        case PASSED_OVER:
            if (i + length > theirs.size())
                return false;
            i += length;
            break;
        default:
            if (e + length > entries.size())
                return false;
            made.insert(made.end(), entries.begin() + static_cast<std::ptrdiff_t>(e),
                        entries.begin() + static_cast<std::ptrdiff_t>(e + length));
            e += length;
            break;
        }
    }
    if (made.size() != size)
        return false;
    mine.swap(made);
    return true;
}

// The member bodies live in this source file, so a further element type needs its own line here.
// It must be an integral type, as agreeingRun asserts.
template class LIST_DIFFERENCES<std::uint32_t>;
template class LIST_DIFFERENCES<std::int32_t>;

// --- RECORD_DIFFERENCES ---

bool RECORD_DIFFERENCES::alignedBlocks = true;

bool RECORD_DIFFERENCES::encode(const std::vector<RULE_RECORD>& mine, double myDate,
                                const std::vector<RULE_RECORD>& theirs) {
    redated_.clear();
    otherIndexes_.clear();
    others_.clear();
    if (mine.size() != theirs.size())
        return false;
    myDate_ = myDate;
    count_ = mine.size();
    const RULE_RECORD* const own = mine.data();
    const RULE_RECORD* const successors = theirs.data();
    const std::uint32_t count = count_;
    constexpr std::uint32_t block = 8;
    // Where a step changes a few records of many thousands, one comparison of a long run
    // passes over most of them at once: the calls, not the bytes, were most of the cost.
    constexpr std::uint32_t run = 16 * block;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i % run == 0 && i + run <= count &&
            std::memcmp(own + i, successors + i, run * sizeof(RULE_RECORD)) == 0) {
            i += run - 1;
            continue;
        }
        // Most records are those of the successor as they were copied, byte for byte (each
        // byte of a record is a value). Bytes that differ say nothing: a heap array of law
        // values, or the unused value in place, differs for the same values. Blocks start
        // every `block` records only: after a record that differs, the blocks from each of
        // the next ones would hold it, and be compared for nothing.
        if ((i % block == 0 || !alignedBlocks) && i + block <= count &&
            std::memcmp(own + i, successors + i, block * sizeof(RULE_RECORD)) == 0) {
            i += block - 1;
            continue;
        }
        const RULE_RECORD& a = own[i];
        const RULE_RECORD& b = successors[i];
        if (std::memcmp(&a, &b, sizeof(RULE_RECORD)) == 0)
            continue;
        if (sameButDate(a, b)) {
            if (sameBits(a.date, b.date))
                continue;
            if (sameBits(a.date, myDate)) {
                redated_.push_back(i);
                continue;
            }
        }
        otherIndexes_.push_back(i);
        others_.push_back(a);
    }
    return true;
}

bool RECORD_DIFFERENCES::applyTo(std::size_t count, double myDate,
                                 std::span<const std::uint32_t> redated,
                                 std::span<const std::uint32_t> otherIndexes,
                                 std::span<const RULE_RECORD> others,
                                 std::vector<RULE_RECORD>& records) {
    if (records.size() != count || otherIndexes.size() != others.size())
        return false;
    for (const std::uint32_t i : redated)
        records[i].date = myDate;
    for (std::size_t k = 0; k < others.size(); ++k)
        records[otherIndexes[k]] = others[k];
    return true;
}

std::size_t RECORD_DIFFERENCES::bytes() const {
    std::size_t total = (redated_.size() + otherIndexes_.size()) * sizeof(std::uint32_t) +
                        others_.size() * sizeof(RULE_RECORD);
    for (const RULE_RECORD& record : others_)
        total += record.lawValues.heapBytes();
    return total;
}

// --- STATE_DIFFERENCES ---

bool STATE_DIFFERENCES::encode(const HELD_PLANNING& mine, double myDate,
                               const HELD_PLANNING& theirs) {
    // Kept from one state to the next, so that keeping a state allocates only the two blocks
    // it keeps.
    thread_local RECORD_DIFFERENCES records;
    thread_local LIST_DIFFERENCES<std::uint32_t> active;
    thread_local LIST_DIFFERENCES<std::int32_t> used;
    if (!records.encode(mine.records, myDate, theirs.records) ||
        !active.encode(mine.active, theirs.active) ||
        !used.encode(mine.usedRules, theirs.usedRules))
        return false;
    const std::size_t sizes[PARTS] = {records.redated().size(), records.otherIndexes().size(),
                                      active.runs().size(),     active.entries().size(),
                                      used.runs().size(),       used.entries().size()};
    constexpr std::size_t most = UINT32_MAX;
    std::size_t total = 0;
    for (int k = 0; k < PARTS; ++k) {
        total += sizes[k];
        if (total > most)
            return false;
        ends_[k] = static_cast<std::uint32_t>(total);
    }
    if (records.count() > most)
        return false;
    myDate_ = myDate;
    recordCount_ = static_cast<std::uint32_t>(records.count());
    activeSize_ = static_cast<std::uint32_t>(active.size());
    usedSize_ = static_cast<std::uint32_t>(used.size());
    words_ = total != 0 ? std::make_unique_for_overwrite<std::uint32_t[]>(total) : nullptr;
    std::uint32_t* to = words_.get();
    to = std::copy(records.redated().begin(), records.redated().end(), to);
    to = std::copy(records.otherIndexes().begin(), records.otherIndexes().end(), to);
    to = std::copy(active.runs().begin(), active.runs().end(), to);
    to = std::copy(active.entries().begin(), active.entries().end(), to);
    to = std::copy(used.runs().begin(), used.runs().end(), to);
    for (const std::int32_t entry : used.entries())
        *to++ = static_cast<std::uint32_t>(entry);
    otherCount_ = static_cast<std::uint32_t>(records.others().size());
    others_ = otherCount_ != 0 ? std::make_unique<RULE_RECORD[]>(otherCount_) : nullptr;
    std::copy(records.others().begin(), records.others().end(), others_.get());
    return true;
}

std::span<const std::uint32_t> STATE_DIFFERENCES::part(PART which) const {
    const std::uint32_t begin = which == 0 ? 0 : ends_[which - 1];
    return {words_.get() + begin, ends_[which] - begin};
}

bool STATE_DIFFERENCES::applyTo(HELD_PLANNING& planning) const {
    if (!RECORD_DIFFERENCES::applyTo(recordCount_, myDate_, part(REDATED), part(OTHER_INDEXES),
                                     {others_.get(), otherCount_}, planning.records) ||
        !LIST_DIFFERENCES<std::uint32_t>::decode(part(ACTIVE_RUNS), part(ACTIVE_ENTRIES),
                                                 activeSize_, planning.active, planning.active))
        return false;
    // The entries were kept as their bits; a signed number and its unsigned twin may be read
    // through one another.
    const std::span<const std::uint32_t> entries = part(USED_ENTRIES);
    return LIST_DIFFERENCES<std::int32_t>::decode(
        part(USED_RUNS), {reinterpret_cast<const std::int32_t*>(entries.data()), entries.size()},
        usedSize_, planning.usedRules, planning.usedRules);
}

std::size_t STATE_DIFFERENCES::bytes() const {
    std::size_t total = sizeof(*this) + std::size_t{ends_[PARTS - 1]} * sizeof(std::uint32_t) +
                        std::size_t{otherCount_} * sizeof(RULE_RECORD);
    for (std::uint32_t k = 0; k < otherCount_; ++k)
        total += others_[k].lawValues.heapBytes();
    return total;
}

std::size_t listBytes(const HELD_PLANNING& planning) {
    return planning.records.capacity() * sizeof(RULE_RECORD) +
           planning.active.capacity() * sizeof(std::uint32_t) +
           planning.usedRules.capacity() * sizeof(std::int32_t);
}

std::size_t heldBytes(const HELD_PLANNING& planning) {
    std::size_t total = listBytes(planning);
    for (const RULE_RECORD& record : planning.records)
        total += record.lawValues.heapBytes();
    return total;
}

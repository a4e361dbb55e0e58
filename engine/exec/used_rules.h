/// @file
/// The used-rules list of a state: stage markers and +n (THEN) / -n (ELSE) rule entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// A list whose room for rule entries is set once, before the entries come: markers are
/// always written and may take the list beyond that room, but the room they make is theirs
/// alone, so that a phase of any number of turns keeps at most its first entries and one
/// marker a turn. Reserving more room is the only way to give the entries more.
class USED_RULES : public std::vector<std::int32_t> {
public:
    using std::vector<std::int32_t>::vector;

    /// The entries of `list`; the room stays.
    USED_RULES& operator=(std::vector<std::int32_t> list) {
        std::vector<std::int32_t>::operator=(std::move(list));
        return *this;
    }

    /// Room for `entries` entries in all, markers and rule entries.
    void reserve(size_type entries) {
        std::vector<std::int32_t>::reserve(entries);
        room_ = std::max(room_, entries);
    }
    /// Whether a rule entry may still be written.
    bool hasRoom() const { return size() < room_; }
    /// How many more rule entries may be written.
    size_type room() const { return size() < room_ ? room_ - size() : 0; }
    void swap(USED_RULES& other) noexcept {
        std::vector<std::int32_t>::swap(other);
        std::swap(room_, other.room_);
    }

private:
    size_type room_ = 0;
};

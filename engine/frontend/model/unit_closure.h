/// @file
/// Closure of the ordering units' dependencies: how many units each one reaches, and whether
/// it reaches itself, without listing what it reaches.
///
/// The optimiser orders a step's units by the size of their closure and saturates apart
/// those in a cycle; nothing else of the closure is read. Listing every closure costs the
/// sum of their sizes, which along a propagation chain of n rules is n * n / 2 (1.5 GB and
/// two minutes for a chain of 10 000 components). The sizes are counted here on the
/// components of mutual reach instead: a component with one successor reaches that
/// successor's units and what they reach, so chains cost their length; only a component with
/// several successors walks what they reach, to count the units reached through two of them
/// once.
#pragma once

#include <cstdint>
#include <vector>

/// Direct dependencies of units numbered from 1: unit u's are the units in
/// `targets[first[u - 1]]` up to `targets[first[u]]` (excluded); a unit may list itself.
struct UNIT_GRAPH {
    std::vector<std::uint32_t> first{0};
    std::vector<std::uint32_t> targets;

    std::uint32_t unitCount() const { return static_cast<std::uint32_t>(first.size() - 1); }
    /// Appends the next unit with its direct dependencies (numbers from 1 to the last unit).
    template <class LIST>
    void addUnit(const LIST& dependencies) {
        targets.insert(targets.end(), dependencies.begin(), dependencies.end());
        first.push_back(static_cast<std::uint32_t>(targets.size()));
    }
};

struct UNIT_CLOSURE {
    /// Units reachable through one dependency or more; the unit itself counts when it is in a
    /// cycle.
    std::uint32_t size = 0;
    bool cyclic = false; // reachable from itself
};

/// One entry per unit, at its number; entry 0 is unused. Dependencies outside the units are
/// ignored.
std::vector<UNIT_CLOSURE> closeUnits(const UNIT_GRAPH& graph);

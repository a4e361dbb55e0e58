/// @file
/// Closure sizes of the ordering units, counted on the components of mutual reach.
#include "frontend/model/unit_closure.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

/// Components of mutual reach, numbered so that a component's successors come before it.
struct COMPONENTS {
    std::vector<std::uint32_t> of;   // per unit (entry 0 unused)
    std::vector<std::uint32_t> size; // per component
    std::uint32_t count() const { return static_cast<std::uint32_t>(size.size()); }
};

/// Tarjan's algorithm with an explicit stack, so that a chain of any length does not recurse
/// once per unit. A component is numbered when it is complete, after every component it
/// reaches.
COMPONENTS findComponents(const UNIT_GRAPH& graph) {
    const std::uint32_t n = graph.unitCount();
    COMPONENTS components;
    components.of.assign(n + 1, none);
    std::vector<std::uint32_t> order(n + 1, none); // when each unit was met
    std::vector<std::uint32_t> low(n + 1, 0);
    std::vector<std::uint32_t> open; // units met whose component is not complete
    struct CALL {
        std::uint32_t unit;
        std::uint32_t next; // position of its next dependency in `targets`
    };
    std::vector<CALL> calls;
    std::uint32_t met = 0;
    const auto enter = [&](std::uint32_t u) {
        order[u] = low[u] = met++;
        open.push_back(u);
        calls.push_back({u, graph.first[u - 1]});
    };
    for (std::uint32_t root = 1; root <= n; ++root) {
        if (order[root] != none)
            continue;
        enter(root);
        while (!calls.empty()) {
            const std::uint32_t u = calls.back().unit;
            if (calls.back().next < graph.first[u]) {
                const std::uint32_t v = graph.targets[calls.back().next++];
                if (v == 0 || v > n)
                    continue;
                if (order[v] == none)
                    enter(v);
                else if (components.of[v] == none) // still open: in u's component or above
                    low[u] = std::min(low[u], order[v]);
                continue;
            }
            calls.pop_back();
            if (!calls.empty()) {
                const std::uint32_t caller = calls.back().unit;
                low[caller] = std::min(low[caller], low[u]);
            }
            if (low[u] != order[u])
                continue;
            const std::uint32_t c = components.count();
            std::uint32_t size = 0;
            std::uint32_t member = 0;
            do {
                member = open.back();
                open.pop_back();
                components.of[member] = c;
                ++size;
            } while (member != u);
            components.size.push_back(size);
        }
    }
    return components;
}

} // namespace

std::vector<UNIT_CLOSURE> closeUnits(const UNIT_GRAPH& graph) {
    const std::uint32_t n = graph.unitCount();
    const COMPONENTS components = findComponents(graph);
    const std::uint32_t count = components.count();

    // Members of each component, as runs of one array.
    std::vector<std::uint32_t> memberFirst(count + 1, 0);
    for (std::uint32_t u = 1; u <= n; ++u)
        ++memberFirst[components.of[u] + 1];
    for (std::uint32_t c = 0; c < count; ++c)
        memberFirst[c + 1] += memberFirst[c];
    std::vector<std::uint32_t> members(n);
    {
        std::vector<std::uint32_t> at(memberFirst.begin(), memberFirst.end() - 1);
        for (std::uint32_t u = 1; u <= n; ++u)
            members[at[components.of[u]]++] = u;
    }

    std::vector<bool> cyclic(count, false);
    // Each component's distinct successors, as runs of one array; built in component order,
    // so a component's successors are complete before it is counted.
    std::vector<std::uint32_t> successorFirst{0};
    std::vector<std::uint32_t> successors;
    std::vector<std::uint32_t> seenBy(count, none);   // the last component listing it
    std::vector<std::uint32_t> walkedBy(count, none); // the last component walking to it
    std::vector<std::uint32_t> reached(count, 0);     // units reached, its own included
    std::vector<std::uint32_t> walk;
    std::vector<UNIT_CLOSURE> closures(n + 1);
    for (std::uint32_t c = 0; c < count; ++c) {
        cyclic[c] = components.size[c] > 1;
        for (std::uint32_t m = memberFirst[c]; m < memberFirst[c + 1]; ++m) {
            const std::uint32_t u = members[m];
            for (std::uint32_t t = graph.first[u - 1]; t < graph.first[u]; ++t) {
                const std::uint32_t v = graph.targets[t];
                if (v == 0 || v > n)
                    continue;
                const std::uint32_t d = components.of[v];
                if (d == c) {
                    if (v == u)
                        cyclic[c] = true;
                } else if (seenBy[d] != c) {
                    seenBy[d] = c;
                    successors.push_back(d);
                }
            }
        }
        successorFirst.push_back(static_cast<std::uint32_t>(successors.size()));
        const std::uint32_t from = successorFirst[c];
        const std::uint32_t to = successorFirst[c + 1];
        std::uint32_t beyond = 0; // units reached through its successors
        if (to - from == 1) {
            // One successor: what it reaches is disjoint from this component.
            beyond = reached[successors[from]];
        } else if (to > from) {
            // Several: they may reach units in common, which count once.
            walk.assign(successors.begin() + from, successors.begin() + to);
            for (std::uint32_t d : walk)
                walkedBy[d] = c;
            while (!walk.empty()) {
                const std::uint32_t d = walk.back();
                walk.pop_back();
                beyond += components.size[d];
                for (std::uint32_t s = successorFirst[d]; s < successorFirst[d + 1]; ++s) {
                    const std::uint32_t e = successors[s];
                    if (walkedBy[e] != c) {
                        walkedBy[e] = c;
                        walk.push_back(e);
                    }
                }
            }
        }
        reached[c] = components.size[c] + beyond;
        const std::uint32_t own = cyclic[c] ? components.size[c] : 0;
        for (std::uint32_t m = memberFirst[c]; m < memberFirst[c + 1]; ++m)
            closures[members[m]] = UNIT_CLOSURE{own + beyond, static_cast<bool>(cyclic[c])};
    }
    return closures;
}

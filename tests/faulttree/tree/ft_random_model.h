/// @file
/// Random models for the tests that compare a tree with what the engine computes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

/// What a random model may hold beyond the class whose tree is exact.
struct RANDOM_MODEL_KIND {
    /// A rule reads any node, itself and those after it included, in any stage, and some
    /// nodes get a second rule: models whose tree has loops to cut or keep, beyond what the
    /// engine's values can check.
    bool loops = false;
    /// Some failures may occur only while other components work and nodes hold, as the values
    /// stand before the failures.
    bool conditions = false;
    /// Some nodes get their reinitialisation value back before each phase of rules.
    bool reinitialised = false;
    /// At most four components, some with a second way of failing and some with a leak,
    /// an attribute a failure sets instead of clearing.
    bool failureModes = false;
    /// More integer nodes, assigned sums, differences and products of other nodes, compared
    /// with each other, and counts whose threshold is a node.
    bool arithmetic = false;
};

/// Random models of the class whose tree is exact: components that only fail, boolean nodes
/// each set by one rule from the components and the nodes before it, over one to three
/// stages. Written out as model text, so that a failing model can be replayed by hand.
class RANDOM_MODEL {
public:
    explicit RANDOM_MODEL(std::uint32_t seed, RANDOM_MODEL_KIND kind = {})
        : random_(seed), loops_(kind.loops), conditions_(kind.conditions),
          reinitialised_(kind.reinitialised), failureModes_(kind.failureModes),
          arithmetic_(kind.arithmetic) {
        components_ = pick(3, 7);
        stages_ = pick(1, 3);
        nodes_ = pick(2, 7);
        stageOf_.resize(nodes_);
        integer_.resize(nodes_);
        for (int i = 0; i < nodes_; ++i) {
            stageOf_[i] = i == 0 ? 0 : std::min(stages_ - 1, stageOf_[i - 1] + pick(0, 1));
            // The last node is tested, and tests are boolean.
            integer_[i] = i + 1 < nodes_ && (arithmetic_ ? pick(0, 1) : pick(0, 3)) == 0;
        }
        if (failureModes_) {
            components_ = std::min(components_, 4);
            for (int c = 0; c < components_; ++c) {
                wears_.push_back(pick(0, 1) == 0);
                leaks_.push_back(pick(0, 2) == 0);
            }
        }
        if (loops_)
            for (int i = 0; i < nodes_; ++i) {
                stageOf_[i] = pick(0, stages_ - 1);
                secondStage_.push_back(pick(0, 3) == 0 ? pick(0, stages_ - 1) : -1);
            }
    }

    std::string text() {
        std::ostringstream out;
        out << "STEPS_ORDER\n";
        for (int s = 0; s < stages_; ++s)
            out << "  s" << s << " ;\n";
        out << "CLASS Component ;\nGLOBAL\n  CONSTANT\n    lambda = 1.0E-4 DOMAIN REAL ;\n"
               "  ATTRIBUTE\n";
        for (int i = 0; i < nodes_; ++i) {
            const bool reinitialised = reinitialised_ && pick(0, 1) == 0;
            const std::string value = integer_[i]       ? std::to_string(pick(0, 2))
                                      : pick(0, 3) == 0 ? "TRUE"
                                                        : "FALSE";
            const char* const domain = integer_[i] ? "INTEGER" : "BOOLEAN";
            if (reinitialised)
                out << "    n" << i << " DOMAIN " << domain << " REINITIALISATION " << value
                    << " ;\n";
            else
                out << "    n" << i << " = " << value << " DOMAIN " << domain << " ;\n";
        }
        out << "  INTERACTION\n";
        for (int i = 0; i < nodes_; ++i) {
            out << "    r" << i << " STEP s" << stageOf_[i] << " IF " << expression(i, 3)
                << " THEN n" << i << " <-- " << value(i, false);
            // Most rules set their node either way; the others only latch it.
            if (pick(0, 3) != 0)
                out << " ELSE n" << i << " <-- " << value(i, true);
            out << " ;\n";
            if (loops_ && secondStage_[i] >= 0)
                out << "    q" << i << " STEP s" << secondStage_[i] << " IF " << expression(i, 2)
                    << " THEN n" << i << " <-- " << value(i, true) << " ;\n";
        }
        for (int c = 0; c < components_; ++c) {
            std::string condition = "ok";
            if (conditions_ && pick(0, 2) == 0)
                // Inside an object a node is named with its object.
                condition += " AND (" +
                             std::regex_replace(expression(nodes_, 1),
                                                std::regex("\\bn([0-9]+)\\b"), "n$1(GLOBAL)") +
                             ")";
            const bool leaks = failureModes_ && leaks_[c];
            out << "OBJECT " << component(c)
                << " IS_A Component ;\n  ATTRIBUTE\n    ok = TRUE DOMAIN BOOLEAN ;\n";
            if (leaks)
                out << "    leak = FALSE DOMAIN BOOLEAN ;\n";
            out << "  OCCURRENCE\n    failure IF " << condition
                << " MAY_OCCUR FAULT breaks DIST EXP (lambda) INDUCING ok <-- FALSE ;\n";
            if (failureModes_ && wears_[c])
                out << "    wear IF ok MAY_OCCUR FAULT wears DIST EXP (lambda) INDUCING ok <-- "
                       "FALSE ;\n";
            if (leaks)
                out << "    leakage IF NOT leak MAY_OCCUR FAULT leaks DIST EXP (lambda) INDUCING "
                       "leak <-- TRUE ;\n";
        }
        return out.str();
    }

    int nodes() const { return nodes_; }

    /// The last node, and the other boolean nodes after the first half: each is a test.
    std::vector<int> tested() const {
        std::vector<int> out;
        for (int i = nodes_ / 2; i < nodes_; ++i)
            if (!integer_[i])
                out.push_back(i);
        return out;
    }

private:
    /// What node `node`'s rule assigns it: a constant, or for an integer node, an earlier
    /// integer node plus one.
    std::string value(int node, bool otherwise) {
        if (!integer_[node])
            return (pick(0, 4) == 0) != otherwise ? "FALSE" : "TRUE";
        if (arithmetic_) {
            std::vector<int> integers;
            for (int j = 0; j < (loops_ ? nodes_ : node); ++j)
                if (integer_[j])
                    integers.push_back(j);
            if (!integers.empty() && pick(0, 2) != 0) {
                auto some = [&] {
                    return "n" +
                           std::to_string(integers[pick(0, static_cast<int>(integers.size()) - 1)]);
                };
                switch (pick(0, 3)) {
                case 0:
                    return some() + " + " + some();
                case 1:
                    return some() + " - " + some();
                case 2:
                    return "2 * " + some();
                default:
                    return some() + " + " + std::to_string(pick(1, 2));
                }
            }
        }
        for (int j = loops_ ? nodes_ - 1 : node - 1; j >= 0 && pick(0, 2) == 0; --j)
            if (integer_[j])
                return "n" + std::to_string(j) + " + 1";
        return std::to_string(pick(0, 2));
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    static std::string component(int c) { return std::string(1, static_cast<char>('A' + c)); }

    /// A condition of node `node`'s rule: it reads components and the nodes before it (the
    /// one before it may be in the same stage).
    std::string expression(int node, int depth) {
        const int kind = depth == 0 ? pick(0, 2) : pick(0, 8);
        switch (kind) {
        case 0:
        case 1: {
            const int c = pick(0, components_ - 1);
            if (failureModes_ && leaks_[c] && pick(0, 1) == 0)
                return "leak(" + component(c) + ")";
            return "ok(" + component(c) + ")";
        }
        case 2: {
            if (node == 0 && !loops_)
                return "NOT ok(" + component(pick(0, components_ - 1)) + ")";
            const int j = pick(0, loops_ ? nodes_ - 1 : node - 1);
            if (!integer_[j])
                return "n" + std::to_string(j);
            const char* const compare[] = {" = ", " <> ", " >= ", " < "};
            std::string term = "n" + std::to_string(j);
            const int k = pick(0, loops_ ? nodes_ - 1 : node - 1);
            if (arithmetic_ && depth > 0 && pick(0, 2) == 0) {
                // A count whose threshold is the node.
                const int n = pick(2, 3);
                std::string list;
                for (int i = 0; i < n; ++i)
                    list += (i == 0 ? "" : ", ") + expression(node, depth - 1);
                return "AT_LEAST " + term + " WITHIN (" + list + ")";
            }
            if (arithmetic_ && integer_[k] && pick(0, 1) == 0)
                return "(" + term + compare[pick(0, 3)] + "n" + std::to_string(k) + ")";
            if (integer_[k] && pick(0, 1) == 0)
                term += " + n" + std::to_string(k);
            return "(" + term + compare[pick(0, 3)] + std::to_string(pick(0, 3)) + ")";
        }
        case 3:
            return "NOT (" + expression(node, depth - 1) + ")";
        case 4:
        case 5:
            return "(" + expression(node, depth - 1) + " AND " + expression(node, depth - 1) + ")";
        case 6:
            return "(" + expression(node, depth - 1) + " OR " + expression(node, depth - 1) + ")";
        case 7: {
            const int n = pick(2, 4);
            std::string list;
            for (int i = 0; i < n; ++i)
                list += (i == 0 ? "" : ", ") + expression(node, depth - 1);
            return "AT_LEAST " + std::to_string(pick(1, n)) + " WITHIN (" + list + ")";
        }
        default:
            return "(" + expression(node, depth - 1) + (pick(0, 1) == 0 ? " = " : " <> ") +
                   expression(node, depth - 1) + ")";
        }
    }

    std::mt19937 random_;
    int components_;
    int stages_;
    int nodes_;
    std::vector<int> stageOf_;
    std::vector<bool> integer_;
    bool loops_;
    bool conditions_;
    bool reinitialised_;
    bool failureModes_;
    bool arithmetic_;
    std::vector<bool> wears_;
    std::vector<bool> leaks_;
    std::vector<int> secondStage_; // -1: none
};

/// The models of one block of a random test: `count` models from `seed`, the block's place
/// after it. TALVEN_LOGIC_SEED and TALVEN_LOGIC_MODELS in the environment explore further;
/// the suite runs the same models always.
struct RANDOM_BLOCK {
    std::uint32_t first;
    int models;
};

inline RANDOM_BLOCK random_block(std::uint32_t seed, int count, int block) {
    const char* chosen = std::getenv("TALVEN_LOGIC_SEED");
    const char* many = std::getenv("TALVEN_LOGIC_MODELS");
    const int models = many != nullptr ? std::atoi(many) : count;
    const std::uint32_t from =
        chosen != nullptr ? static_cast<std::uint32_t>(std::atol(chosen)) : seed;
    return {from + static_cast<std::uint32_t>(block * models), models};
}

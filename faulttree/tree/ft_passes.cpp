/// @file
/// The passes over the finished tree: simplification, coherency (negations pushed down to the
/// leaves), simplification after coherency and the clean-up of the top gates; and the dump of
/// the trace file. Every walk keeps its own work stack: a tree can be as deep as the model's
/// longest chain of rules. This file's literals (the trace texts) are compiled to ISO-8859-1.
#include "tree/ft_explainer.h"

#include <algorithm>
#include <cstring>

namespace {

// True when the text of `name` begins with the text of `prefix`. Symbol 0 and a prefix of length
// zero match nothing; without the `n > 0` test, strncmp over zero characters would report a match
// for every name.
bool startsWithPrefix(const SYMBOL_TAB& symbols, SYMBOL name, SYMBOL prefix) {
    if (prefix == 0)
        return false;
    const char* p = symbols.text(prefix);
    const std::size_t n = std::strlen(p);
    return n > 0 && std::strncmp(symbols.text(name), p, n) == 0;
}

/// OR and AND gates, and K-out-of-N gates whose K is 1, stand for their son when they have
/// one: those are the gates removed from the middle.
bool isSingleSonGate(const FT_TREE_ELT* e) {
    if (e->sonCount() != 1)
        return false;
    // A K-out-of-N gate with a larger K is left alone: 2 out of one son can never be reached, so
    // the gate is not equivalent to that son. `reduce` turns such a gate into a constant.
    return e->type == FT_TYPE_OR || e->type == FT_TYPE_AND ||
           (e->type == FT_TYPE_K_OUT_OF_N && e->k == 1);
}

} // namespace

// --- simplification ---

void FT_EXPLAINER::simplificationPass(bool afterCoherency) {
    const FT_TREE_LINKS tops = root_->children;
    for (const FT_TREE_LINK& link : tops) {
        FT_TREE_ELT* t = link.element();
        if (t->deleted || t->children.empty())
            continue;
        if (afterCoherency && !t->children[0].positive())
            continue;
        simplifyFrom(t, 0);
    }
    if (afterCoherency) {
        traceLine(1, "****** Fin simplification post coherence ******");
        return;
    }
    traceLine(1, "****** Fin simplification ******");
    traceDump(1, "****** Modifs sur l'arbre général ******", root_);
    if (traceLevel_ > 2)
        traceLevel_ = 5;
}

void FT_EXPLAINER::simplifyFrom(FT_TREE_ELT* t, std::size_t sonIndex) {
    FT_TREE_ELT* s = t->children[sonIndex].element();
    simplifyGate(s);
    if (isSingleSonGate(s) && removeSingleSon(s, t))
        tree_.deleteIfOrphan(s);
}

void FT_EXPLAINER::simplifyGate(FT_TREE_ELT* gate) {
    if (gate->simplified != 0 || gate->sonCount() == 0)
        return;
    struct FRAME {
        FT_TREE_ELT* gate;
        std::size_t next;
    };
    const bool total = params_.simplification == FT_MODE_TOTAL;
    gate->simplified = 1;
    FT_SMALL_VECTOR<FRAME, 16> frames{FRAME{gate, 0}};
    while (!frames.empty()) {
        FRAME& f = frames.back();
        if (f.next < f.gate->children.size()) {
            FT_TREE_ELT* c = f.gate->children[f.next++].element();
            if (c->simplified == 0 && c->sonCount() > 0 && !c->deleted) {
                c->simplified = 1;
                frames.push_back(FRAME{c, 0});
            }
            continue;
        }
        FT_TREE_ELT* g = f.gate;
        frames.pop_back();
        // Sons with one son are removed from the middle; the son that takes the place may
        // have one son too.
        for (std::size_t i = 0; i < g->children.size(); ++i) {
            for (std::size_t guard = 0; guard < 64; ++guard) {
                FT_TREE_ELT* c = g->children[i].element();
                if (!isSingleSonGate(c) || !removeSingleSon(c, g))
                    break;
                tree_.deleteIfOrphan(c);
            }
        }
        if (total && g->sonCount() > 0) {
            const std::int32_t type = g->type;
            const std::size_t sons = g->sonCount();
            reduce(g);
            if ((g->type != type || g->sonCount() != sons) && tracing(5)) {
                traceLine(5, "Simplification effectuee :");
                dump(trace_.file, g, 0);
            }
        }
        if (total && loopKept_)
            g->simplified = 0;
    }
    // The merges leave sons waiting for their links (FT_TREE::mergeSonsWaiting); nothing after
    // the walk may find them so.
    tree_.settleAllMovedSons();
}

bool FT_EXPLAINER::removeSingleSon(FT_TREE_ELT* g, FT_TREE_ELT* p) {
    if (g->sonCount() != 1)
        return false;
    tree_.settleMovedSons(g); // its son's parent link is about to be read
    FT_TREE_ELT* c = g->children[0].element();
    const bool linkGC = g->children[0].positive();
    const std::ptrdiff_t at = p->childIndex(g);
    if (c == p || c == g || at < 0)
        return false;
    if (tracing(5))
        traceLine(5, "Suppression porte simple fils " + symbolText(g->name));
    const bool linkPG = p->children[static_cast<std::size_t>(at)].positive();
    // The son stands for G through the link, so what described G describes the son negated
    // when the link is.
    const std::uint8_t flip = linkGC ? 0 : 1;
    if (!tree_.isSharedLeaf(c)) {
        if (g->label != 0) {
            if (c->label == 0) {
                c->label = g->label;
                c->labelNegated = static_cast<std::uint8_t>(g->labelNegated ^ flip);
            } else if (g->attribute != nullptr && c->attribute != nullptr && !c->isLeaf() &&
                       !c->isConstant() &&
                       startsWithPrefix(model_.symbols, c->attribute->objectName, params_.prefix)) {
                c->label = g->label;
                c->labelNegated = static_cast<std::uint8_t>(g->labelNegated ^ flip);
            } else if (p == root_) {
                // The root is no gate of the output: a label given to it would be lost.
            } else if ((p->sonCount() == 1 && p->label == 0) ||
                       (p->attribute != nullptr &&
                        !startsWithPrefix(model_.symbols, p->attribute->objectName,
                                          params_.prefix))) {
                p->label = g->label;
                p->labelNegated = static_cast<std::uint8_t>(g->labelNegated ^ (linkPG ? 0 : 1));
            }
        }
        if (c->expression == 0 && g->expression != 0) {
            c->expression = g->expression;
            c->expressionNegated = static_cast<std::uint8_t>(g->expressionNegated ^ flip);
        }
        if (c->attribute == nullptr)
            c->attribute = g->attribute;
        if (c->rule == nullptr)
            c->rule = g->rule;
        if (g->page != FT_PAGE_NONE)
            c->page = g->page;
    }
    const bool positive = linkPG == linkGC;
    p->children[static_cast<std::size_t>(at)] = FT_TREE_LINK{c, positive};
    for (std::size_t i = 0; i < g->parents.size(); ++i)
        if (g->parents[i].element() == p && g->parents[i].positive() == linkPG) {
            g->parents.erase(g->parents.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    c->parents.push_back(FT_TREE_LINK{p, positive});
    return true;
}

void FT_EXPLAINER::makeConstant(FT_TREE_ELT* g, bool value, const FT_TREE_ELT* labelFrom) {
    std::vector<FT_TREE_ELT*> sons;
    sons.reserve(g->children.size());
    for (const FT_TREE_LINK& l : g->children)
        sons.push_back(l.element());
    g->removeChildren();
    for (FT_TREE_ELT* s : sons)
        tree_.deleteIfOrphan(s);
    g->type = value ? FT_TYPE_TRUE : FT_TYPE_FALSE;
    g->k = 0;
    if (g->label == 0 && labelFrom != nullptr)
        g->label = labelFrom->label;
}

bool FT_EXPLAINER::reduce(FT_TREE_ELT* g) {
    switch (g->type) {
    case FT_TYPE_OR:
        return reduceOr(g, false);
    case FT_TYPE_AND:
        return reduceOr(g, true);
    case FT_TYPE_K_OUT_OF_N: {
        bool changed = false;
        std::int32_t k = g->k;
        for (std::size_t i = 0; i < g->children.size();) {
            const FT_TREE_LINK l = g->children[i];
            const bool isTrue =
                (l.element()->type == FT_TYPE_TRUE) == l.positive() && l.element()->isConstant();
            const bool isFalse = l.element()->isConstant() && !isTrue;
            if (!isTrue && !isFalse) {
                ++i;
                continue;
            }
            if (isTrue)
                --k;
            g->removeChildAt(i);
            tree_.deleteIfOrphan(l.element());
            changed = true;
        }
        g->k = k;
        const std::int32_t n = static_cast<std::int32_t>(g->sonCount());
        if (k <= 0) {
            makeConstant(g, true, nullptr);
            return true;
        }
        if (k > n) {
            makeConstant(g, false, nullptr);
            return true;
        }
        if (k == 1) {
            g->type = FT_TYPE_OR;
            g->k = 0;
            reduceOr(g, false);
            return true;
        }
        if (k == n) {
            g->type = FT_TYPE_AND;
            g->k = 0;
            reduceOr(g, true);
            return true;
        }
        return changed;
    }
    default:
        return false;
    }
}

bool FT_EXPLAINER::reduceOr(FT_TREE_ELT* g, bool isAnd) {
    // For an OR a true son decides and a false one does not count; for an AND the reverse.
    const std::int32_t deciding = isAnd ? FT_TYPE_FALSE : FT_TYPE_TRUE;
    auto decides = [&](const FT_TREE_LINK& l) {
        return l.element()->isConstant() && (l.element()->type == deciding) == l.positive();
    };
    FT_SMALL_MAP<int> polarity; // per son's serial: bit 1 positive, bit 2 negated
    for (const FT_TREE_LINK& l : g->children) {
        polarity.insert(l.element()->serial, 0);
        int& bits = *polarity.find(l.element()->serial);
        bits |= l.positive() ? 1 : 2;
        if (decides(l) || bits == 3) {
            makeConstant(g, !isAnd, l.element());
            return true;
        }
    }
    bool changed = false;
    for (std::size_t i = 0; i < g->children.size();) {
        const FT_TREE_LINK l = g->children[i];
        if (!l.element()->isConstant()) {
            ++i;
            continue;
        }
        if (g->sonCount() == 1 && g->label == 0)
            g->label = l.element()->label;
        g->removeChildAt(i);
        tree_.deleteIfOrphan(l.element());
        changed = true;
    }
    if (g->sonCount() == 0) {
        // Every son was neutral: an OR of nothing is false, an AND of nothing true.
        makeConstant(g, isAnd, nullptr);
        return true;
    }
    const std::int32_t same = isAnd ? FT_TYPE_AND : FT_TYPE_OR;
    const std::int32_t dual = isAnd ? FT_TYPE_OR : FT_TYPE_AND;
    const std::size_t limit =
        params_.maxSonsGate > 0 ? static_cast<std::size_t>(params_.maxSonsGate) : 0;
    for (std::size_t i = 0; i < g->children.size(); ++i) {
        const FT_TREE_LINK l = g->children[i];
        FT_TREE_ELT* s = l.element();
        const bool kind = (s->type == same && l.positive()) || (s->type == dual && !l.positive());
        if (!kind || s == g || s->attribute != nullptr || s->parents.size() != 1 ||
            s->sonCount() == 0)
            continue;
        if (limit != 0 && g->sonCount() - 1 + s->sonCount() > limit)
            continue;
        // A kept loop lets the walk come back to a gate whose sons wait: merged at once then.
        if (!loopKept_ && tree_.mergeSonsWaiting(g, i))
            return true; // one son merged per reduction
        // A grandson has other parents, or a loop is kept. The grandsons go over to G in one
        // move, each link from S in their parents becoming one from G at the end, as S's
        // deletion after their linking to G would leave them.
        tree_.settleMovedSons(s);
        FT_TREE_LINKS grandSons = s->children;
        s->children.clear();
        g->removeChildAt(i);
        for (FT_TREE_LINK& grandSon : grandSons) {
            const bool positive = grandSon.positive() == l.positive();
            FT_TREE_ELT* e = grandSon.element();
            e->dropParentLink(s, grandSon.positive());
            e->parents.push_back(FT_TREE_LINK{g, positive});
            grandSon.setPositive(positive);
        }
        g->children.insert(g->children.begin() + static_cast<std::ptrdiff_t>(i), grandSons.begin(),
                           grandSons.size());
        tree_.deleteIfOrphan(s);
        return true; // one son merged per reduction
    }
    return changed;
}

// --- coherency ---

void FT_EXPLAINER::coherencyPass() {
    const FT_TREE_LINKS tops = root_->children;
    for (const FT_TREE_LINK& link : tops)
        if (!link.element()->deleted)
            coherencyVisit(link.element());
    traceDump(2, "****** Fin cohérence ******", root_);
    if (params_.simplification != FT_MODE_NONE)
        simplificationPass(true);
}

void FT_EXPLAINER::coherencyVisit(FT_TREE_ELT* gate) {
    if (gate->coherent != 0)
        return;
    struct FRAME {
        FT_TREE_ELT* gate;
        std::size_t next;
    };
    auto begin = [&](FT_TREE_ELT* g) {
        g->coherent = 1;
        g->simplified = 0;
        g->visiting = 1;
        for (std::size_t i = 0; i < g->children.size(); ++i)
            if (!g->children[i].positive())
                replaceNegatedLink(g, i);
    };
    begin(gate);
    FT_SMALL_VECTOR<FRAME, 16> frames{FRAME{gate, 0}};
    while (!frames.empty()) {
        FRAME& f = frames.back();
        if (f.next < f.gate->children.size()) {
            FT_TREE_ELT* c = f.gate->children[f.next++].element();
            if (c->coherent == 0 && c->sonCount() > 0 && !c->deleted) {
                begin(c);
                frames.push_back(FRAME{c, 0});
            }
            continue;
        }
        f.gate->visiting = 0;
        frames.pop_back();
    }
}

FT_TREE_ELT* FT_EXPLAINER::dualOf(FT_TREE_ELT* e, bool& inPlace) {
    inPlace = false;
    switch (e->type) {
    case FT_TYPE_TRUE:
        // The constant that stands for a negated failure: its negation is the failure itself.
        // A gate made coherent before another reference asks for its dual holds such
        // constants, and the false leaf there would make the dual, and the tree, miss the
        // failure where the tree of total coherency must cover every case of the function.
        if (e->dual != nullptr && e->dual->type == FT_TYPE_BASIC_EVENT)
            return e->dual;
        return tree_.falseLeaf();
    case FT_TYPE_FALSE:
        return tree_.trueLeaf();
    case FT_TYPE_FLAG:
    case FT_TYPE_EXTERNAL:
        return nullptr;
    case FT_TYPE_BASIC_EVENT:
        if (params_.coherency != FT_MODE_TOTAL)
            return nullptr;
        // A negated failure is taken as certain; every negated reference shares the leaf.
        if (e->dual == nullptr || e->dual->deleted) {
            FT_TREE_ELT* d = makeElement(FT_TYPE_TRUE);
            e->dual = d;
            d->dual = e;
        }
        return e->dual;
    default:
        break;
    }
    if (e->visiting != 0)
        return tree_.falseLeaf();
    if (e->dual != nullptr && !e->dual->deleted)
        return e->dual;
    // A gate left without sons is an explanation still pending: nothing is known to negate.
    if (!e->isGate() || e->sonCount() == 0)
        return nullptr;
    const std::int32_t n = static_cast<std::int32_t>(e->sonCount());
    const std::int32_t type = e->type == FT_TYPE_OR    ? FT_TYPE_AND
                              : e->type == FT_TYPE_AND ? FT_TYPE_OR
                                                       : FT_TYPE_K_OUT_OF_N;
    const std::int32_t k = e->type == FT_TYPE_K_OUT_OF_N ? n - e->k + 1 : 0;
    const FT_TREE_LINKS sons = e->children;
    if (e->parents.size() == 1) {
        e->removeChildren();
        for (const FT_TREE_LINK& l : sons)
            e->addChild(l.element(), !l.positive());
        e->type = type;
        e->k = k;
        e->labelNegated ^= 1;
        e->expressionNegated ^= 1;
        inPlace = true;
        return e;
    }
    FT_TREE_ELT* d = makeElement(type);
    d->k = k;
    for (const FT_TREE_LINK& l : sons)
        d->addChild(l.element(), !l.positive());
    d->label = e->label;
    d->expression = e->expression;
    d->attribute = e->attribute;
    d->rule = e->rule;
    d->page = e->page;
    d->labelNegated = static_cast<std::uint8_t>(e->labelNegated ^ 1);
    d->expressionNegated = static_cast<std::uint8_t>(e->expressionNegated ^ 1);
    e->dual = d;
    d->dual = e;
    return d;
}

void FT_EXPLAINER::replaceNegatedLink(FT_TREE_ELT* p, std::size_t index) {
    FT_TREE_ELT* e = p->children[index].element();
    bool inPlace = false;
    FT_TREE_ELT* d = dualOf(e, inPlace);
    if (d == nullptr)
        return;
    auto dropParentLink = [](FT_TREE_ELT* child, FT_TREE_ELT* parent, bool positive) {
        for (std::size_t i = 0; i < child->parents.size(); ++i)
            if (child->parents[i].element() == parent && child->parents[i].positive() == positive) {
                child->parents.erase(child->parents.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    };
    dropParentLink(e, p, false);
    p->children[index] = FT_TREE_LINK{d, true};
    d->parents.push_back(FT_TREE_LINK{p, true});
    if (!inPlace && e->type != FT_TYPE_BASIC_EVENT)
        tree_.deleteIfOrphan(e);
}

// --- the top gates ---

void FT_EXPLAINER::finalCleanUp() {
    for (std::size_t i = 0; i < root_->children.size(); ++i) {
        FT_TREE_ELT* t = root_->children[i].element();
        if (t->sonCount() == 1) {
            FT_TREE_ELT* c = t->children[0].element();
            const bool ours = c->tree == 0 || c->tree == params_.treeName;
            if (!c->isLeaf() && !tree_.isSharedLeaf(c) && ours && c != t) {
                if (c->parents.size() == 1)
                    simplifyGate(t);
                // Simplifying T may have merged its son into it: only a son that is still
                // T's single one takes T's place or gives it its label.
                const bool single = t->sonCount() == 1 && t->children[0].element() == c;
                if (single && c->parents.size() == 1) {
                    const std::uint8_t flip = t->children[0].positive() ? 0 : 1;
                    c->name = t->name;
                    if (t->label != 0) {
                        c->label = t->label;
                        c->labelNegated = static_cast<std::uint8_t>(t->labelNegated ^ flip);
                    }
                    if (removeSingleSon(t, root_))
                        tree_.deleteIfOrphan(t);
                } else if (single && t->label == 0) {
                    t->label = c->label;
                }
            }
        }
        if (root_->children[i].positive())
            continue;
        FT_TREE_ELT* top = root_->children[i].element();
        bool inPlace = false;
        FT_TREE_ELT* d = dualOf(top, inPlace);
        if (d == nullptr)
            continue;
        if (inPlace) {
            for (FT_TREE_LINK& l : top->parents)
                if (l.element() == root_ && !l.positive()) {
                    l.setPositive(true);
                    break;
                }
            root_->children[i].setPositive(true);
            continue;
        }
        d->name = top->name;
        for (std::size_t j = 0; j < top->parents.size(); ++j) {
            FT_TREE_ELT* parent = top->parents[j].element();
            for (FT_TREE_LINK& l : parent->children)
                if (l.element() == top) {
                    l.setElement(d);
                    l.setPositive(!l.positive());
                    d->parents.push_back(FT_TREE_LINK{parent, l.positive()});
                }
        }
        top->parents.clear();
        tree_.deleteIfOrphan(top);
    }
}

// --- dump ---

void FT_EXPLAINER::dump(std::FILE* stream, const FT_TREE_ELT* element, int level,
                        std::size_t repeatedLines) const {
    if (stream == nullptr || element == nullptr)
        return;
    struct ITEM {
        const FT_TREE_ELT* e;
        std::size_t depth;
        bool positive;
        bool exit;
    };
    // 0 not met, 1 on the current path, 2 dumped.
    std::vector<std::uint8_t> state(tree_.elements().size() + 1, 0);
    std::vector<ITEM> work{ITEM{element, 0, true, false}};
    std::string line;
    std::size_t lines = 0;
    bool cut = false;
    while (!work.empty()) {
        const ITEM it = work.back();
        work.pop_back();
        const FT_TREE_ELT* e = it.e;
        if (it.exit) {
            state[e->serial] = 2;
            continue;
        }
        const bool shown = level >= 4 || e->isShared() || it.depth == 0;
        if (!shown) {
            // A plain element is passed through below level 4: its sons stand at its place.
            if (state[e->serial] != 0)
                continue;
            state[e->serial] = 1;
            work.push_back(ITEM{e, it.depth, true, true});
            for (std::size_t i = e->children.size(); i-- > 0;)
                work.push_back(
                    ITEM{e->children[i].element(), it.depth, e->children[i].positive(), false});
            continue;
        }
        line.clear();
        const std::size_t drawn = std::min(it.depth, ftDumpDrawnDepth);
        for (std::size_t d = 0; d < drawn; ++d)
            line += " |";
        if (it.depth > drawn) {
            line += " (niveau ";
            line += std::to_string(it.depth);
            line += ')';
        }
        line += it.positive ? "-" : "+";
        switch (e->type) {
        case FT_TYPE_TRUE:
            line += "VRAI";
            break;
        case FT_TYPE_FALSE:
            line += "FAUX";
            break;
        case FT_TYPE_AND:
            line += "ET";
            break;
        case FT_TYPE_K_OUT_OF_N:
            line += std::to_string(e->k) + "/N";
            break;
        case FT_TYPE_BASIC_EVENT:
            line += "EVT_BASE";
            break;
        case FT_TYPE_FLAG:
            line += "DRAPEAU";
            break;
        case FT_TYPE_EXTERNAL:
            line += "RENVOI";
            break;
        default:
            line += "OU";
            break;
        }
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on " " + text.
        line += ' ';
        line += symbolText(e->name);
        line += " { ";
        line += std::to_string(e->sonCount());
        line += '}';
        if (e->attribute != nullptr) {
            const ATTRIBUTE_EXPLANATION& a = *e->attribute;
            line += a.nature == NATURE_CONSTANTE ? " CONSTANTE "
                    : a.reinitialised != 0       ? " EFFET "
                                                 : " PANNE ";
            line += attributeText(a);
        }
        if (e->expression != 0)
            line += " Expr(" + expressionText(e->expression) + ")";
        if (e->rule != nullptr)
            line += " Rule : " + ruleText(*e->rule);
        if (e->label != 0)
            line += " - " + symbolText(e->label);
        if (state[e->serial] == 1) {
            line += " BOUCLAGE";
        } else if (state[e->serial] == 2 && (level < 5 || lines >= repeatedLines)) {
            line += " REBRANCHEMENT";
            cut = cut || level >= 5;
        } else {
            state[e->serial] = 1;
            work.push_back(ITEM{e, it.depth, true, true});
            for (std::size_t i = e->children.size(); i-- > 0;)
                work.push_back(
                    ITEM{e->children[i].element(), it.depth + 1, e->children[i].positive(), false});
        }
        std::fputs(line.c_str(), stream);
        std::fputc('\n', stream);
        ++lines;
    }
    if (cut)
        std::fprintf(stream,
                     "****** Vidage abrégé : au-delà de %zu lignes, une porte déjà vidée n'est "
                     "plus répétée ******\n",
                     repeatedLines);
}

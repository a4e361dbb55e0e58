/// @file
/// The page layout.
#include "ft_layout.h"

#include "foundations/process.h"

#include <algorithm>
#include <string>

// Splits the fault tree into pages by placing each gate on a grid of levels and columns, and can
// draw every page as text. `layOut` works through a growing list of page roots, seeded with the
// top events; `place` descends recursively from each one and adds to the list the gates it can't
// expand where they stand. The column counters, path and grid describe one page and are reset for
// the next, while page marks and the order of sons are changed in the tree itself. Layout must
// therefore precede the writing of the document.
const char* const FT_PAGE_DRAWING_FILE = "dendrix.txt";

FT_PAGE_LAYOUT::FT_PAGE_LAYOUT(const FT_PARAMS& params, const SYMBOL_TAB& symbols,
                               std::FILE* drawing)
    : params_(params), symbols_(symbols), drawing_(drawing) {
    // A limit of 0 means unlimited for the placement, but the drawing grid still needs a size,
    // hence the defaults.
    gridLevels_ = params.maxVGates != 0 ? params.maxVGates : ftDrawingLevels;
    gridColumns_ = params.maxHGates != 0 ? params.maxHGates : ftDrawingColumns;
}

// Last column used on a level counted from 1, or 0 while the level is empty. Growing the vector
// invalidates references returned earlier, so `place` asks again after each recursion.
int& FT_PAGE_LAYOUT::column(int level) {
    if (static_cast<std::size_t>(level) > columns_.size())
        columns_.resize(static_cast<std::size_t>(level), 0);
    return columns_[static_cast<std::size_t>(level) - 1];
}

// The set lets each gate be queued once. The mark is set apart from it because top events are
// queued without one, and an existing mark is kept.
void FT_PAGE_LAYOUT::makePageRoot(FT_TREE_ELT& gate) {
    if (pageRootSet_.insert(&gate).second)
        pageRoots_.push_back(&gate);
    if (gate.page == FT_PAGE_NONE)
        gate.page = FT_PAGE_START;
}

void FT_PAGE_LAYOUT::record(FT_TREE_ELT& gate, int level, int col, FT_TREE_ELT* parent) {
    if (drawing_ == nullptr)
        return;
    // A gate outside the grid is reported and left undrawn, but its placement goes on.
    if (level > gridLevels_ || col > gridColumns_ || level < 1 || col < 1) {
        process_reporter().report("GATE_POSITION_ERROR", col, level);
        return;
    }
    grid_[static_cast<std::size_t>(level) - 1][static_cast<std::size_t>(col) - 1] =
        CELL{&gate, parent};
    gridColumn_[&gate] = col;
}

void FT_PAGE_LAYOUT::unrecord(FT_TREE_ELT& gate, int level) {
    auto found = gridColumn_.find(&gate);
    if (drawing_ == nullptr || found == gridColumn_.end())
        return;
    CELL& cell =
        grid_[static_cast<std::size_t>(level) - 1][static_cast<std::size_t>(found->second) - 1];
    // Another gate may have been recorded in this cell since; only the gate's own entry is
    // cleared.
    if (cell.gate == &gate)
        cell = CELL{};
    gridColumn_.erase(found);
}

// Places a gate, then its sons depth first, from left to right. `width` is the last column a
// further gate may take on its level. `noRoom` is returned before anything is recorded, so the
// caller can still choose another arrangement; `failure` comes after part of the subtree was
// placed.
FT_PAGE_LAYOUT::PLACEMENT FT_PAGE_LAYOUT::place(FT_TREE_ELT& gate, int level, long width,
                                                FT_TREE_ELT* parent) {
    const int maxH = params_.maxHGates;
    int& here = column(level);
    if (here == 0) {
        here = level == 1 ? 1 : column(level - 1);
    } else {
        if (width < here + 1L || (maxH != 0 && maxH < here + 1))
            return PLACEMENT::noRoom;
        if (level > 1)
            ++here;
        // A gate never stands left of its parent: with the last column at 2 and the parent at 4,
        // it goes to 4.
        if (level > 1 && here < column(level - 1))
            here = column(level - 1);
    }
    const int col = column(level);
    record(gate, level, col, parent);

    const std::size_t sons = gate.sonCount();
    // Below level 1, a gate with sons that is shared or already starts a page stays a mere
    // reference. The path test stops a loop from recursing forever.
    const bool expandable =
        (level == 1 || (gate.page == FT_PAGE_NONE && (sons == 0 || gate.parentCount() < 2))) &&
        (level != params_.maxVGates || sons == 0) && (level < ftMaxPageLevels || sons == 0) &&
        path_.count(&gate) == 0;
    if (!expandable) {
        makePageRoot(gate);
        return PLACEMENT::placed;
    }
    if (sons == 0)
        return PLACEMENT::placed;
    const long s = static_cast<long>(sons);
    // With 8 columns, a gate at column 6 with 4 sons would need column 9, so it gets its own page,
    // where it starts at column 1. At column 1 a new page would gain nothing.
    if (col > 1 && maxH != 0 && maxH < col + s - 1) {
        makePageRoot(gate);
        return PLACEMENT::placed;
    }
    // Keeps a column for each later son: with 8 columns and 3 sons the bounds are 6, 7 and 8.
    if (maxH != 0 && maxH - s + 1 < width)
        width = maxH - s + 1;
    if (width < 1 && col == 1)
        width = 1;
    // Sons that open a subtree on this page come first, so that the leaves fill the columns
    // to their right.
    std::stable_partition(gate.children.begin(), gate.children.end(), [](const FT_TREE_LINK& link) {
        return link.element()->sonCount() > 0 && link.element()->page == FT_PAGE_NONE;
    });

    path_.insert(&gate);
    PLACEMENT result = PLACEMENT::placed;
    FT_TREE_ELT& first = *gate.children.front().element();
    switch (place(first, level + 1, width, &gate)) {
    case PLACEMENT::failure:
        result = PLACEMENT::failure;
        break;
    case PLACEMENT::noRoom:
        makePageRoot(gate);
        path_.erase(&gate);
        return PLACEMENT::placed;
    case PLACEMENT::placed:
        // The first son landed further right, so the gate moves above it. Its old cell is cleared
        // first, or it would be drawn twice.
        if (column(level + 1) > column(level)) {
            column(level) = column(level + 1);
            unrecord(gate, level);
            record(gate, level, column(level), parent);
        }
        break;
    }
    for (std::size_t i = 1; i < sons && result == PLACEMENT::placed; ++i) {
        FT_TREE_ELT& son = *gate.children[i].element();
        if (place(son, level + 1, width + static_cast<long>(i), &gate) == PLACEMENT::placed)
            continue;
        // Tolerated only when the gate has more sons than the page has columns; otherwise the
        // whole layout fails.
        if (column(level) == 1 && width == 1 && maxH != 0 && maxH < s) {
            // A son without sons of its own is simply left off the page.
            if (son.sonCount() > 0)
                makePageRoot(son);
            continue;
        }
        result = PLACEMENT::failure;
    }
    path_.erase(&gate);
    return result;
}

bool FT_PAGE_LAYOUT::layOut(FT_TREE_ELT& root) {
    pageRoots_.clear();
    pageRootSet_.clear();
    for (const FT_TREE_LINK& top : root.children)
        if (top.element() != nullptr && pageRootSet_.insert(top.element()).second)
            pageRoots_.push_back(top.element());
    // Indexed because `place` appends to this vector during the loop, which would invalidate
    // iterators.
    for (std::size_t i = 0; i < pageRoots_.size(); ++i) {
        FT_TREE_ELT& pageRoot = *pageRoots_[i];
        columns_.clear();
        path_.clear();
        gridColumn_.clear();
        if (drawing_ != nullptr)
            grid_.assign(static_cast<std::size_t>(gridLevels_),
                         std::vector<CELL>(static_cast<std::size_t>(gridColumns_)));
        if (place(pageRoot, 1, pageBudget, nullptr) != PLACEMENT::placed) {
            process_reporter().report(
                "FT_page_layout_failed",
                ft_display_name(symbols_, pageRoot.name, params_.prefix).c_str());
            return false;
        }
        if (drawing_ != nullptr)
            drawPage(pageRoot);
    }
    return true;
}

namespace {

constexpr std::size_t cellWidth = 10;

// The type value is the position in the string, so 4 gives '&'; the bound must follow its length.
char type_letter(std::int32_t type) {
    static const char letters[] = " vfo&ked*";
    return type >= 0 && type <= 8 ? letters[type] : '?';
}

} // namespace

// Needs an open drawing stream, which `layOut` checks.
void FT_PAGE_LAYOUT::drawPage(const FT_TREE_ELT& pageRoot) const {
    const SYMBOL prefix = params_.prefix;
    std::string text = "Page " + ft_display_name(symbols_, pageRoot.name, prefix) + "\n";
    int lastLevel = 0;
    for (std::size_t l = 0; l < grid_.size(); ++l)
        for (const CELL& cell : grid_[l])
            if (cell.gate != nullptr)
                lastLevel = static_cast<int>(l) + 1;
    for (int l = 1; l <= lastLevel; ++l) {
        const std::vector<CELL>& row = grid_[static_cast<std::size_t>(l) - 1];
        if (l > 1) {
            // The links from the level above: '$' under a parent with a son right below it,
            // '|' under any other parent, '+' over its other sons, dashes between them.
            std::string links(row.size() * cellWidth, ' ');
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (row[c].gate == nullptr || row[c].parent == nullptr)
                    continue;
                auto parent = gridColumn_.find(row[c].parent);
                if (parent == gridColumn_.end())
                    continue;
                const std::size_t from = static_cast<std::size_t>(parent->second) - 1;
                // From parent column 2 to son column 4, dashes fill positions 10 to 29 and '+'
                // goes at 30. Only blanks are filled, so marks of earlier sons survive.
                for (std::size_t x = std::min(from, c) * cellWidth;
                     x < std::max(from, c) * cellWidth; ++x)
                    if (links[x] == ' ')
                        links[x] = '-';
                char& under = links[from * cellWidth];
                if (from == c) {
                    under = '$';
                } else {
                    if (under != '$')
                        under = '|';
                    links[c * cellWidth] = '+';
                }
            }
            while (!links.empty() && links.back() == ' ')
                links.pop_back();
            text += links + "\n";
        }
        std::string line;
        for (const CELL& cell : row) {
            std::string item;
            if (cell.gate != nullptr) {
                item += type_letter(cell.gate->type);
                const std::string name = ft_display_name(symbols_, cell.gate->name, prefix);
                if (cell.gate->type == FT_TYPE_BASIC_EVENT)
                    item += name + "(" + ft_display_name(symbols_, cell.gate->tree, prefix) + ")";
                else
                    item += name;
                // Cuts long names as well as padding short ones, which keeps the columns aligned.
                item.resize(cellWidth, '-');
            } else {
                item.assign(cellWidth, ' ');
            }
            line += item;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), drawing_);
}

bool ft_lays_out_pages(const FT_PARAMS& params) {
    return params.maxHGates != 0 || params.maxVGates != 0;
}

// Without any limit the tree is left untouched, with no page marks and no reordering, and this
// counts as success.
bool ft_layout_pages(FT_TREE_ELT& root, const FT_PARAMS& params, const SYMBOL_TAB& symbols,
                     std::FILE* drawing) {
    if (!ft_lays_out_pages(params))
        return true;
    FT_PAGE_LAYOUT layout(params, symbols, drawing);
    return layout.layOut(root);
}

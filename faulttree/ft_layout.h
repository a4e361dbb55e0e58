/// @file
/// Cutting a finished fault tree into pages of at most MAX_V_GATES levels and MAX_H_GATES
/// gates side by side, and the text drawing of the pages kept for diagnosis.
#pragma once

#include "ft_params.h"
#include "tree/ft_tree.h"

#include <cstdio>
#include <map>
#include <set>
#include <vector>

/// The name of the page drawing, written in the working directory.
extern const char* const FT_PAGE_DRAWING_FILE; // "dendrix.txt"

/// Without MAX_V_GATES a page still ends at this level: a gate with sons reached there starts
/// a page of its own, so that the layout's recursion stays within the machine stack.
constexpr int ftMaxPageLevels = 2000;

/// Default size of the drawing grid when a limit is not set.
constexpr int ftDrawingLevels = 40;
constexpr int ftDrawingColumns = 20;

/// Lays the pages out one after the other, from the top gates; a gate that does not fit on
/// its parent's page starts a page of its own (page 1). Sons of a gate expanded on a page are
/// reordered for the output: first those with sons of their own and no page.
class FT_PAGE_LAYOUT {
public:
    /// With `drawing`, each page is recorded in a grid and drawn into that stream; a gate
    /// outside the grid reports GATE_POSITION_ERROR and the layout goes on.
    FT_PAGE_LAYOUT(const FT_PARAMS& params, const SYMBOL_TAB& symbols, std::FILE* drawing);

    /// False when a page root could not be placed.
    bool layOut(FT_TREE_ELT& root);

    /// The page roots in the order they were laid out.
    const std::vector<FT_TREE_ELT*>& pageRoots() const { return pageRoots_; }

private:
    enum class PLACEMENT { placed, noRoom, failure };

    /// Each page starts with this width budget.
    static constexpr long pageBudget = 10000;

    PLACEMENT place(FT_TREE_ELT& gate, int level, long width, FT_TREE_ELT* parent);
    void makePageRoot(FT_TREE_ELT& gate);
    int& column(int level);
    void record(FT_TREE_ELT& gate, int level, int column, FT_TREE_ELT* parent);
    void unrecord(FT_TREE_ELT& gate, int level);
    void drawPage(const FT_TREE_ELT& pageRoot) const;

    const FT_PARAMS& params_;
    const SYMBOL_TAB& symbols_;
    std::FILE* drawing_;
    std::vector<FT_TREE_ELT*> pageRoots_;
    std::set<const FT_TREE_ELT*> pageRootSet_;
    /// Per level of the page (index 0 for level 1): the column of the last gate placed there;
    /// 0 while none is.
    std::vector<int> columns_;
    /// The gates between the page root and the gate being placed, so that a loop kept in the
    /// tree ends a page instead of recursing for ever.
    std::set<const FT_TREE_ELT*> path_;

    struct CELL {
        FT_TREE_ELT* gate = nullptr;
        FT_TREE_ELT* parent = nullptr;
    };
    int gridLevels_ = 0;
    int gridColumns_ = 0;
    std::vector<std::vector<CELL>> grid_;          // [level - 1][column - 1]
    std::map<const FT_TREE_ELT*, int> gridColumn_; // of the gates recorded on this page
};

/// True when `ft_layout_pages` lays out pages: MAX_H_GATES or MAX_V_GATES is set.
bool ft_lays_out_pages(const FT_PARAMS& params);

/// Runs the layout when `ft_lays_out_pages`; with a `drawing` stream the pages are also drawn
/// into it (the caller's FT_PAGE_DRAWING_FILE). False when the layout failed.
bool ft_layout_pages(FT_TREE_ELT& root, const FT_PARAMS& params, const SYMBOL_TAB& symbols,
                     std::FILE* drawing);

/// @file
/// The label texts of the tree elements, from the program's own table: the tree library
/// does not register them, the run does.
#include "foundations/process.h"
#include "ft_messages.h"
#include "ft_tree_test_support.h"

void register_test_label_texts() {
    static const bool registered = [] {
        process_reporter().catalogue().register_texts(dendrix_label_rows());
        return true;
    }();
    (void)registered;
}

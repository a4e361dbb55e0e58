/// @file
/// A delegate that gives no editor: the columns it is set on are shown but never edited.
#pragma once

#include <QItemDelegate>

class NoEditDelegate : public QItemDelegate {
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr;
    }
};

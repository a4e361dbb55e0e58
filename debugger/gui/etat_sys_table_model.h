/// @file
/// The state view's table form: one row per attribute of the state tree (type, object,
/// category, attribute), with the tree's columns after the three that name where the
/// attribute sits. The rows follow the tree; values are read from it, never copied.
#pragma once

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <vector>

class QStandardItemModel;

class CEtatSysTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Columns before the source's.
    static constexpr int placeColumns = 3;

    explicit CEtatSysTableModel(QStandardItemModel* source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    /// A stable sort of the rows by the text of one column.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// Walks the tree again: types, objects, categories and attributes in order.
    void rebuild();

    /// The tree's index of column 0 of the attribute shown in `row`.
    QModelIndex attributeIndex(int row) const;

private:
    struct Row {
        QPersistentModelIndex type;
        QPersistentModelIndex object;
        QPersistentModelIndex nature;
        QPersistentModelIndex attribute; // column 0
    };

    void fill();
    QModelIndex sourceIndex(const Row& row, int column) const;
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);

    QStandardItemModel* source_;
    std::vector<Row> rows_;
};

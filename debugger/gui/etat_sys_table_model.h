/// @file
/// The state view's table form: one row per attribute of the state tree (type, object,
/// category, attribute), with the tree's columns after the three that name where the
/// attribute sits. The rows follow the tree; values are read from it, never copied, and a
/// change of one of the tree's values is told as the change of its row alone.
#pragma once

#include <QAbstractTableModel>
#include <QModelIndex>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CEtatSysTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Columns before the source's.
    static constexpr int placeColumns = 3;

    explicit CEtatSysTableModel(QAbstractItemModel* source, QObject* parent = nullptr);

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
    // Plain indexes: every change of the tree's shape makes the rows again.
    struct Row {
        QModelIndex type;
        QModelIndex object;
        QModelIndex nature;
        QModelIndex attribute; // column 0
    };
    /// A source row by its parent's internal id and its row.
    struct KEY_HASH {
        std::size_t operator()(const std::pair<quintptr, int>& key) const {
            return std::hash<quintptr>()(key.first) * 31u + std::hash<int>()(key.second);
        }
    };

    void fill();
    QModelIndex sourceIndex(const Row& row, int column) const;
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);

    void index_rows();

    QAbstractItemModel* source_;
    std::vector<Row> rows_;
    std::unordered_map<std::pair<quintptr, int>, int, KEY_HASH> rowOfAttribute_;
};

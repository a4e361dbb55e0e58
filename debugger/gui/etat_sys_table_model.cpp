/// @file
/// The state view's table form.
#include "etat_sys_table_model.h"

#include <QAbstractItemModel>
#include <QString>
#include <algorithm>

// Flattens a four-level source tree into table rows, one per leaf, each holding the source indexes
// of the leaf and its three ancestors. Reads go through sourceIndex() to the source, so no value
// is stored here. A hash from a leaf's place in the source to its table row turns source value
// changes into table ranges. The rows and that hash must change together: fill() and sort() both
// end by calling index_rows(). The source must not be null, since the constructor walks it at
// once.
CEtatSysTableModel::CEtatSysTableModel(QAbstractItemModel* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    fill();
    connect(source_, &QAbstractItemModel::dataChanged, this,
            &CEtatSysTableModel::sourceDataChanged);
    // The rows name the tree's items: any change of its shape makes them again, announced
    // before the items go so that no view reads an item that is gone.
    auto before = [this] {
        // The reset stays open until the matching after call. In between the table has no rows, so
        // data() cannot reach an index the source is about to drop.
        beginResetModel();
        rows_.clear();
        rowOfAttribute_.clear();
    };
    auto after = [this] {
        fill();
        endResetModel();
    };
    connect(source_, &QAbstractItemModel::rowsAboutToBeRemoved, this, before);
    connect(source_, &QAbstractItemModel::rowsRemoved, this, after);
    connect(source_, &QAbstractItemModel::rowsAboutToBeInserted, this, before);
    connect(source_, &QAbstractItemModel::rowsInserted, this, after);
    connect(source_, &QAbstractItemModel::modelAboutToBeReset, this, before);
    connect(source_, &QAbstractItemModel::modelReset, this, after);
    connect(source_, &QAbstractItemModel::layoutAboutToBeChanged, this, before);
    connect(source_, &QAbstractItemModel::layoutChanged, this, after);
}

void CEtatSysTableModel::rebuild() {
    beginResetModel();
    fill();
    endResetModel();
}

// Rows come out in the source's own order, so a refill drops the order left by an earlier sort().
// A type, object or category with nothing below it gives no row.
void CEtatSysTableModel::fill() {
    rows_.clear();
    for (int t = 0; t < source_->rowCount(); ++t) {
        const QModelIndex type = source_->index(t, 0);
        for (int o = 0; o < source_->rowCount(type); ++o) {
            const QModelIndex object = source_->index(o, 0, type);
            for (int n = 0; n < source_->rowCount(object); ++n) {
                const QModelIndex nature = source_->index(n, 0, object);
                for (int a = 0; a < source_->rowCount(nature); ++a)
                    rows_.push_back(Row{type, object, nature, source_->index(a, 0, nature)});
            }
        }
    }
    index_rows();
}

// The key works when the source gives all children of one parent the same internal id, and a
// different one for each parent, as CEtatSysTreeModel does. The values are table row numbers, so
// any reordering makes them stale.
void CEtatSysTableModel::index_rows() {
    rowOfAttribute_.clear();
    rowOfAttribute_.reserve(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r)
        rowOfAttribute_[{rows_[r].attribute.internalId(), rows_[r].attribute.row()}] =
            static_cast<int>(r);
}

int CEtatSysTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// With a source of 4 columns this gives 3 + 4 = 7.
int CEtatSysTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : placeColumns + source_->columnCount();
}

QModelIndex CEtatSysTableModel::sourceIndex(const Row& row, int column) const {
    switch (column) {
    case 0:
        return row.type;
    case 1:
        return row.object;
    case 2:
        return row.nature;
    default:
        // The stored attribute index is in column 0, so the others are reached as siblings: table
        // column 5 is source column 5 - 3 = 2.
        return row.attribute.isValid()
                   ? row.attribute.sibling(row.attribute.row(), column - placeColumns)
                   : QModelIndex();
    }
}

QVariant CEtatSysTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const QModelIndex source =
        sourceIndex(rows_[static_cast<std::size_t>(index.row())], index.column());
    // The role is passed on unchanged, so colours, fonts and icons come from the source as well as
    // the text.
    return source.isValid() ? source.data(role) : QVariant();
}

QVariant CEtatSysTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section >= placeColumns)
        return source_->headerData(section - placeColumns, orientation, role);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return tr("Type");
    case 1:
        return tr("Objet");
    default:
        return tr("Nature");
    }
}

void CEtatSysTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after layoutAboutToBeChanged, because views may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    std::vector<Row> rows = rows_;
    std::vector<std::size_t> sorted(rows_.size());
    // Each text is read once: a sort compares some n log n pairs.
    std::vector<QString> texts(rows_.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        sorted[i] = i;
        texts[i] = sourceIndex(rows[i], column).data().toString();
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        // Descending swaps the operands instead of reversing the result, so rows with equal texts
        // keep their present order both ways.
        return order == Qt::AscendingOrder ? texts[a] < texts[b] : texts[b] < texts[a];
    });
    std::vector<int> newRow(rows_.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        rows_[i] = rows[sorted[i]];
        // newRow is the inverse of sorted. For the texts c, a, b sorted is 1, 2, 0, and newRow is
        // 2, 0, 1: the old row 0 is now row 2.
        newRow[sorted[i]] = static_cast<int>(i);
    }
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << this->index(newRow[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    // The hash still holds the old row numbers here; it must be right before layoutChanged lets
    // others react.
    index_rows();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex CEtatSysTableModel::attributeIndex(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    return rows_[static_cast<std::size_t>(row)].attribute;
}

void CEtatSysTableModel::sourceDataChanged(const QModelIndex& topLeft,
                                           const QModelIndex& bottomRight,
                                           const QList<int>& roles) {
    if (rows_.empty() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    // Attribute rows are found by their place in the tree; the rows they show are told as one
    // range, which may hold rows that did not change (a view repaints what it shows anyway).
    int first = -1;
    int last = -1;
    // All rows of a change share one parent, so the internal id of topLeft serves for the whole
    // range.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const auto found = rowOfAttribute_.find({topLeft.internalId(), r});
        if (found == rowOfAttribute_.end())
            continue;
        // After a sort, neighbours in the source may lie apart: if source rows 0 and 1 are found
        // at table rows 7 and 2, first ends as 2 and last as 7.
        first = first < 0 ? found->second : std::min(first, found->second);
        last = std::max(last, found->second);
    }
    if (first >= 0) {
        // Source columns shift by the three place columns, so a change in source columns 2 to 3 is
        // told for table columns 5 to 6.
        Q_EMIT dataChanged(index(first, placeColumns + topLeft.column()),
                           index(last, placeColumns + bottomRight.column()), roles);
        return;
    }
    // A type's, an object's or a category's name shows in every row below it.
    if (topLeft.column() == 0)
        Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, placeColumns - 1),
                           roles);
}

/// @file
/// The state view's table form.
#include "etat_sys_table_model.h"

#include <QStandardItemModel>
#include <algorithm>

CEtatSysTableModel::CEtatSysTableModel(QStandardItemModel* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    fill();
    connect(source_, &QAbstractItemModel::dataChanged, this,
            &CEtatSysTableModel::sourceDataChanged);
    // The rows name the tree's items: any change of its shape makes them again, announced
    // before the items go so that no view reads an item that is gone.
    auto before = [this] {
        beginResetModel();
        rows_.clear();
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
}

int CEtatSysTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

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
        return QStringLiteral("Type");
    case 1:
        return QStringLiteral("Objet");
    default:
        return QStringLiteral("Nature");
    }
}

void CEtatSysTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Row> rows = rows_;
    std::vector<std::size_t> sorted(rows_.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    auto text = [&](std::size_t i) { return sourceIndex(rows[i], column).data().toString(); };
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        return order == Qt::AscendingOrder ? text(a) < text(b) : text(b) < text(a);
    });
    std::vector<int> newRow(rows_.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        rows_[i] = rows[sorted[i]];
        newRow[sorted[i]] = static_cast<int>(i);
    }
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << this->index(newRow[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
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
    // Only attribute rows are shown with their columns; a change elsewhere (a type's or an
    // object's name) shows in every row below it.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        for (int column = 0; column < columnCount(); ++column) {
            const QModelIndex source = sourceIndex(row, column);
            if (source.parent() == topLeft.parent() && source.row() >= topLeft.row() &&
                source.row() <= bottomRight.row() && source.column() >= topLeft.column() &&
                source.column() <= bottomRight.column()) {
                const QModelIndex shown = index(static_cast<int>(r), column);
                Q_EMIT dataChanged(shown, shown, roles);
            }
        }
    }
}

/// @file
/// The state view's tree, read from the session's rows on demand.
#include "etat_sys_tree_model.h"

#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "display_palette.h"
#include "frontend/model/parse_records.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <algorithm>

namespace {

// Presents a session's state rows as a four-level tree for Qt views: type, object, category,
// attribute. rebuild() turns the flat, ordered rows into nodes_, where parents and children refer
// to each other by position, and nodeOfRow_ leads from a state row back to its node. Values are
// not copied into the nodes; data() asks rows_ for them. After the session's values move,
// refresh() works out which rows count as changed and signals the views. Edits are not applied
// here but passed on through valueEdited.
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CEtatSysTreeModel::CEtatSysTreeModel(QObject* parent)
    : QAbstractItemModel(parent), watchIcon_(QStringLiteral(":/images/images/openhand.png")) {}

// Defined here because deleting what rows_ points to needs its complete type.
CEtatSysTreeModel::~CEtatSysTreeModel() = default;

// A null session, or one that is not running, leaves an empty model with rows_ null, which
// refresh() and indexOfAttribute() check for. The nodes and the per-row tables are remade inside
// the reset, since indexes handed out earlier refer to node numbers that are now void.
void CEtatSysTreeModel::rebuild(const CSimulationSession* session) {
    beginResetModel();
    session_ = session != nullptr && session->running() ? session : nullptr;
    rows_.reset();
    nodes_.clear();
    types_.clear();
    nodeOfRow_.clear();
    changed_.clear();
    isChanged_.clear();
    if (session_ != nullptr) {
        rows_ = std::make_unique<CStateRows>(*session_);
        const std::vector<CStateRow>& rows = rows_->rows();
        // Only a first guess at the size: a single row already needs four nodes, one for each
        // level. The vector may therefore still grow and move while nodes are added.
        nodes_.reserve(rows.size() * 2);
        nodeOfRow_.assign(rows.size(), -1);
        isChanged_.assign(rows.size(), 0);
        // The rows come by type, object, category and attribute: a new parent opens whenever
        // one of the three changes.
        int type = -1;
        int object = -1;
        int nature = -1;
        auto add = [this](Level level, int parent, const std::string& text) {
            Node made;
            made.level = level;
            made.parent = parent;
            made.text = latin1(text);
            std::vector<int>& siblings =
                parent < 0 ? types_ : nodes_[static_cast<std::size_t>(parent)].children;
            made.row = static_cast<int>(siblings.size());
            const int id = static_cast<int>(nodes_.size());
            // Must come before the push to nodes_: siblings may refer to a vector inside a node,
            // and growing nodes_ would leave that reference dangling.
            siblings.push_back(id);
            nodes_.push_back(std::move(made));
            return id;
        };
        const CStateRow* previous = nullptr;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const CStateRow& row = rows[r];
            // A change at one level forces new nodes at the levels below, even when their names
            // repeat. If T1/O1/N1 is followed by T2/O1/N1, a second O1 and a second N1 are opened
            // under T2.
            const bool newType = previous == nullptr || previous->type != row.type;
            const bool newObject = newType || previous->object != row.object;
            const bool newNature = newObject || previous->nature != row.nature;
            if (newType)
                type = add(Level::type, -1, row.type);
            if (newObject)
                object = add(Level::object, type, row.object);
            if (newNature)
                nature = add(Level::nature, object, row.nature);
            const int attribute = add(Level::attribute, nature, std::string());
            nodes_[static_cast<std::size_t>(attribute)].stateRow = r;
            nodeOfRow_[r] = attribute;
            previous = &row;
        }
    }
    endResetModel();
    // Fills changed_ and isChanged_ for the new rows, so that data() can mark the values that
    // differ.
    refresh(Change::whole);
    // The reset told every value: the first whole refresh after it has nothing to tell.
    fresh_ = true;
}

// Recomputes the changed rows, then tells the views either every value or only the rows that may
// look different. changed_ lists the rows and isChanged_ holds the same set as flags, for quick
// lookup in data(); the two must be kept in step.
void CEtatSysTreeModel::refresh(Change change) {
    if (rows_ == nullptr)
        return;
    std::vector<std::size_t> before;
    // The swap empties changed_ while keeping the old list, which is needed to clear the old flags
    // and later to repaint rows that lose their highlight.
    before.swap(changed_);
    for (std::size_t row : before)
        isChanged_[row] = 0;
    // Two values that write the same (two reals alike to six digits) are no change shown.
    // Only two reals can differ and write the same.
    for (std::size_t row : rows_->changed())
        if (rows_->rows()[row].domainCode != DOMAIN_REEL ||
            rows_->valueText(row) != rows_->previousText(row)) {
            changed_.push_back(row);
            isChanged_[row] = 1;
        }
    // Any refresh that gets this far uses up the flag, but only a whole one is cut short by it.
    const bool fresh = fresh_;
    fresh_ = false;
    if (change == Change::whole) {
        if (fresh)
            return;
        // A dataChanged range must lie under a single parent, so the whole tree is told as one
        // signal per category, covering all its attributes.
        for (std::size_t id = 0; id < nodes_.size(); ++id) {
            const Node& n = nodes_[id];
            if (n.level != Level::nature || n.children.empty())
                continue;
            const int last = static_cast<int>(n.children.size()) - 1;
            Q_EMIT dataChanged(createIndex(0, valueColumn, static_cast<quintptr>(id + 1)),
                               createIndex(last, previousColumn, static_cast<quintptr>(id + 1)));
        }
        return;
    }
    // Whatever differs between the values shown and the new ones differs, before or after,
    // from the previous values of one of them: the rows changed then and now.
    std::vector<std::size_t> told;
    told.reserve(before.size() + changed_.size());
    // set_union needs both lists in ascending order, so this relies on rows_->changed() giving its
    // rows that way. From 2, 5 before and 5, 7 now it makes 2, 5, 7, and row 5 is told once.
    std::set_union(before.begin(), before.end(), changed_.begin(), changed_.end(),
                   std::back_inserter(told));
    for (std::size_t row : told)
        tellRow(row);
}

// The index is built straight from the node: an attribute at position 3 under node 8 gets row 3
// and internal id 9. Only the value columns are told, as the name and domain do not change between
// rebuilds.
void CEtatSysTreeModel::tellRow(std::size_t row) {
    if (row >= nodeOfRow_.size())
        return;
    const Node& n = nodes_[static_cast<std::size_t>(nodeOfRow_[row])];
    Q_EMIT dataChanged(createIndex(n.row, valueColumn, static_cast<quintptr>(n.parent + 1)),
                       createIndex(n.row, previousColumn, static_cast<quintptr>(n.parent + 1)));
}

// The watch icon is read from the session whenever a view asks, so the view has to be told when a
// mark changes. An attribute without a row in the tree is ignored.
void CEtatSysTreeModel::attributeMarksChanged(std::size_t attribute) {
    const QModelIndex index = indexOfAttribute(attribute);
    if (index.isValid())
        Q_EMIT dataChanged(index, index, {Qt::DecorationRole});
}

// An index's internal id is its parent node's number plus one (0 for a type), so that a node's
// children are found from their parent without a table of their own.
const CEtatSysTreeModel::Node* CEtatSysTreeModel::node(const QModelIndex& index) const {
    // An index of another model carries an internal id with a different meaning, which would pick
    // an unrelated node or run past nodes_.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const quintptr parent = index.internalId();
    const std::vector<int>& siblings =
        parent == 0 ? types_ : nodes_[static_cast<std::size_t>(parent - 1)].children;
    if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= siblings.size())
        return nullptr;
    // The column plays no part, so every cell of a row leads to the same node. The pointer holds
    // only until the next rebuild().
    return &nodes_[static_cast<std::size_t>(siblings[static_cast<std::size_t>(index.row())])];
}

QModelIndex CEtatSysTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= 4)
        return {};
    if (!parent.isValid())
        return static_cast<std::size_t>(row) < types_.size() ? createIndex(row, column, quintptr(0))
                                                             : QModelIndex();
    // Only column 0 has children, as Qt views expect of a tree; rowCount() keeps to the same rule.
    if (parent.column() != 0)
        return {};
    const Node* p = node(parent);
    if (p == nullptr || static_cast<std::size_t>(row) >= p->children.size())
        return {};
    const std::vector<int>& siblings =
        p->parent < 0 ? types_ : nodes_[static_cast<std::size_t>(p->parent)].children;
    // A node does not store its own number, so it is read from the list that holds the node, at
    // its position there. If the parent is node 5, its children get internal id 6.
    const int id = siblings[static_cast<std::size_t>(p->row)];
    return createIndex(row, column, static_cast<quintptr>(id + 1));
}

QModelIndex CEtatSysTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const Node& p = nodes_[static_cast<std::size_t>(child.internalId() - 1)];
    // For a type p.parent is -1, which gives internal id 0, the mark of a top-level index.
    return createIndex(p.row, 0, static_cast<quintptr>(p.parent + 1));
}

int CEtatSysTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(types_.size());
    if (parent.column() != 0)
        return 0;
    const Node* p = node(parent);
    return p == nullptr ? 0 : static_cast<int>(p->children.size());
}

int CEtatSysTreeModel::columnCount(const QModelIndex&) const {
    return 4;
}

QVariant CEtatSysTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return tr("Nom");
    case 1:
        return tr("Domaine");
    case 2:
        return tr("Valeur");
    case 3:
        return tr("Valeur précédente");
    default:
        return {};
    }
}

// Gives -1 for an invalid index and for a type, object or category, so callers can use it to test
// for an attribute.
long CEtatSysTreeModel::rowOf(const QModelIndex& index) const {
    const Node* n = node(index);
    return n == nullptr || n->level != Level::attribute ? -1 : static_cast<long>(n->stateRow);
}

// The way back from rowOf(): nodeOfRow_ gives the node, whose position and parent make up the
// index.
QModelIndex CEtatSysTreeModel::indexOfRow(std::size_t row, int column) const {
    if (row >= nodeOfRow_.size())
        return {};
    const Node& n = nodes_[static_cast<std::size_t>(nodeOfRow_[row])];
    return createIndex(n.row, column, static_cast<quintptr>(n.parent + 1));
}

QModelIndex CEtatSysTreeModel::indexOfAttribute(std::size_t attribute, int column) const {
    // The lookup stays signed because a negative result means that the attribute has no row; it
    // must be tested before the cast to size_t.
    const long row = rows_ == nullptr ? -1 : rows_->rowOf(attribute);
    return row < 0 ? QModelIndex() : indexOfRow(static_cast<std::size_t>(row), column);
}

QVariant CEtatSysTreeModel::data(const QModelIndex& index, int role) const {
    const Node* n = node(index);
    if (n == nullptr)
        return {};
    // The upper levels have just a name in column 0: no colours, icon or AttributeRole value.
    if (n->level != Level::attribute) {
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return n->text;
        return {};
    }
    const std::size_t row = n->stateRow;
    const CStateRow& attribute = rows_->rows()[row];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case 0:
            return latin1(attribute.name);
        case 1:
            return latin1(attribute.domain);
        case valueColumn:
            return latin1(rows_->valueText(row));
        default:
            return latin1(rows_->previousText(row));
        }
    case Qt::ForegroundRole:
        // Booleans are coloured by their value in both value columns, and this comes before the
        // changed colour. A changed boolean thus keeps its true or false text colour and shows the
        // change by bold type and background.
        if ((column == valueColumn || column == previousColumn) &&
            attribute.domainCode == DOMAIN_BOOLEEN) {
            const ValueRecord value =
                column == valueColumn ? rows_->value(row) : rows_->previous(row);
            // The palette is read on each call, so a switch between light and dark takes effect at
            // the next repaint.
            return colourData(roleColours(value.payload.boolean != 0 ? CColourRole::stateTrue
                                                                     : CColourRole::stateFalse,
                                          darkPalette(QGuiApplication::palette()))
                                  .text);
        }
        if (column == valueColumn && isChanged_[row] != 0)
            return colourData(
                roleColours(CColourRole::changedValue, darkPalette(QGuiApplication::palette()))
                    .text);
        return {};
    case Qt::FontRole:
        if (column == valueColumn && isChanged_[row] != 0) {
            QFont bold;
            bold.setWeight(QFont::Bold);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (column == valueColumn && isChanged_[row] != 0)
            return colourData(
                roleColours(CColourRole::changedValue, darkPalette(QGuiApplication::palette()))
                    .background);
        return {};
    case Qt::DecorationRole:
        if (column == 0 && session_ != nullptr && session_->watched(attribute.attribute))
            return watchIcon_;
        return {};
    case AttributeRole:
        // Gives the attribute's own number, not its row in the tree; it is the number that
        // indexOfAttribute() takes.
        if (column == 0)
            return static_cast<qulonglong>(attribute.attribute);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags CEtatSysTreeModel::flags(const QModelIndex& index) const {
    const Node* n = node(index);
    if (n == nullptr)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The other columns of an upper level are empty, so they can be neither selected nor enabled.
    if (n->level != Level::attribute)
        return index.column() == 0 ? flags : Qt::ItemFlags(Qt::NoItemFlags);
    if (index.column() == valueColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CEtatSysTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != valueColumn || rowOf(index) < 0)
        return false;
    // Nothing is stored and no dataChanged is sent: the text goes out by signal, and the cell goes
    // on showing what rows_ holds. True therefore means that the edit was passed on, not that the
    // value was accepted.
    Q_EMIT valueEdited(index, value.toString());
    return true;
}

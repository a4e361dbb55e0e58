/// @file
/// The state view's tree: types, objects, categories and attributes of the running model,
/// each attribute with its domain, its value and its previous value read from the session
/// when a view asks, so that a step costs what it changed, not the size of the model.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

class CSimulationSession;
class CStateRows;

class CEtatSysTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    /// Columns "Nom", "Domaine", "Valeur", "Valeur précédente".
    static constexpr int valueColumn = 2;
    static constexpr int previousColumn = 3;
    /// The attribute's model-order index in the session's model, on column 0 of its row.
    static constexpr int AttributeRole = Qt::UserRole;

    explicit CEtatSysTreeModel(QObject* parent = nullptr);
    ~CEtatSysTreeModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// A value typed in column "Valeur" is handed on as `valueEdited`; the value shown is
    /// always the session's.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// Makes the rows of the running simulation (none when `session` is null or runs nothing).
    void rebuild(const CSimulationSession* session);
    /// Forgets every row.
    void clear() { rebuild(nullptr); }

    /// How the values came to differ from those shown.
    enum class Change {
        /// One step forward or back, rules applied in the current state or a value entered:
        /// only what differed from the previous values before or after can have changed.
        step,
        /// Anything else (the first state again, a restart): every value is told again.
        whole,
    };
    /// Reads which values changed and tells the views what to repaint.
    void refresh(Change change);

    /// The rows whose value text differs from the previous one, in row order.
    const std::vector<std::size_t>& changedRows() const { return changed_; }
    const CStateRows* rows() const { return rows_.get(); }
    /// The index (column `column`) of a row of CStateRows, or of an attribute.
    QModelIndex indexOfRow(std::size_t row, int column = 0) const;
    QModelIndex indexOfAttribute(std::size_t attribute, int column = 0) const;
    /// The row of CStateRows an index stands for, or -1 for a type, object or category.
    long rowOf(const QModelIndex& index) const;
    /// Tells the views that the attribute's own marks (its watch) changed.
    void attributeMarksChanged(std::size_t attribute);

Q_SIGNALS:
    /// The engineer typed `text` as the value of the attribute at `index`.
    void valueEdited(const QModelIndex& index, const QString& text);

private:
    enum class Level { type, object, nature, attribute };
    struct Node {
        Level level = Level::type;
        int parent = -1; ///< node, -1 for a type
        int row = 0;     ///< among its parent's children
        /// A type, object or category: its text; an attribute: its row in CStateRows.
        QString text;
        std::size_t stateRow = 0;
        std::vector<int> children;
    };

    const Node* node(const QModelIndex& index) const;
    void tellRow(std::size_t row);

    const CSimulationSession* session_ = nullptr;
    std::unique_ptr<CStateRows> rows_;
    std::vector<Node> nodes_;
    std::vector<int> types_;
    std::vector<int> nodeOfRow_;
    std::vector<std::size_t> changed_;
    std::vector<char> isChanged_;
    /// Nothing changed since the rows were made and told by the reset.
    bool fresh_ = false;
    QIcon watchIcon_;
};

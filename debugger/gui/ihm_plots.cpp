/// @file
/// The window's side of the "Courbes" dock: choosing what to plot from the state view and the
/// evaluation tool, going to the state of a clicked point, and following the simulation. Built
/// without the dock when Qt Charts is missing.
#include "debugger/plot_series.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "exec/tlv_model.h"
#include "foundations/process.h"
#include "ihm_tlv0debug.h"

#include <QAction>
#include <QDockWidget>
#include <QStandardItemModel>
#include <QTreeView>

#if TALVEN_HAS_CHARTS
#include "ihm_curves.h"
#endif

// Links the curves widget with the state view and the evaluation tool in both directions. Two
// context actions lead to plotStateAttribute and plotEvaluationRow, which each pass addCurve a
// label and an expression text; in return the widget's stateChosen signal reaches goToCurveState,
// which moves the session and refreshes the displays. The actions are created after curves_, so
// the plotting methods use it without a test. Without TALVEN_HAS_CHARTS, building, refreshing and
// plotting have empty bodies.
void CIHMTlv0Debug::buildCurvesDock() {
#if TALVEN_HAS_CHARTS
    // The widget gets a function rather than a pointer, so each call sees the session held at that
    // moment, or null when there is none.
    curves_ = new CCourbesWidget([this] { return session_.get(); });
    addDock("CourbesDockWidget", tr("Courbes"), Qt::BottomDockWidgetArea, curves_);
    connect(curves_, &CCourbesWidget::stateChosen, this, &CIHMTlv0Debug::goToCurveState);

    auto* fromState = new QAction(tr("Tracer la courbe"), this);
    fromState->setObjectName(QStringLiteral("actionTracerCourbeEtat"));
    connect(fromState, &QAction::triggered, this, &CIHMTlv0Debug::plotStateAttribute);
    stateView_->addAction(fromState);

    auto* fromEvaluation = new QAction(tr("Tracer la courbe"), this);
    fromEvaluation->setObjectName(QStringLiteral("actionTracerCourbeExpr"));
    connect(fromEvaluation, &QAction::triggered, this, &CIHMTlv0Debug::plotEvaluationRow);
    // With this policy Qt builds the context menu from the view's own actions, so no slot has to
    // open one.
    evaluationView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    evaluationView_->addAction(fromEvaluation);
#endif
}

void CIHMTlv0Debug::refreshCurves() {
#if TALVEN_HAS_CHARTS
    if (curves_ != nullptr)
        curves_->refreshCurves();
#endif
}

void CIHMTlv0Debug::plotStateAttribute() {
#if TALVEN_HAS_CHARTS
    guardedWork([&] {
        const long attribute = selectedAttributeIndex();
        TLV_MODEL* engine = session_ == nullptr ? nullptr : session_->engineModel();
        // A negative index means that no attribute row is selected; the upper test comes after the
        // null test because it reads the engine.
        if (attribute < 0 || engine == nullptr ||
            static_cast<std::size_t>(attribute) >= engine->attributes.size())
            return;
        const auto index = static_cast<std::size_t>(attribute);
        const ATTRIBUTE_INFO& info = engine->attributes[index];
        const char* name = engine->symbols.text(info.name);
        // info.object counts from 1: object 1 is objects[0].
        const char* object = engine->symbols.text(engine->objects[info.object - 1].name);
        if (name == nullptr || object == nullptr)
            return;
        const std::string expression = attributeExpression(object, name);
        curves_->addCurve(QString::fromLatin1(expression.c_str()), expression,
                          attributeSymbolOrder(*engine, index));
        if (auto* dock = findChild<QDockWidget*>(QStringLiteral("CourbesDockWidget")))
            dock->raise();
    });
#endif
}

void CIHMTlv0Debug::plotEvaluationRow() {
#if TALVEN_HAS_CHARTS
    guardedWork([&] {
        const QModelIndex current = evaluationView_->currentIndex();
        if (!current.isValid())
            return;
        const QStandardItem* expression = evaluationModel_->item(current.row(), 0);
        // A row whose Qt::UserRole number is 0 is not plotted, even if it has text.
        if (expression == nullptr || expression->text().isEmpty() ||
            expression->data(Qt::UserRole).toULongLong() == 0)
            return;
        const QByteArray text = expression->text().toLatin1();
        // The label keeps the row's text as shown, while the expression is passed in Latin-1.
        curves_->addCurve(expression->text(),
                          std::string(text.constData(), static_cast<std::size_t>(text.size())));
        if (auto* dock = findChild<QDockWidget*>(QStringLiteral("CourbesDockWidget")))
            dock->raise();
    });
#endif
}

void CIHMTlv0Debug::goToCurveState(std::size_t position) {
    guardedWork([&] {
        if (session_ == nullptr || !session_->running())
            return;
        emptyMessageCollection();
        // The displays are refreshed only if the session did move; otherwise they still match its
        // state.
        if (session_->goToState(position))
            refreshAllDisplays();
        if (collectedErrors())
            displayMessage(this, collectedMessages(), 6, true);
        endMessageCollection();
    });
}

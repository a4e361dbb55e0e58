/// @file
/// The "Courbes" dock's plot on Qt Charts.
#include "ihm_curves.h"

#include "debugger/simulation_session.h"
#include "debugger/user_expression.h"
#include "debugger/window_logic.h"
#include "dialogs.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace {

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The length is tested first because size() - 4 is unsigned and would wrap for a shorter path.
// "plot.SVG" ends in ".SVG", lowered to ".svg", and matches.
bool endsWithSvg(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    // std::tolower is undefined for negative values, which a plain char can hold for an accented
    // letter; hence the unsigned char parameter.
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".svg";
}

} // namespace

// `session` is kept as a function and called at each use, never its result, so the widget follows
// the window when its session is replaced.
CCourbesWidget::CCourbesWidget(std::function<CSimulationSession*()> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
    setObjectName(QStringLiteral("CourbesWgt"));
    auto* layout = new QHBoxLayout(this);
    chart_ = new QChart;
    chart_->setObjectName(QStringLiteral("CourbesChart"));
    dates_ = new QValueAxis(chart_);
    dates_->setTitleText(tr("Date"));
    values_ = new QValueAxis(chart_);
    values_->setTitleText(tr("Valeur"));
    // Both axes join the chart here, before any curve exists, because addCurve can attach a series
    // only to axes the chart already has.
    chart_->addAxis(dates_, Qt::AlignBottom);
    chart_->addAxis(values_, Qt::AlignLeft);
    chart_->legend()->setAlignment(Qt::AlignRight);
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("CourbesChartView"));
    view_->setAccessibleName(tr("Courbes"));
    view_->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(view_, 1);

    auto* side = new QVBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("CourbesListWidget"));
    list_->setAccessibleName(tr("Courbes tracées"));
    side->addWidget(list_, 1);
    auto* remove = new QPushButton(tr("Supprimer la courbe"), this);
    remove->setObjectName(QStringLiteral("SupprimerCourbePushButton"));
    side->addWidget(remove);
    auto* save = new QPushButton(tr("Enregistrer l'image..."), this);
    save->setObjectName(QStringLiteral("EnregistrerCourbesPushButton"));
    side->addWidget(save);
    layout->addLayout(side);
    // Joins the two buttons to their on_<name>_clicked slots. It must come after they are made and
    // named, since only the children present now are searched.
    QMetaObject::connectSlotsByName(this);
    fitAxes();
}

// Null when there is no session or none running, so callers have one test for every case in which
// expressions cannot be read.
CUserExpressions* CCourbesWidget::runningExpressions() const {
    CSimulationSession* session = session_ ? session_() : nullptr;
    if (session == nullptr || !session->running())
        return nullptr;
    return session->expressions();
}

// Makes sure the curve's expression is read in the running simulation's table and gives whether it
// can be used. Cheap to repeat: `add` is called only when the table is not the one noted in
// readIn.
bool CCourbesWidget::readExpression(CURVE& curve) {
    CUserExpressions* expressions = runningExpressions();
    if (expressions == nullptr)
        return false;
    // A text refused once is refused again: it is not read at every step.
    if (curve.readIn == expressions)
        return curve.index != 0 && expressions->valid(curve.index);
    // An index of 0 means refused. readIn is noted in that case too, which is what keeps the text
    // from being read again at the next step.
    curve.index = expressions->add(curve.expression);
    curve.readIn = expressions;
    return curve.index != 0;
}

// The expression alone decides whether a curve is already shown; a second label for it is ignored,
// and the answer is then whether the earlier reading succeeded. A new curve whose expression
// cannot be read is kept, and is tried again in another simulation.
bool CCourbesWidget::addCurve(const QString& label, const std::string& expression,
                              const std::vector<std::string>& symbolOrder) {
    for (const CURVE& curve : curves_)
        if (curve.expression == expression)
            return curve.index != 0;
    CURVE curve;
    curve.label = label;
    curve.expression = expression;
    curve.symbolOrder = symbolOrder;
    curve.line = new QLineSeries(chart_);
    curve.line->setName(label);
    curve.line->setPointsVisible(true);
    chart_->addSeries(curve.line);
    // Booleans of several curves often lie on one another: each later curve is drawn
    // narrower, so that the earlier ones show around it. The pen is the theme's, given when
    // the series joined the chart.
    QPen pen = curve.line->pen();
    // Widths go 6, 4.5, 3, then 2 for the fourth curve and later ones, as 6 - 1.5 * 3 = 1.5 falls
    // under the minimum.
    pen.setWidthF(std::max(2.0, 6.0 - 1.5 * static_cast<double>(curves_.size())));
    curve.line->setPen(pen);
    // Attaching works only once the series is in the chart, so it follows addSeries.
    curve.line->attachAxis(dates_);
    curve.line->attachAxis(values_);
    QLineSeries* line = curve.line;
    // The curve is found by its line and not by an index or a reference, since adding or removing
    // curves moves the others within curves_.
    connect(line, &QLineSeries::clicked, this, [this, line](const QPointF& point) {
        for (const CURVE& c : curves_)
            if (c.line == line) {
                // Positions count from 1, so 0 means that no state was found and nothing is
                // emitted.
                const std::size_t position = nearestPosition(c.series, point.x(), point.y());
                if (position != 0)
                    Q_EMIT stateChosen(position);
                return;
            }
    });
    list_->addItem(label);
    curves_.push_back(std::move(curve));
    // `curve` was moved from, so the stored copy is the one to read.
    const bool read = readExpression(curves_.back());
    refreshCurves();
    return read;
}

// Takes the curve out of the chart, curves_ and the list together, as a row of the list is used as
// an index into curves_. An index out of range, such as -1, does nothing.
void CCourbesWidget::removeCurve(int index) {
    if (index < 0 || index >= curveCount())
        return;
    // removeSeries hands the series back to the caller, who must delete it; takeItem below does
    // the same with the list's item.
    chart_->removeSeries(curves_[static_cast<std::size_t>(index)].line);
    delete curves_[static_cast<std::size_t>(index)].line;
    curves_.erase(curves_.begin() + index);
    delete list_->takeItem(index);
    // The other curves keep their points, so only the ranges need computing again.
    fitAxes();
}

// readExpression recognises a table by its address. Without this reset, one used again or made at
// the same address would pass for the one already read, and old indices would be used in it.
void CCourbesWidget::forgetExpressions() {
    for (CURVE& curve : curves_) {
        curve.index = 0;
        curve.readIn = nullptr;
    }
    refreshCurves();
}

// Computes all curves from a single export of the sequence, one expression per curve in the order
// of curves_, then draws them and fits the axes.
void CCourbesWidget::refreshCurves() {
    // Without a curve a step costs nothing here.
    if (curves_.empty()) {
        fitAxes();
        return;
    }
    CSimulationSession* session = session_ ? session_() : nullptr;
    std::vector<CExportExpression> expressions;
    for (CURVE& curve : curves_) {
        readExpression(curve);
        // A refused expression is added too, with index 0: leaving it out would shift the curves
        // after it to the wrong place in the export.
        expressions.push_back({curve.expression, curve.index});
    }
    CSequenceExport exported;
    // Without a running simulation the export stays empty, and the series are computed from that.
    if (session != nullptr && runningExpressions() != nullptr)
        exported = sequenceExport(*session, expressions);
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        CURVE& curve = curves_[i];
        curve.series = curveSeries(exported, i, curve.symbolOrder);
        showSeries(curve);
    }
    // Comes after the loop, as the ranges are taken from the new points of every curve.
    fitAxes();
}

void CCourbesWidget::showSeries(CURVE& curve) {
    QList<QPointF> points;
    for (const auto& [date, value] : drawnOutline(curve.series))
        points.append(QPointF(date, value));
    // Replaces all points in one call, so the chart updates once and not for each point.
    curve.line->replace(points);
    // For the label "etat" with levels "arret" and "marche" the legend reads "etat : 0='arret',
    // 1='marche'". It is built from the label each time, so names do not pile up from one refresh
    // to the next.
    QString name = curve.label;
    // A symbol's rank on the value axis says nothing without its name.
    for (std::size_t level = 0; level < curve.series.levels.size(); ++level)
        name += QStringLiteral("%1 %2='%3'")
                    .arg(level == 0 ? QStringLiteral(" :") : QStringLiteral(","))
                    .arg(level)
                    .arg(latin1(curve.series.levels[level]));
    curve.line->setName(name);
}

void CCourbesWidget::fitAxes() {
    // The bounds start reversed, the lowest at plus infinity and the highest at minus infinity, so
    // that the first point sets all four.
    double firstDate = std::numeric_limits<double>::infinity();
    double lastDate = -firstDate;
    double low = firstDate;
    double high = -firstDate;
    for (const CURVE& curve : curves_)
        for (const CCurvePoint& p : curve.series.points) {
            firstDate = std::min(firstDate, p.date);
            lastDate = std::max(lastDate, p.date);
            low = std::min(low, p.value);
            high = std::max(high, p.value);
        }
    // Still reversed means that no curve has a point; both axes then run from 0 to 1.
    if (firstDate > lastDate) {
        firstDate = 0.0;
        lastDate = 1.0;
        low = 0.0;
        high = 1.0;
    }
    // An axis needs some width: a single state at date 5 is shown from 5 to 6.
    if (lastDate <= firstDate)
        lastDate = firstDate + 1.0;
    // A margin keeps a step at 0 or 1 off the frame, where it could not be seen or clicked.
    const double margin = high > low ? (high - low) * 0.05 : 0.5;
    // A curve between 0 and 1 gets a margin of 0.05, so -0.05 to 1.05; a constant 3 gets 0.5, so
    // 2.5 to 3.5. applyNiceNumbers may then widen a range to round tick values.
    dates_->setRange(firstDate, lastDate);
    dates_->applyNiceNumbers();
    values_->setRange(low - margin, high + margin);
    values_->applyNiceNumbers();
}

// The picture is drawn into memory first and the file is opened only once that has worked, so a
// failed drawing does not touch the file.
bool CCourbesWidget::savePicture(const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    if (endsWithSvg(path)) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(view_->size());
        generator.setViewBox(QRect(QPoint(0, 0), view_->size()));
        generator.setTitle(tr("Courbes"));
        QPainter painter;
        drawn = painter.begin(&generator);
        if (drawn) {
            view_->render(&painter);
            // The generator writes its document when the painter ends, so this must come before
            // the buffer is closed; its result counts as part of the drawing.
            drawn = painter.end();
        }
    } else {
        drawn = view_->grab().save(&buffer, "PNG");
    }
    buffer.close();
    platform::REPLACED_FILE out;
    // The tests run in order and stop at the first failure: commit is reached only when all bytes
    // were written, and any failure ends in the same report.
    if (!drawn || !out.open(path, true) ||
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out.stream()) !=
            static_cast<std::size_t>(bytes.size()) ||
        !out.commit()) {
        process_reporter().report("FS_write_error", path.c_str());
        return false;
    }
    return true;
}

void CCourbesWidget::on_SupprimerCourbePushButton_clicked() {
    // currentRow() is -1 when no curve is chosen, which removeCurve ignores.
    removeCurve(list_->currentRow());
}

void CCourbesWidget::on_EnregistrerCourbesPushButton_clicked() {
    const QString file = dialogs().saveFileName(this, tr("Enregistrer les courbes"), QString(),
                                                QStringLiteral("PNG (*.png);;SVG (*.svg)"));
    // The name is empty when the user cancels; nothing is written or reported.
    if (file.isEmpty())
        return;
    // Opened around savePicture so that the error it reports can be shown in the message box. It
    // is ended below on success as well as failure.
    emptyMessageCollection();
    if (!savePicture(QFile::encodeName(file).toStdString()))
        dialogs().message(this, CDialogs::Kind::critical, tr("Erreur"),
                          QString::fromLatin1(collectedMessages().c_str()), QMessageBox::Ok);
    endMessageCollection();
}

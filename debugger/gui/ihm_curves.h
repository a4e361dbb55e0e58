/// @file
/// CCourbesWidget, the content of the "Courbes" dock: chosen attributes and expressions of the
/// evaluation tool plotted against the date over the current sequence, a click on a point
/// asking for that state, and the plot saved as a PNG or SVG picture.
#pragma once

#include "debugger/plot_series.h"

#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CSimulationSession;
class CUserExpressions;
class QChart;
class QChartView;
class QListWidget;
class QLineSeries;
class QValueAxis;

class CCourbesWidget : public QWidget {
    Q_OBJECT
public:
    /// `session` gives the window's session, which a model load replaces; null without one.
    explicit CCourbesWidget(std::function<CSimulationSession*()> session,
                            QWidget* parent = nullptr);

    /// Adds the curve of `expression` (ISO-8859-1, as the evaluation tool reads it), shown as
    /// `label`; `symbolOrder` ranks the symbols of a symbolic curve. A curve already shown is
    /// not added twice. Gives whether the expression is read in the running simulation.
    bool addCurve(const QString& label, const std::string& expression,
                  const std::vector<std::string>& symbolOrder = {});
    void removeCurve(int index);
    int curveCount() const { return static_cast<int>(curves_.size()); }
    /// What curve `index` shows now.
    const CCurveSeries& series(int index) const { return curves_.at(index).series; }
    QLineSeries* chartSeries(int index) const { return curves_.at(index).line; }
    QChart* chart() const { return chart_; }
    QListWidget* curveList() const { return list_; }

    /// Writes the plot as an SVG picture for a name ending in .svg (in any case), else as PNG;
    /// a failed write keeps the previous file and is reported.
    bool savePicture(const std::string& path);
    /// The expressions were read in a simulation that stopped: they are read again in the next.
    void forgetExpressions();

public Q_SLOTS:
    /// Recomputes every curve over the sequence from its first state to the current one.
    void refreshCurves();
    void on_SupprimerCourbePushButton_clicked();
    void on_EnregistrerCourbesPushButton_clicked();

Q_SIGNALS:
    /// A point of the state at `position` (1 for the first) was clicked.
    void stateChosen(std::size_t position);

private:
    struct CURVE {
        QString label;
        std::string expression;
        std::vector<std::string> symbolOrder;
        std::size_t index = 0;                    ///< in readIn's table; 0: not read yet
        const CUserExpressions* readIn = nullptr; ///< the table the index belongs to
        CCurveSeries series;
        QLineSeries* line = nullptr;
    };
    CUserExpressions* runningExpressions() const;
    bool readExpression(CURVE& curve);
    void showSeries(CURVE& curve);
    void fitAxes();

    std::function<CSimulationSession*()> session_;
    std::vector<CURVE> curves_;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QValueAxis* dates_ = nullptr;
    QValueAxis* values_ = nullptr;
    QListWidget* list_ = nullptr;
};

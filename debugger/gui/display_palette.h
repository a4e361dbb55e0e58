/// @file
/// The colour table applied to items: each role painted as the palette in use asks.
#pragma once

#include "debugger/display_colours.h"

#include <QColor>
#include <QPalette>
#include <QStandardItem>
#include <QTreeWidgetItem>
#include <QVariant>

inline bool darkPalette(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    return isDarkPalette(CRgb{static_cast<std::uint8_t>(window.red()),
                              static_cast<std::uint8_t>(window.green()),
                              static_cast<std::uint8_t>(window.blue())});
}

inline QVariant colourData(const std::optional<CRgb>& colour) {
    return colour ? QVariant(QColor(colour->red, colour->green, colour->blue)) : QVariant();
}

/// Paints column `column` of `item` in `role`; a part the role leaves to the palette is cleared.
inline void paintRole(QTreeWidgetItem& item, int column, CColourRole role,
                      const QPalette& palette) {
    const CRoleColours colours = roleColours(role, darkPalette(palette));
    item.setData(column, Qt::ForegroundRole, colourData(colours.text));
    item.setData(column, Qt::BackgroundRole, colourData(colours.background));
}

inline void paintRole(QStandardItem& item, CColourRole role, const QPalette& palette) {
    const CRoleColours colours = roleColours(role, darkPalette(palette));
    item.setData(colourData(colours.text), Qt::ForegroundRole);
    item.setData(colourData(colours.background), Qt::BackgroundRole);
}

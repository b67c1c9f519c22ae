#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

// The start of `text` that can show in `width` pixels, with a margin: laying
// out the rest of a long cell would cost time in every frame and draw nothing.
QString fittedText(const QString &text, const QFontMetrics &metrics, int width);

// Draws each item's text cut by fittedText to its cell's width; an item whose
// text is cut off shows it whole in its tooltip.
class FittedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

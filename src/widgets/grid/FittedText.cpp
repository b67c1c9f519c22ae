#include "widgets/grid/FittedText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

QString fittedText(const QString &text, const QFontMetrics &metrics, int width)
{
    // Kerning and shaping can draw a line a little narrower than its characters'
    // advances add up to; a line height is several characters of slack.
    const int limit = width + metrics.height();
    int x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (x > limit)
            return text.first(i);
        x += metrics.horizontalAdvance(text[i]);
    }
    return text;
}

void FittedTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text = fittedText(item.text, item.fontMetrics, item.rect.width());
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
}

// The item's tooltip shows only where the cell cuts its text off.
bool FittedTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle *style = view->style();
    // Styles draw an item's text this far inside its text rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view).width() - 2 * margin;
    const bool cut = item.fontMetrics.horizontalAdvance(item.text) > room;
    QToolTip::showText(event->globalPos(), cut ? index.data(Qt::ToolTipRole).toString() : QString(), view,
                       option.rect);
    return true;
}

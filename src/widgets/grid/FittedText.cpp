#include "widgets/grid/FittedText.h"

#include <QApplication>
#include <QFontMetrics>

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

#include "widgets/grid/StringGridModel.h"

#include "text/CodePage.h"

#include <QSize>

namespace {
// A cell shows one line, cut by the grid to its width. 256 bytes are at least
// 50 em even in the narrowest glyphs, far wider than any cell; decoding more
// would cost every frame time for text that never shows.
constexpr qsizetype shownBytes = 256;

// What a cell shows: only as much of its text as a cell can ever display, so
// that drawing a cell never decodes megabytes.
QString displayText(const QByteArray &cellText)
{
    const bool cut = cellText.size() > shownBytes;
    QString text = CodePage932::toShown(QByteArrayView(cellText).first(std::min(cellText.size(), shownBytes)));
    // A cut may split a double-byte character; its lead byte decodes as U+FFFD.
    if (cut && text.endsWith(QChar::ReplacementCharacter))
        text.chop(1);
    // A cell is drawn on one line.
    for (QChar &ch : text) {
        if (ch == u'\r' || ch == u'\n' || ch == u'\t')
            ch = u' ';
    }
    return text;
}

} // namespace

StringGridModel::StringGridModel(int colCount, int rowCount, QObject *parent)
    : QAbstractTableModel(parent), colCount(colCount), rowCount_(rowCount),
      cells(std::size_t(colCount) * std::size_t(rowCount))
{
}

std::size_t StringGridModel::offset(int col, int row) const
{
    Q_ASSERT(col >= 0 && col < colCount && row >= 0 && row < rowCount_);
    return std::size_t(row) * std::size_t(colCount) + std::size_t(col);
}

void StringGridModel::setCell(int col, int row, QByteArray text)
{
    cells[offset(col, row)] = std::move(text);
    if (row == 0 && col > 0)
        emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    else if (col == 0 && row > 0)
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    else if (col > 0 && row > 0) {
        const QModelIndex item = createIndex(row - 1, col - 1);
        emit dataChanged(item, item, {Qt::DisplayRole, Qt::AccessibleDescriptionRole});
    }
}

int StringGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowCount_ - 1;
}

int StringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : colCount - 1;
}

QVariant StringGridModel::data(const QModelIndex &item, int role) const
{
    if (!checkIndex(item, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return displayText(cell(item.column() + 1, item.row() + 1));
    if (role == Qt::ToolTipRole) {
        const QByteArray &text = cell(item.column() + 1, item.row() + 1);
        return text.size() > shownBytes ? displayText(text) + u'…' : displayText(text);
    }
    if (role == Qt::AccessibleDescriptionRole)
        return placeOf(item);
    return {};
}

// A reader reads a cell's text, and in a row of cells no word for the empty
// ones; the place, spoken with it, says where the user is and that the cell is
// empty.
QString StringGridModel::placeOf(const QModelIndex &item) const
{
    const int col = item.column() + 1, row = item.row() + 1;
    QString place = QStringLiteral("%1行目 %2").arg(row).arg(displayText(cell(col, 0)));
    if (cell(col, row).isEmpty())
        place += QStringLiteral(" 空白");
    return place;
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The grid fixes the size of every fixed cell. Without a hint Qt measures each
    // header text in bold, loading a second Japanese font just for a number it
    // then clamps to that fixed size.
    if (role == Qt::SizeHintRole)
        return QSize(0, 0);
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? displayText(cell(section + 1, 0))
                                         : displayText(cell(0, section + 1));
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex &item) const
{
    return item.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

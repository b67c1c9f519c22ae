#include "widgets/Clipboard.h"

#include "text/CodePage.h"
#include "text/TabSeparated.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace {

const QString cellBytes = QStringLiteral("application/x-cp932-tab-separated-values");

} // namespace

int ClipboardCells::rowCount() const
{
    return int(bytes.isEmpty() ? texts.size() : bytes.size());
}

int ClipboardCells::colCount() const
{
    const auto widest = [](const auto &rows) {
        qsizetype cols = 0;
        for (const auto &row : rows)
            cols = std::max(cols, row.size());
        return int(cols);
    };
    return bytes.isEmpty() ? widest(texts) : widest(bytes);
}

QByteArray ClipboardCells::cell(int row, int col) const
{
    if (!bytes.isEmpty())
        return bytes.at(row).value(col);
    return CodePage932::fromUnicode(texts.at(row).value(col));
}

namespace Clipboard {

void setCells(const QList<QByteArrayList> &rows)
{
    QList<QStringList> shown;
    shown.reserve(rows.size());
    for (const QByteArrayList &row : rows) {
        QStringList texts;
        texts.reserve(row.size());
        for (const QByteArray &cell : row)
            texts.append(CodePage932::toShown(cell));
        shown.append(std::move(texts));
    }
    auto *data = new QMimeData;
    data->setText(TabSeparated::join(shown));
    data->setData(cellBytes, TabSeparated::join(rows));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool hasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasText() || data->hasFormat(cellBytes));
}

ClipboardCells cells()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasFormat(cellBytes))
        return ClipboardCells(TabSeparated::split(data->data(cellBytes)));
    return ClipboardCells(TabSeparated::split(data ? data->text() : QString()));
}

} // namespace Clipboard

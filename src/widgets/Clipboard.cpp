#include "widgets/Clipboard.h"

#include "text/CodePage.h"
#include "text/TabSeparated.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QString cellBytes = QStringLiteral("application/x-cp932-tab-separated-values");

} // namespace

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

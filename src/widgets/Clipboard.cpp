#include "widgets/Clipboard.h"

#include "text/CodePage.h"
#include "text/HtmlTable.h"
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
    data->setHtml(HtmlTable::join(shown));
    data->setData(cellBytes, TabSeparated::join(rows));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool hasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasText() || data->hasFormat(cellBytes));
}

// The platform gives no size before it hands over the whole text (on X11, for
// a large text, only once its transfer has begun), so the text is bounded as
// soon as it is here.
ClipboardCells cells(QSize largest)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasFormat(cellBytes))
        return ClipboardCells(data->data(cellBytes), largest);
    return ClipboardCells(data ? data->text() : QString(), largest);
}

} // namespace Clipboard

#include "text/HtmlTable.h"

namespace HtmlTable {

namespace {

const QString Start = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><!--StartFragment--><table>");
const QString End = QStringLiteral("</table><!--EndFragment--></body></html>");
const QString CellStart = QStringLiteral("<td sdnum=\"1041;0;@\" style='mso-number-format:\"\\@\"'>");

// Calc drops the spaces at a cell's ends and makes a run of them one; &nbsp;
// keeps such a space, and Calc takes it back as an ordinary one.
bool spaceWouldGo(QStringView cell, qsizetype at)
{
    return at == 0 || at == cell.size() - 1 || cell[at - 1] == u' ' || cell[at + 1] == u' ';
}

// What a character of a cell is written as, or nothing where it stands as it is.
QStringView markupFor(QStringView cell, qsizetype at)
{
    switch (cell[at].unicode()) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return u"&quot;";
    case u' ':
        return spaceWouldGo(cell, at) ? u"&nbsp;" : QStringView();
    case u'\r':
        return at + 1 < cell.size() && cell[at + 1] == u'\n' ? u"" : u"<br>";
    case u'\n':
        return u"<br>";
    default:
        return QStringView();
    }
}

void appendCell(QString &html, QStringView cell)
{
    html += CellStart;
    qsizetype from = 0;
    for (qsizetype at = 0; at < cell.size(); ++at) {
        const QStringView markup = markupFor(cell, at);
        if (markup.isNull())
            continue;
        html += cell.sliced(from, at - from);
        html += markup;
        from = at + 1;
    }
    html += cell.sliced(from);
    html += u"</td>";
}

} // namespace

QString join(const QList<QStringList> &rows)
{
    // Grown step by step, megabytes of cells would be copied over and over.
    qsizetype size = Start.size() + End.size();
    for (const QStringList &row : rows) {
        size += 9;
        for (const QString &cell : row)
            size += CellStart.size() + cell.size() + 5;
    }
    QString html;
    html.reserve(size);
    html += Start;
    for (const QStringList &row : rows) {
        html += u"<tr>";
        for (const QString &cell : row)
            appendCell(html, cell);
        html += u"</tr>";
    }
    html += End;
    return html;
}

} // namespace HtmlTable

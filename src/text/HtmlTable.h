#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A block of cells as an HTML table, which spreadsheets paste straight into
// cells, where tab-separated text opens their import dialog. Every cell stays
// text there, so that `0123` is not made 123, nor `=1+1` a formula: LibreOffice
// Calc keeps a cell as text for its own sdnum attribute, Excel for the number
// format "@" of its mso-number-format style.
namespace HtmlTable {

// A whole HTML document, its table marked as the fragment that Windows' "HTML
// Format" points to. Rows end as table rows; a line break inside a cell is <br>.
QString join(const QList<QStringList> &rows);

} // namespace HtmlTable

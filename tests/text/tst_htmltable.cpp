/*
 * Checks the HTML that HtmlTable::join builds from rows of cell texts. One test compares a whole
 * document, and the other cuts the content out of a table of one cell and compares it with the
 * row's markup. Both rely on the exact opening tag in Cell, so a change to that tag's attributes
 * must be made there too.
 */
#include "text/HtmlTable.h"

#include <QtTest>

using Rows = QList<QStringList>;

namespace {

// What every cell opens with: Calc's and Excel's ways of keeping it text.
const QString Cell = QStringLiteral("<td sdnum=\"1041;0;@\" style='mso-number-format:\"\\@\"'>");

} // namespace

class TestHtmlTable : public QObject
{
    Q_OBJECT

private slots:
    void aWholeDocumentAroundTheFragment()
    {
        QCOMPARE(HtmlTable::join(Rows {{"a", "b"}, {"c", "d"}}),
                 "<html><head><meta charset=\"utf-8\"></head><body><!--StartFragment--><table>"
                 "<tr>" + Cell + "a</td>" + Cell + "b</td></tr>"
                 "<tr>" + Cell + "c</td>" + Cell + "d</td></tr>"
                 "</table><!--EndFragment--></body></html>");
    }

    // How a cell's text is written inside its <td>.
    void cells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("html");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("numbers and formulas stand as text") << "0123 =1+1" << "0123 =1+1";
        QTest::newRow("Japanese") << "商品名　ソ" << "商品名　ソ";
        QTest::newRow("&, <, > and double quotes are escaped") << "a&b<c>\"d\"'" << "a&amp;b&lt;c&gt;&quot;d&quot;'";
        QTest::newRow("an entity's text stays text") << "&nbsp;&#32;" << "&amp;nbsp;&amp;#32;";
        QTest::newRow("a space between words stays") << "a b c" << "a b c";
        // HTML folds ordinary spaces at the ends and in runs, so each of these becomes &nbsp;,
        // while a single space between words stays.
        QTest::newRow("spaces at the ends and in runs are kept")
            << " a  b " << "&nbsp;a&nbsp;&nbsp;b&nbsp;";
        QTest::newRow("a cell of one space") << " " << "&nbsp;";
        QTest::newRow("full-width spaces stand as they are") << "　a　" << "　a　";
        // "\r\n" must give one break, not two.
        QTest::newRow("line breaks") << "a\nb\r\nc\rd" << "a<br>b<br>c<br>d";
    }

    void cells()
    {
        QFETCH(QString, cell);
        QFETCH(QString, html);
        const QString joined = HtmlTable::join(Rows {{cell}});
        // The first "</td>" ends the cell, as any "<" in its text is escaped.
        const qsizetype from = joined.indexOf(Cell) + Cell.size();
        QCOMPARE(joined.sliced(from, joined.indexOf(u"</td>") - from), html);
    }
};

QTEST_GUILESS_MAIN(TestHtmlTable)
#include "tst_htmltable.moc"

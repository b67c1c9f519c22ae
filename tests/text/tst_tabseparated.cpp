/*
 * Checks how rows of cells become tab-separated text and how such text is cut back into cells. The
 * join table goes from cells to an exact text and back again. The split and quoting tables go from
 * text to cells through checkSplit, which repeats each case on UTF-8 bytes and compares measure
 * with the split. Qt Test runs each of these tests once per row of the slot with the same name
 * plus _data. The tests share no state, so their order does not matter.
 */
#include "text/TabSeparated.h"

#include <QtTest>

using Rows = QList<QStringList>;

class TestTabSeparated : public QObject
{
    Q_OBJECT

    // A text splits alike as text and as bytes, and measures as it splits.
    static void checkSplit(const QString &text, const Rows &rows)
    {
        // A failed QCOMPARE returns from this helper alone, not from the test that called it. Both
        // callers call it as their last step, so nothing runs on after a failure; keep it last
        // there.
        QCOMPARE(TabSeparated::split(text), rows);
        // The expected bytes come from the expected cells, not from a split of the text, so a
        // mistake common to both overloads still shows. UTF-8 fits because tabs, line ends and
        // quotes never occur inside its multibyte characters.
        QList<QByteArrayList> bytes;
        qsizetype widest = 0;
        for (const QStringList &row : rows) {
            QByteArrayList cells;
            for (const QString &cell : row)
                cells.append(cell.toUtf8());
            bytes.append(cells);
            widest = std::max(widest, row.size());
        }
        QCOMPARE(TabSeparated::split(text.toUtf8()), bytes);
        // Width is the cell count of the longest row, height the number of rows: "a\tb\tc\nd\n"
        // has rows of 3 and 1 cells and measures 3 by 2.
        QCOMPARE(TabSeparated::measure(text), QSize(int(widest), int(rows.size())));
        QCOMPARE(TabSeparated::measure(text.toUtf8()), QSize(int(widest), int(rows.size())));
    }

private slots:
    void join_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("one cell: the text alone, no line end") << Rows {{"abc"}} << "abc";
        QTest::newRow("one empty cell") << Rows {{""}} << "";
        QTest::newRow("cells by tabs, rows by CR LF") << Rows {{"a", "b"}, {"c", "d"}} << "a\tb\r\nc\td";
        // A row of n cells has n - 1 tabs, so three empty cells leave two tabs and the count
        // survives the way back.
        QTest::newRow("empty cells keep their tabs") << Rows {{"", "", ""}, {"", "x", ""}} << "\t\t\r\n\tx\t";
        QTest::newRow("a tab is quoted") << Rows {{"a\tb", "c"}} << "\"a\tb\"\tc";
        QTest::newRow("CR and LF are quoted") << Rows {{"a\rb", "c\nd"}} << "\"a\rb\"\t\"c\nd\"";
        QTest::newRow("quotes are doubled inside quotes") << Rows {{"19\" モニター"}} << "\"19\"\" モニター\"";
        // Four quotes in all: one opens, two stand for the quote in the cell, one closes.
        QTest::newRow("a lone quote is quoted") << Rows {{"\""}} << "\"\"\"\"";
        QTest::newRow("commas and spaces stay as they are") << Rows {{" a,b ", "¥1,000"}} << " a,b \t¥1,000";
    }

    // The first check fixes the exact text, the second that nothing is lost on the way back. A
    // case added to the table has to satisfy both.
    void join()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, text);
        QCOMPARE(TabSeparated::join(rows), text);
        QCOMPARE(TabSeparated::split(text), rows);
    }

    // What spreadsheets put on the clipboard, and texts typed by hand.
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("Excel: CR LF after every row") << "a\tb\r\nc\td\r\n" << Rows {{"a", "b"}, {"c", "d"}};
        QTest::newRow("Excel: one cell with its line end") << "abc\r\n" << Rows {{"abc"}};
        QTest::newRow("Excel: a cell with a line break, quoted")
            << "\"line 1\nline 2\"\tx\r\n" << Rows {{"line 1\nline 2", "x"}};
        QTest::newRow("Calc: LF after every row") << "a\tb\nc\td\n" << Rows {{"a", "b"}, {"c", "d"}};
        QTest::newRow("Calc: empty cells at a row's end") << "a\t\t\n\t\tb\n" << Rows {{"a", "", ""}, {"", "", "b"}};
        QTest::newRow("Calc: quoted quotes") << "\"say \"\"hi\"\"\"\n" << Rows {{"say \"hi\""}};
        QTest::newRow("old Mac: CR alone ends a row") << "a\rb" << Rows {{"a"}, {"b"}};
        QTest::newRow("no line end after the last row") << "a\tb\r\nc" << Rows {{"a", "b"}, {"c"}};
        // The first CR LF ends the row "a", the second ends a row of one empty cell, and no
        // further row begins after it.
        QTest::newRow("only the last line end is dropped") << "a\r\n\r\n" << Rows {{"a"}, {""}};
        QTest::newRow("a line end alone is one empty cell") << "\r\n" << Rows {{""}};
        QTest::newRow("short rows stay short") << "a\tb\tc\nd\n" << Rows {{"a", "b", "c"}, {"d"}};
        QTest::newRow("a quote inside a cell is text") << "19\" モニター\tx" << Rows {{"19\" モニター", "x"}};
        QTest::newRow("an empty quoted cell") << "\"\"\tx" << Rows {{"", "x"}};
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        checkSplit(text, rows);
    }

    // A cell is unquoted only where its quoting is whole; any other stands as
    // it is, as Calc sends a cell that begins with a quote.
    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("Calc: a cell that begins with a quoted word")
            << "\"Special\" edition\tx" << Rows {{"\"Special\" edition", "x"}};
        QTest::newRow("a whole quoted cell before a tab") << "\"a\"\"b\"\tc" << Rows {{"a\"b", "c"}};
        QTest::newRow("a whole quoted cell before CR LF") << "\"a\tb\"\r\nc" << Rows {{"a\tb"}, {"c"}};
        QTest::newRow("a whole quoted cell at the end") << "x\t\"a\rb\"" << Rows {{"x", "a\rb"}};
        // The quote after a is followed by b, not by a tab, a line end or the end of the text, so
        // the quoting is not whole and both quotes stay in the cell.
        QTest::newRow("text after the closing quote") << "\"a\"b\tc" << Rows {{"\"a\"b", "c"}};
        QTest::newRow("an inner quote not doubled") << "\"a\"b\"\tc" << Rows {{"\"a\"b\"", "c"}};
        QTest::newRow("an unclosed quote ends at its tab") << "\"a\tb\nc" << Rows {{"\"a", "b"}, {"c"}};
        QTest::newRow("an unclosed quote with a line break ends at it")
            << "\"a\nb\"c\td" << Rows {{"\"a"}, {"b\"c", "d"}};
        QTest::newRow("a quote alone") << "\"" << Rows {{"\""}};
        // After the opening quote the next two read as one doubled quote, which leaves none to
        // close the cell. One quote more, as in the next case, closes it.
        QTest::newRow("three quotes") << "\"\"\"\tx" << Rows {{"\"\"\"", "x"}};
        QTest::newRow("four quotes: one quote, quoted") << "\"\"\"\"\tx" << Rows {{"\"", "x"}};
        // Quoting can begin only with a cell's first character, so these quotes are plain text and
        // the tab between them still separates.
        QTest::newRow("a quote only at the cell's end") << "a\"\tb\"" << Rows {{"a\"", "b\""}};
        QTest::newRow("spaces before a quoted cell") << " \"a\"\tb" << Rows {{" \"a\"", "b"}};
    }

    void quoting()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        checkSplit(text, rows);
    }

    // Code page 932 bytes split where their text splits: no second byte of a
    // double-byte character is a tab, a line end or a quote, and 5C (the second
    // byte of 表) is no escape.
    void bytesSplitAsTheirText()
    {
        const QList<QByteArrayList> rows {{"\x95\x5c", "\"\x81\x5c\"", "a\tb"}, {"\x83\x5c\x82\xa0", ""}};
        const QByteArray joined = TabSeparated::join(rows);
        // The first cell needs no quotes. The second has its own two doubled and a pair put around
        // it, which makes three on each side. The third is quoted for its tab, and the empty last
        // cell leaves the tab at the end.
        QCOMPARE(joined, QByteArray("\x95\x5c\t\"\"\"\x81\x5c\"\"\"\t\"a\tb\"\r\n\x83\x5c\x82\xa0\t"));
        QCOMPARE(TabSeparated::split(joined), rows);
    }
};

// Strings and byte arrays need no window system, so this main creates a QCoreApplication and the
// test runs without a display.
QTEST_GUILESS_MAIN(TestTabSeparated)
#include "tst_tabseparated.moc"

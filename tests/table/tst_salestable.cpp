// The sales table as a document: its file, what a cell may hold, pasting, undo, whether it
// holds changes, and finding; with Qt Core alone.
#include "CellNames.h"
#include "FileContents.h"

#include "base/Exceptions.h"
#include "io/FileProgress.h"
#include "table/CellRules.h"
#include "table/PastePlan.h"
#include "table/SalesTable.h"
#include "table/TableFind.h"
#include "text/ClipboardCells.h"
#include "text/CodePage.h"
#include "text/TabSeparated.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Table = QList<QByteArrayList>;

namespace {

// The first rows as given, every later row empty.
Table padded(Table rows)
{
    // Loaded rows can be fewer than the table has, so expected rows are filled up before they are
    // compared. The null byte arrays added here compare equal to empty ones.
    while (rows.size() < TableRows)
        rows.append(QByteArrayList(TableCols));
    return rows;
}

// Reads the table one row at a time through rectangles one cell high. Columns and rows count from
// 1, as everywhere in these tests.
Table rowsOf(const SalesTable &table)
{
    Table rows;
    for (int ARow = 1; ARow <= TableRows; ++ARow)
        rows.append(table.cellsIn(QRect(1, ARow, TableCols, 1)));
    return rows;
}

// Without a colon both sections are the whole name, so "b2" gives a block of one cell. QRect takes
// both corners as inside the block: "b2:c3" is two wide and two high.
QRect block(const QString &names)  // "b2" or "b2:c3"
{
    const auto [left, top] = cellAt(names.section(u':', 0, 0));
    const auto [right, bottom] = cellAt(names.section(u':', -1));
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPoint place(QStringView name)
{
    const auto [col, row] = cellAt(name);
    return QPoint(col, row);
}

// Every data cell holding its own name (a1, b1, ...), as loaded.
void fillWithNames(SalesTable &table)
{
    table.replace(namedRows(), QString());
}

// "b2=x" for every cell that no longer holds its name.
QStringList changed(const SalesTable &table)
{
    // Bytes are compared as stored but listed as shown, row by row from the left, which is the
    // order expected lists must follow. A stored backslash byte is therefore listed as ¥.
    QStringList cells;
    for (int ARow = 1; ARow <= TableRows; ++ARow)
        for (int ACol = 1; ACol <= TableCols; ++ACol)
            if (table.cell(ACol, ARow) != cellName(ACol, ARow).toLatin1())
                cells << cellName(ACol, ARow) + u'=' + CodePage932::toShown(table.cell(ACol, ARow));
    return cells;
}

// Counts the find's progress and can stop it part-way, as Cancel does.
class Progress : public FileProgress
{
public:
    // Below zero it never stops, so a test that merely needs a progress object can leave it alone.
    qint64 stopAt = -1;
    int steps = 0;

    void step(qint64 done) override
    {
        ++steps;
        // The amount done may jump past stopAt between two calls, hence >= and not ==. The call
        // that throws has already been counted in steps.
        if (stopAt >= 0 && done >= stopAt)
            throw EAbort();
    }
};

// Plays steps on the table as a user's commands would: "store b2 x", "paste b2 1\t2",
// "delete b2:c3", "undo", "redo", "save".
void play(SalesTable &table, const QString &steps)
{
    // Steps are cut at "; " and then at single spaces, so a text in a step can hold no space.
    // Empty words are kept: "store b2 " has an empty third word and so empties the cell.
    for (const QString &step : steps.split(QStringLiteral("; "))) {
        const QStringList words = step.split(u' ');
        if (words[0] == u"store") {
            table.changeCells(block(words[1]), {words.value(2).toLatin1()});
        } else if (words[0] == u"paste") {
            // Steps spell tab and line feed as a backslash and a letter; here they become the real
            // characters that TabSeparated splits at.
            const QString text = QString(words[2]).replace(QStringLiteral("\\t"), QStringLiteral("\t"))
                                         .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            const QRect where = block(words[1]);
            // The plan is complete before the table is touched, so a refused paste throws here and
            // leaves the table alone. The block to change comes from the plan, since it may be
            // larger than the selection.
            PastePlan plan = PlanPaste(ClipboardCells(TabSeparated::split(text)), where, where.topLeft());
            table.changeCells(plan.block, plan.texts);
        } else if (words[0] == u"delete") {
            const QRect where = block(words[1]);
            // One empty text for each cell of the block: "b2:c3" needs four. The width is widened
            // first so that the product is computed as qsizetype.
            table.changeCells(where, QByteArrayList(qsizetype(where.width()) * where.height()));
        } else if (words[0] == u"undo") {
            if (table.canUndo())
                table.undo();
        } else if (words[0] == u"redo") {
            if (table.canRedo())
                table.redo();
        } else if (words[0] == u"save") {
            table.keepAsSaved(QStringLiteral("t.txt"));
        }
    }
}

} // namespace

// Most tests either send rows through ReadTableFile and WriteTableFile or change a SalesTable
// directly; the two meet through replace() for loading and cells() for saving. Where a refusal is
// expected, QFAIL stands right after the call, so a call that returns normally fails the test.
class TestSalesTable : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyAndUnchanged()
    {
        const SalesTable table;
        QCOMPARE(rowsOf(table), padded({}));
        QVERIFY(!table.isChanged());
        QVERIFY(table.fileName().isEmpty());
        // Columns count from 1, and this header is also the one the messages below name for column
        // c.
        QCOMPARE(ColumnHeader(3), QStringLiteral("落札者ID"));
    }

    void savingAnEmptyTableWrites99LinesOfSixCommas()
    {
        QTemporaryDir dir;
        FileProgress progress;
        WriteTableFile(dir.filePath("empty.txt"), SalesTable().cells(), progress);
        // Seven columns need six commas, and empty rows are written too. A blank row is therefore
        // not an empty line, which matters because loading stops at an empty line.
        QCOMPARE(readFile(dir.filePath("empty.txt")), QByteArray(",,,,,,\r\n").repeated(99));
    }

    void savingWritesCellsInRowOrder()
    {
        QTemporaryDir dir;
        SalesTable table;
        table.changeCells(block(QStringLiteral("a1")), {"\x8f\xa4\x95\x69"});
        table.changeCells(block(QStringLiteral("g1")), {"g,h"});
        // The spaces around the number must come back out, since cells are written without
        // trimming.
        table.changeCells(block(QStringLiteral("b99")), {" 1000 "});
        FileProgress progress;
        WriteTableFile(dir.filePath("t.txt"), table.cells(), progress);
        // Row 1, 97 empty rows and row 99 make the 99 lines. The comma in g1 goes out without
        // quotes, because loading leaves everything after the sixth comma in the last column.
        const QByteArray expected = QByteArray("\x8f\xa4\x95\x69,,,,,,g,h\r\n") + QByteArray(",,,,,,\r\n").repeated(97)
                + QByteArray(", 1000 ,,,,,\r\n");
        QCOMPARE(readFile(dir.filePath("t.txt")), expected);
    }

    void loadingSplitsLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Table>("rows");

        QTest::newRow("crlf lines") << QByteArray("a,b,c,d,e,f,g\r\nh,i,j,k,l,m,n\r\n")
                                    << Table{{"a", "b", "c", "d", "e", "f", "g"}, {"h", "i", "j", "k", "l", "m", "n"}};
        // A line's last field goes to the last column and the fields before it fill up from the
        // first. That is why a line without a comma, in the next row, lands in column 7 alone.
        QTest::newRow("two fields fill the first and last column")
                << QByteArray("a,b\r\n") << Table{{"a", "", "", "", "", "", "b"}};
        QTest::newRow("no comma goes to the last column")
                << QByteArray("whole line\r\n") << Table{{"", "", "", "", "", "", "whole line"}};
        QTest::newRow("the last column takes the rest, commas included")
                << QByteArray("1,2,3,4,5,6,7,8,9\r\n") << Table{{"1", "2", "3", "4", "5", "6", "7,8,9"}};
        QTest::newRow("a comma in the item name shifts the row")
                << QByteArray("x,y,b,c,d,e,f,g\r\n") << Table{{"x", "y", "b", "c", "d", "e", "f,g"}};
        QTest::newRow("spaces stay part of the cell")
                << QByteArray(" a , b ,,,,, c \r\n") << Table{{" a ", " b ", "", "", "", "", " c "}};
        // Loading stops at the fifth line, so the "6" after it is never read into the table.
        QTest::newRow("an empty line ends the load")
                << QByteArray("1\r\n2\r\n3\r\n4\r\n\r\n6\r\n")
                << Table{{"", "", "", "", "", "", "1"}, {"", "", "", "", "", "", "2"}, {"", "", "", "", "", "", "3"},
                         {"", "", "", "", "", "", "4"}};
        // The LF is text here, so the line is cut at its first six commas and the seventh column
        // takes the rest, line feeds included.
        QTest::newRow("lf-only file is one line") << QByteArray("a,b,c,d,e,f,g\nh,i,j,k,l,m,n\n")
                                                  << Table{{"a", "b", "c", "d", "e", "f", "g\nh,i,j,k,l,m,n\n"}};
        QTest::newRow("a lone cr ends a line")
                << QByteArray("a\rb\r") << Table{{"", "", "", "", "", "", "a"}, {"", "", "", "", "", "", "b"}};
        QTest::newRow("no final line end")
                << QByteArray("a\r\nb") << Table{{"", "", "", "", "", "", "a"}, {"", "", "", "", "", "", "b"}};
        QTest::newRow("0x1a ends the input")
                << QByteArray("r1\r\nr2\r\nab\x1a" "cd\r\nr4\r\n")
                << Table{{"", "", "", "", "", "", "r1"}, {"", "", "", "", "", "", "r2"}, {"", "", "", "", "", "", "ab"}};
        QTest::newRow("empty file") << QByteArray() << Table{};

        QByteArray hundred;
        Table first99;
        for (int n = 1; n <= 100; ++n) {
            hundred += QByteArray::number(n) + "\r\n";
            // The file has one line more than the table has rows, and the expected rows stop where
            // the table does.
            if (n <= 99)
                first99.append({"", "", "", "", "", "", QByteArray::number(n)});
        }
        QTest::newRow("lines after the 99th are ignored") << hundred << first99;
    }

    void loadingSplitsLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(Table, rows);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("in.txt"), file));
        SalesTable table;
        // The first and the last cell hold old text, so a load that cleared just the rows it read
        // would leave g99 behind. These stores also leave undo steps, which the load must drop.
        play(table, "store a1 old; store g99 old");
        FileProgress progress;
        const TableFileContents contents = ReadTableFile(dir.filePath("in.txt"), progress);
        // The expected flag hangs on this row's name, so renaming the row means changing it here
        // too. The QByteArrayView makes this a comparison of text, not of pointers.
        QCOMPARE(contents.lineFeedsOnly, QTest::currentDataTag() == QByteArrayView("lf-only file is one line"));
        table.replace(contents.rows, dir.filePath("in.txt"));
        QCOMPARE(rowsOf(table), padded(rows));
        QVERIFY(!table.isChanged());
        QVERIFY(!table.canUndo());
        QCOMPARE(table.fileName(), dir.filePath("in.txt"));
    }

    // What spreadsheets and other systems write, read with LF as a line end too.
    void lineFeedsEndLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Table>("rows");
        QTest::addColumn<bool>("lineFeedsOnly");  // as the format reads it

        // The rows for a line with a single field, which goes to the last column.
        const QByteArrayList a {"", "", "", "", "", "", "a"}, b {"", "", "", "", "", "", "b"};
        QTest::newRow("lf lines") << QByteArray("a,b,c,d,e,f,g\nh,i,j,k,l,m,n\n")
                                  << Table{{"a", "b", "c", "d", "e", "f", "g"}, {"h", "i", "j", "k", "l", "m", "n"}}
                                  << true;
        QTest::newRow("fewer commas, no final line end")
                << QByteArray("x,y\nb") << Table{{"x", "", "", "", "", "", "y"}, b} << true;
        QTest::newRow("the last column takes the rest")
                << QByteArray("1,2,3,4,5,6,7,8\n") << Table{{"1", "2", "3", "4", "5", "6", "7,8"}} << true;
        QTest::newRow("an empty line ends the table") << QByteArray("a\n\nb\n") << Table{a} << true;
        // One CR LF in the file is enough to make lineFeedsOnly false, even with a lone LF
        // elsewhere.
        QTest::newRow("cr lf as well") << QByteArray("a\r\nb\nc,d\r\n")
                                       << Table{a, b, {"c", "", "", "", "", "", "d"}} << false;
        // By the file's own format this is one line, "a\nb"; with LF as a line end too it becomes
        // two rows.
        QTest::newRow("a lone lf in a cr lf file") << QByteArray("a\nb\r\n") << Table{a, b} << false;
        QByteArray hundred;
        for (int n = 1; n <= 100; ++n)
            hundred += "b\n";
        QTest::newRow("lines after the 99th are ignored") << hundred << Table(99, b) << true;
    }

    void lineFeedsEndLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(Table, rows);
        QFETCH(bool, lineFeedsOnly);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("in.txt"), file));
        FileProgress progress;
        // The same file is read twice. The first read, by the format's own rules, reports whether
        // LF was the sole line end; the second accepts LF and then has nothing left to report.
        QCOMPARE(ReadTableFile(dir.filePath("in.txt"), progress).lineFeedsOnly, lineFeedsOnly);
        const TableFileContents contents = ReadTableFile(dir.filePath("in.txt"), progress, LineEnds::LineFeedToo);
        QCOMPARE(contents.rows, rows);
        QVERIFY(!contents.lineFeedsOnly);
    }

    void utf8ConvertsToShiftJis()
    {
        // The byte-order mark must vanish from the first cell, and U+00A5 becomes the byte 0x5C.
        // The second literal is split so that the hex escape does not take in the digits of 1000.
        const Table rows {{"\xEF\xBB\xBF\xE5\x95\x86\xE5\x93\x81", "\xC2\xA5" "1000", "", "", "", "", ""}};
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(ConvertFromUtf8(rows), (Table{{"\x8f\xa4\x95\x69", "\\1000", "", "", "", "", ""}}));
        try {
            // The emoji stands in the second row and third column, and the message must name just
            // that place. The rows are shorter than the table is wide, so the column is counted
            // within the row.
            ConvertFromUtf8({{"ok", "ok"}, {"ok", "ok", "\xF0\x9F\x98\x80"}});
            QFAIL("converted a character Shift_JIS lacks");
        } catch (const EConvertError &e) {
            QVERIFY2(e.Message.contains("2 行目の「落札者ID」"), qPrintable(e.Message));
            QVERIFY2(e.Message.contains("表は変わっていません"), qPrintable(e.Message));
        }
    }

    void everyCodePage932CharacterRoundTrips()
    {
        // Every single byte the file format can carry, then every double-byte code.
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte) {
            // These three bytes have a meaning in the file: comma cuts fields, CR ends lines and
            // 0x1a ends the input. NUL and LF stay in, as both are ordinary text.
            if (byte != ',' && byte != '\r' && byte != 0x1a)
                all += char(byte);
        }
        for (int lead = 0x81; lead <= 0xfc; ++lead) {
            // In code page 932 the bytes 0xa0 to 0xdf are not lead bytes; as single bytes they
            // were added above. Trail bytes start at 0x40, so none of them can be a comma, CR or
            // 0x1a.
            if (lead >= 0xa0 && lead <= 0xdf)
                continue;
            for (int trail = 0x40; trail <= 0xfc; ++trail) {
                if (trail != 0x7f)
                    all += char(lead) + QByteArray(1, char(trail));
            }
        }
        // Rounded up, so that no bytes are left over: 253 single bytes and 11280 pairs make 22813
        // bytes, and over 693 cells that is 33 each. Rounded down to 32, the last 637 bytes would
        // not be tested.
        const qsizetype chunk = (all.size() + TableCells - 1) / TableCells;
        QByteArrayList cells;
        // The cuts ignore character borders, so some cells begin with half a character; the file
        // must carry bytes, not characters. Past the end mid() gives an empty cell, as happens for
        // the last one.
        for (int i = 0; i < TableCells; ++i)
            cells.append(all.mid(i * chunk, chunk));
        // Makes sure the cutting lost nothing before the file is blamed for a difference.
        QCOMPARE(cells.join(), all);

        QTemporaryDir dir;
        FileProgress progress;
        WriteTableFile(dir.filePath("all.txt"), cells, progress);
        QByteArrayList loaded;
        for (const QByteArrayList &row : ReadTableFile(dir.filePath("all.txt"), progress).rows)
            loaded += row;
        QCOMPARE(loaded, cells);
    }

    // Failures every system has. Their error codes are the system's own, which each system's
    // file test checks; here the message names the file as the system writes it, and a
    // failed save leaves the previous file as it was.
    void failedFileWorkNamesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("save");
        QTest::newRow("load: name that does not exist") << "missing.txt" << false;
        QTest::newRow("load: folder that does not exist") << "nofolder/t.txt" << false;
        QTest::newRow("load: path through a regular file") << "plain.txt/t.txt" << false;
        QTest::newRow("load: a folder") << "." << false;
        QTest::newRow("save: folder that does not exist") << "nofolder/t.txt" << true;
        QTest::newRow("save: path through a regular file") << "plain.txt/t.txt" << true;
        QTest::newRow("save: a folder") << "." << true;
    }

    void failedFileWorkNamesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, save);
        QTemporaryDir dir;
        // This file has two uses: it is the regular file that some paths try to pass through, and
        // its content shows afterwards that the failed work left it alone.
        QVERIFY(writeFile(dir.filePath("plain.txt"), "previous"));
        const QString path = dir.filePath(name);
        FileProgress progress;
        try {
            if (save)
                WriteTableFile(path, QByteArrayList(TableCells, "x"), progress);
            else
                ReadTableFile(path, progress);
            QFAIL("the file work did not fail");
        } catch (const EInOutError &e) {
            // The path is compared with the system's own separators, so on Windows the message
            // must show backslashes.
            QVERIFY2(e.Message.contains(QDir::toNativeSeparators(path)), qPrintable(e.Message));
        }
        QCOMPARE(readFile(dir.filePath("plain.txt")), QByteArray("previous"));
        // A failed save must not leave a half-written file behind either, so hidden entries are
        // listed too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"plain.txt"});
    }

    void utf8IsRecognised_data()
    {
        QTest::addColumn<Table>("rows");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("byte-order mark") << Table{{"\xEF\xBB\xBFitem", "", "", "", "", "", ""}} << true;
        QTest::newRow("valid UTF-8 beyond ASCII") << Table{{"\xE5\x95\x86", "", "", "", "", "", ""}} << true;
        // ASCII has the same bytes in both encodings, so it gives no sign of UTF-8 and needs no
        // conversion.
        QTest::newRow("ASCII alone") << Table{{"item", "", "", "", "", "", "1000"}} << false;
        // 0x8f cannot begin a character in UTF-8, so these bytes are not valid UTF-8.
        QTest::newRow("Shift_JIS") << Table{{"\x8f\xa4\x95\x69", "", "", "", "", "", ""}} << false;
        QTest::newRow("nothing") << Table{} << false;
    }

    void utf8IsRecognised()
    {
        QFETCH(Table, rows);
        QFETCH(bool, utf8);
        QCOMPARE(LooksLikeUtf8(rows), utf8);
    }

    // What a cell may hold, so that the file gives back what was stored; the message says why.
    void cellRules_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal");  // empty: stored
        QTest::newRow("plain text") << 1 << QByteArray("item") << QString();
        QTest::newRow("comma in the last column") << 7 << QByteArray("1,2") << QString();
        // Allowed in any column, because by the file's format a lone LF is text and comes back on
        // loading.
        QTest::newRow("line feed") << 4 << QByteArray("a\nb") << QString();
        // In the first six columns a comma would be taken for a field border on loading and would
        // shift the rest of the row.
        QTest::newRow("comma in the first column") << 1 << QByteArray("1,2") << "カンマは最後の列「発送」にだけ";
        QTest::newRow("comma in the sixth column") << 6 << QByteArray("1,2") << "カンマは最後の列「発送」にだけ";
        // For a price the refusal also shows how to write the amount without commas.
        QTest::newRow("commas in a price") << 2 << QByteArray("\\1,234,567") << u"「¥1234567」のように"_qs;
        QTest::newRow("carriage return") << 7 << QByteArray("a\rb") << "(CR)";
        QTest::newRow("0x1A") << 7 << QByteArray("a\x1a") << "0x1A";
    }

    void cellRules()
    {
        QFETCH(int, col);
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);
        try {
            // CheckStorable refuses by throwing. If it returns although a refusal was expected,
            // the next line fails; if it throws although none was expected, the handler does.
            CheckStorable(col, text);
            QVERIFY2(refusal.isEmpty(), "stored");
        } catch (const EConvertError &e) {
            QVERIFY2(!refusal.isEmpty() && e.Message.contains(refusal), qPrintable(e.Message));
        }
    }

    void pastePlan_data()
    {
        QTest::addColumn<QString>("where");  // the range selected, its top left current
        QTest::addColumn<QString>("text");   // on the clipboard
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("Excel: rows in CR LF, a final line end")
                << "b2" << "a\tb\r\nc\td\r\n" << QStringList{"b2=a", "c2=b", "b3=c", "c3=d"};
        QTest::newRow("Calc: rows in LF") << "b2" << "a\tb\nc\td\n" << QStringList{"b2=a", "c2=b", "b3=c", "c3=d"};
        // The block is as wide as its widest row, and b2 inside it is emptied; it does not keep
        // its old text.
        QTest::newRow("a short row leaves its cells empty")
                << "a1" << "a\tb\r\nc\r\n" << QStringList{"a1=a", "b1=b", "a2=c", "b2="};
        QTest::newRow("a single value fills every selected cell")
                << "b2:c3" << "x\r\n" << QStringList{"b2=x", "c2=x", "b3=x", "c3=x"};
        QTest::newRow("a comma goes into 発送") << "g1" << "1,2" << QStringList{"g1=1,2"};
        QTest::newRow("a block to the table's very corner")
                << "f98" << "a\tb\r\nc\td" << QStringList{"f98=a", "g98=b", "f99=c", "g99=d"};
        // Both characters are stored as the byte 0x5C, which is shown as ¥, so the backslash comes
        // back as ¥ as well.
        QTest::newRow("¥ and backslash are one byte") << "a1" << "¥1\t\\2" << QStringList{"a1=¥1", "b1=¥2"};
        QTest::newRow("an empty value empties the cell") << "a1" << "\r\n" << QStringList{"a1="};
    }

    void pastePlan()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QStringList, cells);
        SalesTable table;
        fillWithNames(table);
        const QRect selected = block(where);
        PastePlan plan = PlanPaste(ClipboardCells(TabSeparated::split(text)), selected, selected.topLeft());
        table.changeCells(plan.block, plan.texts);
        // The whole table is compared, so a cell changed outside the planned block would fail the
        // test too.
        QCOMPARE(changed(table), cells);
    }

    // A paste that cannot go in whole is refused before anything changes, and says which
    // cell and why.
    void refusedPaste_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        QTest::newRow("a comma outside 発送, in the block's second row")
                << "a1" << "a\tb\r\nc\td,e" << "2 行目の「落札価格」に貼り付けられません";
        // The value would be allowed in column g but not in f, so the fill as a whole is refused;
        // the first cell that cannot take it, f3, is the one named.
        QTest::newRow("a comma filled into a range reaching 発送")
                << "f3:g4" << "1,2" << "3 行目の「振込」に貼り付けられません";
        // The place is counted in the table, not in the block: the second row and second column
        // from c7 is d8.
        QTest::newRow("a character Shift_JIS lacks")
                << "c7" << "ok\tok\r\nok\t😀" << "8 行目の「落札者メールアドレス」に貼り付けられません";
        QTest::newRow("a line break (CR) inside a cell") << "a1" << "\"a\rb\"" << "1 行目の「商品名」に貼り付けられません";
        QTest::newRow("a line break (LF) inside a cell") << "b1" << "x\t\"a\nb\"" << "1 行目の「落札者ID」";
        QTest::newRow("0x1A") << "a1" << "a\x1a" << "1 行目の「商品名」";
        // From b5 there are 99 - 5 + 1 = 95 rows and 7 - 2 + 1 = 6 columns left, one column too
        // few for this text.
        QTest::newRow("too wide") << "b5" << "1\t2\t3\t4\t5\t6\t7"
                                  << "1 行 × 7 列ですが、現在のセル（5 行目の「落札価格」）から"
                                     "表の右下の端までに入るのは 95 行 × 6 列まで";
        QTest::newRow("too tall") << "a98" << "1\n2\n3\n"
                                  << "3 行 × 1 列ですが、現在のセル（98 行目の「商品名」）から"
                                     "表の右下の端までに入るのは 2 行 × 7 列まで";
    }

    void refusedPaste()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QString, says);
        const QRect selected = block(where);
        try {
            // No table is passed in: the plan needs just the clipboard cells and the place, so
            // refusing one cannot have changed any cells.
            PlanPaste(ClipboardCells(TabSeparated::split(text)), selected, selected.topLeft());
            QFAIL("the paste was not refused");
        } catch (const EConvertError &e) {
            QVERIFY2(e.Message.contains(says), qPrintable(e.Message));
            QVERIFY2(e.Message.contains("表は変わっていません"), qPrintable(e.Message));
        }
    }

    // The program's own copy carries a cell's very bytes, a lone LF from a loaded file
    // included; text from elsewhere is still refused for it.
    void ownCopyPastesALineFeedBack()
    {
        // The element type picks the rule: byte arrays are the program's own copy and go in as
        // they are, while the QStringList further down is text from elsewhere.
        const ClipboardCells own(QList<QByteArrayList>{{"a\nb"}});
        const PastePlan plan = PlanPaste(own, block(QStringLiteral("d4")), place(QStringLiteral("d4")));
        QCOMPARE(plan.texts, QByteArrayList{"a\nb"});
        QVERIFY_THROWS_EXCEPTION(EConvertError,
                                 PlanPaste(ClipboardCells(QList<QStringList>{{"a\nb"}}), block(QStringLiteral("d4")), place(QStringLiteral("d4"))));
    }

    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("undo a store") << "store b2 x; undo" << QStringList{};
        QTest::newRow("redo a store") << "store b2 x; undo; redo" << QStringList{"b2=x"};
        // If the second store were recorded, the single undo would take back that one and b2 would
        // still hold x.
        QTest::newRow("a store of the same text is no step") << "store b2 x; store b2 x; undo" << QStringList{};
        QTest::newRow("undo a paste in one step") << "paste b2 1\\t2\\n3\\t4; undo" << QStringList{};
        QTest::newRow("undo a delete of a range") << "delete b2:c3; undo" << QStringList{};
        QTest::newRow("a delete clears the range") << "delete b2:c3" << QStringList{"b2=", "c2=", "b3=", "c3="};
        QTest::newRow("undo all, redo all")
                << "store a1 x; paste b1 y; delete c1; delete d1; undo; undo; undo; undo; redo; redo; redo; redo"
                << QStringList{"a1=x", "b1=y", "c1=", "d1="};
        // The undo leaves a1=x with y to redo. Storing z drops y, so the redo does nothing and the
        // last undo takes back z, which leaves a1=x.
        QTest::newRow("a new change drops what could be redone")
                << "store a1 x; store a1 y; undo; store b1 z; redo; undo" << QStringList{"a1=x"};
        QTest::newRow("undo with nothing to undo changes nothing") << "undo" << QStringList{};
    }

    void undoAndRedo()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, cells);
        SalesTable table;
        fillWithNames(table);
        play(table, steps);
        QCOMPARE(changed(table), cells);
    }

    // Undo puts back the very bytes, however long, and tells where it changed the table.
    void undoGivesBackTheBytesAndTheBlock()
    {
        SalesTable table;
        // More than 3 MB, ending in a lead byte with no trail byte, so turning the text into
        // Unicode and back on the way could change it.
        const QByteArray big = QByteArray(3 << 20, '\x88') + "\x9f";
        table.changeCells(block(QStringLiteral("a1")), {big});
        table.changeCells(block(QStringLiteral("a1:b2")), QByteArrayList(4));
        // Set up after the two changes, so it counts the undo's signal alone.
        QSignalSpy shown(&table, &SalesTable::cellsChanged);
        QCOMPARE(table.undo(), block(QStringLiteral("a1:b2")));
        QCOMPARE(table.cell(1, 1), big);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].toRect(), block(QStringLiteral("a1:b2")));
    }

    // Changed is what a save would write differently: undoing back to what was loaded or
    // saved is no change.
    void changedIsWhatASaveWouldWrite_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("store") << "store b2 x" << true;
        QTest::newRow("store, undo") << "store b2 x; undo" << false;
        // The second store has an empty text, which is what b2 held at the start, so the table is
        // back to its first state without an undo.
        QTest::newRow("the same text stored back") << "store b2 x; store b2 " << false;
        QTest::newRow("paste, delete, undo both") << "paste b2 1\\t2; delete b2:c3; undo; undo" << false;
        QTest::newRow("store, undo, redo") << "store b2 x; undo; redo" << true;
        QTest::newRow("saved, then store, undo") << "save; store b2 y; undo" << false;
        // The save was made with x in the cell, so taking x back makes the table differ from what
        // was saved.
        QTest::newRow("saved, then undo past the save") << "store b2 x; save; undo" << true;
    }

    void changedIsWhatASaveWouldWrite()
    {
        QFETCH(QString, steps);
        QFETCH(bool, changed);
        SalesTable table;
        QSignalSpy state(&table, &SalesTable::stateChanged);
        if (!steps.isEmpty())
            play(table, steps);
        QCOMPARE(table.isChanged(), changed);
        // The signal must come whenever steps were played, even if they end where they began, as
        // "store, undo" does.
        QCOMPARE(state.isEmpty(), steps.isEmpty());
    }

    // A recovery copy stands for its file but differs from it until saved.
    void unsavedUntilSaved()
    {
        SalesTable table;
        table.replace({{"a", "", "", "", "", "", ""}}, QStringLiteral("t.txt"));
        // The cells still equal what was just loaded, so comparing them would find no change; this
        // mark has to count by itself until the next save.
        table.markUnsaved();
        QVERIFY(table.isChanged());
        table.keepAsSaved(QStringLiteral("t.txt"));
        QVERIFY(!table.isChanged());
    }

    void find_data()
    {
        QTest::addColumn<QString>("from");  // the current cell
        QTest::addColumn<QString>("sought");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("found");  // the cells found one after another, or nothing
        // The search starts after the current cell and goes on from each hit. After a9 it wraps
        // round to c2, so the fourth search repeats the first hit.
        QTest::newRow("next, left to right then down") << "a1" << "abc" << true << "c2 b4 a9 c2";
        QTest::newRow("previous, right to left then up, wrapping") << "c2" << "abc" << false << "a9 b4 c2";
        QTest::newRow("full-width, upper case") << "a1" << "ＡＢＣ" << true << "c2";
        QTest::newRow("half-width katakana") << "a1" << "ｱｲｳ" << true << "e3";
        QTest::newRow("full-width digits, yen sign") << "a1" << "￥１２" << true << "b5";
        // The current cell is looked at last, after the search has gone round the whole table.
        QTest::newRow("the current cell alone: found again") << "e3" << "アイウ" << true << "e3";
        QTest::newRow("nothing") << "a1" << "xyz" << true << "";
        QTest::newRow("an empty text finds nothing") << "a1" << "" << true << "";
    }

    void find()
    {
        QFETCH(QString, from);
        QFETCH(QString, sought);
        QFETCH(bool, down);
        QFETCH(QString, found);
        SalesTable table;
        play(table, "store c2 xabcx; store b4 ABC");
        table.changeCells(block(QStringLiteral("a9")), {CodePage932::fromUnicode(u"ａｂｃ")});
        table.changeCells(block(QStringLiteral("e3")), {CodePage932::fromUnicode(u"アイウ")});
        table.changeCells(block(QStringLiteral("b5")), {CodePage932::fromUnicode(u"¥12,000")});
        QStringList seen;
        QPoint at = place(from);
        Progress progress;
        // Searches as many times as there are hits expected, and at least once, so the rows that
        // expect nothing still run a search.
        for (qsizetype i = 0; i < found.split(u' ', Qt::SkipEmptyParts).size() || i == 0; ++i) {
            const std::optional<QPoint> next = FindCell(table.cells(), sought, at, down, progress);
            if (!next)
                break;
            at = *next;
            seen << cellName(at.x(), at.y());
        }
        QCOMPARE(seen.join(u' '), found);
    }

    // A find through a large table can be stopped part-way.
    void findCanBeStopped()
    {
        // The copies share one buffer of 64 KB through Qt's implicit sharing, so the table is
        // large to search but small in memory.
        QByteArrayList cells(TableCells, QByteArray(1 << 16, 'x'));
        Progress progress;
        // That is 16 cells' worth of bytes. The sought "y" occurs nowhere, so without the stop the
        // find would go through the whole table.
        progress.stopAt = 1 << 20;
        QVERIFY_THROWS_EXCEPTION(EAbort, FindCell(cells, u"y", QPoint(1, 1), true, progress));
        QVERIFY(progress.steps < TableCells);
    }
};

// Starts with a QCoreApplication, so the tests need no display. The include after it brings in the
// meta-object code, needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSalesTable)
#include "tst_salestable.moc"

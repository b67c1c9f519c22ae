// The table in the window and in its file, on every system.
#include "FileContents.h"
#include "TestMain.h"

#include "text/CodePage.h"
#include "base/Exceptions.h"
#include "Unit1.h"

#include <QDir>
#include <QTemporaryDir>

using Table = QList<QByteArrayList>;

namespace {

// Columns and rows start at 1 because column 0 and row 0 hold the fixed numbers and headers, which
// verifyFixedCells checks. cell takes the column first, while the result is indexed by row and
// then column, both from 0: cell (2, 5) ends up in table[4][1].
Table dataCells(const TForm1 &form)
{
    Table table;
    for (int row = 1; row <= 99; ++row) {
        QByteArrayList fields;
        for (int col = 1; col <= 7; ++col)
            fields.append(form.hyou->cell(col, row));
        table.append(fields);
    }
    return table;
}

// The first rows as given, every later row empty.
Table padded(Table rows)
{
    // QByteArrayList(7) holds seven null byte arrays, which compare equal to empty cells. A list
    // that already has 99 rows comes back as it is.
    while (rows.size() < 99)
        rows.append(QByteArrayList(7));
    return rows;
}

// Gives each data cell a text of its own, so that a cell left over or moved shows up in a
// comparison. Rows stay below 100, so the numbers cannot collide: column 2, row 5 with "old"
// becomes "old205".
void fill(TForm1 &form, const QByteArray &text)
{
    for (int row = 1; row <= 99; ++row)
        for (int col = 1; col <= 7; ++col)
            form.hyou->setCell(col, row, text + QByteArray::number(col * 100 + row));
}

// A failed QCOMPARE returns from this function only, with the test marked as failed; the caller
// goes on with its next line.
void verifyFixedCells(const TForm1 &form)
{
    // The index is the column number, and the empty first entry is the corner above the row
    // numbers. Cells hold code page 932 bytes, so the headers are converted before they are
    // compared.
    const char16_t *headers[] = {u"", u"商品名", u"落札価格", u"落札者ID", u"落札者メールアドレス", u"連絡", u"振込", u"発送"};
    for (int col = 0; col <= 7; ++col)
        QCOMPARE(form.hyou->cell(col, 0), CodePage932::fromUnicode(QStringView(headers[col])));
    for (int row = 1; row <= 99; ++row)
        QCOMPARE(form.hyou->cell(0, row), QByteArray::number(row));
}

} // namespace

class TestTable : public QObject
{
    Q_OBJECT

private slots:
    void startsWithHeadersNumbersAndEmptyCells()
    {
        TForm1 form;
        verifyFixedCells(form);
        // Spells one header out as bytes, so that this check does not depend on CodePage932, which
        // verifyFixedCells uses for its expected values.
        QCOMPARE(form.hyou->cell(3, 0), QByteArray("\x97\x8e\x8e\x44\x8e\xd2" "ID"));
        QCOMPARE(form.hyou->cell(0, 5), QByteArray("5"));
        QCOMPARE(dataCells(form), padded({}));
        QCOMPARE(form.hyou->col(), 1);
        QCOMPARE(form.hyou->row(), 1);
    }

    // Seven empty fields have six commas between them, and with CR LF a row takes 8 bytes, 792 for
    // the table. Empty rows at the end are written too.
    void savingAnEmptyTableWrites99LinesOfSixCommas()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.DoSave(dir.filePath("empty.txt"));
        QCOMPARE(readFile(dir.filePath("empty.txt")), QByteArray(",,,,,,\r\n").repeated(99));
    }

    void savingWritesCellsInRowOrder()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.hyou->setCell(1, 1, "\x8f\xa4\x95\x69");
        // A comma in the last column is written without quotes. It can be read back, since a load
        // splits at the first six commas only.
        form.hyou->setCell(7, 1, "g,h");
        form.hyou->setCell(2, 99, " 1000 ");
        form.DoSave(dir.filePath("t.txt"));
        // Row 1, 97 empty rows, then row 99, whose first comma closes the empty column 1 and whose
        // last five follow column 2. The spaces around 1000 must not be trimmed.
        const QByteArray expected = QByteArray("\x8f\xa4\x95\x69,,,,,,g,h\r\n") + QByteArray(",,,,,,\r\n").repeated(97)
            + QByteArray(", 1000 ,,,,,\r\n");
        QCOMPARE(readFile(dir.filePath("t.txt")), expected);
    }

    // Rows name just the table rows that the file fills; padded adds the empty ones up to 99.
    void loadingSplitsLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Table>("rows");

        QTest::newRow("crlf lines") << QByteArray("a,b,c,d,e,f,g\r\nh,i,j,k,l,m,n\r\n")
                                    << Table{{"a", "b", "c", "d", "e", "f", "g"}, {"h", "i", "j", "k", "l", "m", "n"}};
        // The text after a line's last comma goes to column 7 even when the line has fewer than
        // seven fields; the fields before it fill the columns from the left.
        QTest::newRow("two fields fill the first and last column")
            << QByteArray("a,b\r\n") << Table{{"a", "", "", "", "", "", "b"}};
        QTest::newRow("no comma goes to the last column") << QByteArray("whole line\r\n")
                                                          << Table{{"", "", "", "", "", "", "whole line"}};
        QTest::newRow("the last column takes the rest, commas included")
            << QByteArray("1,2,3,4,5,6,7,8,9\r\n") << Table{{"1", "2", "3", "4", "5", "6", "7,8,9"}};
        // The name "x,y" takes columns 1 and 2, each later field moves one column to the right,
        // and the last two share column 7.
        QTest::newRow("a comma in the item name shifts the row")
            << QByteArray("x,y,b,c,d,e,f,g\r\n") << Table{{"x", "y", "b", "c", "d", "e", "f,g"}};
        QTest::newRow("spaces stay part of the cell") << QByteArray(" a , b ,,,,, c \r\n")
                                                      << Table{{" a ", " b ", "", "", "", "", " c "}};
        // The fifth line is empty, so the load stops with four rows filled and "6" never reaches
        // the table.
        QTest::newRow("an empty line ends the load")
            << QByteArray("1\r\n2\r\n3\r\n4\r\n\r\n6\r\n")
            << Table{{"", "", "", "", "", "", "1"}, {"", "", "", "", "", "", "2"}, {"", "", "", "", "", "", "3"},
                     {"", "", "", "", "", "", "4"}};
        // LF does not end a line here. The first six commas split the text, and column 7 takes
        // everything after them, line feeds and the second line's commas included.
        QTest::newRow("lf-only file is one line") << QByteArray("a,b,c,d,e,f,g\nh,i,j,k,l,m,n\n")
                                                  << Table{{"a", "b", "c", "d", "e", "f", "g\nh,i,j,k,l,m,n\n"}};
        QTest::newRow("a lone cr ends a line") << QByteArray("a\rb\r")
                                               << Table{{"", "", "", "", "", "", "a"}, {"", "", "", "", "", "", "b"}};
        QTest::newRow("no final line end") << QByteArray("a\r\nb")
                                           << Table{{"", "", "", "", "", "", "a"}, {"", "", "", "", "", "", "b"}};
        // The literal is split after \x1a because c and d are hexadecimal digits and would
        // otherwise become part of the escape.
        QTest::newRow("0x1a ends the input") << QByteArray("r1\r\nr2\r\nab\x1a" "cd\r\nr4\r\n")
                                             << Table{{"", "", "", "", "", "", "r1"},
                                                      {"", "", "", "", "", "", "r2"},
                                                      {"", "", "", "", "", "", "ab"}};
        // With the table filled beforehand, this row shows that loading an empty file clears it.
        QTest::newRow("empty file") << QByteArray() << Table{};

        QByteArray hundred;
        Table first99;
        for (int n = 1; n <= 100; ++n) {
            hundred += QByteArray::number(n) + "\r\n";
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
        TForm1 form;
        // The old texts make sure that the load empties the cells the file does not reach, instead
        // of leaving them as they were.
        fill(form, "old");
        form.DoLoad(dir.filePath("in.txt"));
        QCOMPARE(dataCells(form), padded(rows));
        verifyFixedCells(form);
    }

    void everyCodePage932CharacterRoundTrips()
    {
        // Every single byte the file format can carry, then every double-byte code.
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte) {
            // These three bytes have a meaning in the file: field separator, line end and end of
            // input. Trail bytes start at 0x40, so none of the double-byte codes below contains
            // them.
            if (byte != ',' && byte != '\r' && byte != 0x1a)
                all += char(byte);
        }
        for (int lead = 0x81; lead <= 0xfc; ++lead) {
            // 0xa0 to 0xdf are no lead bytes in this code page; the loop above has already added
            // them as single bytes.
            if (lead >= 0xa0 && lead <= 0xdf)
                continue;
            for (int trail = 0x40; trail <= 0xfc; ++trail) {
                if (trail != 0x7f)
                    all += char(lead) + QByteArray(1, char(trail));
            }
        }
        TForm1 form;
        // Rounds up so that 693 cells hold everything: 253 single bytes and 60 * 188 codes of two
        // bytes make 22813 bytes, hence 33 per cell. mid gives a shorter or empty piece at the
        // end. A code may be cut between two cells, which does no harm to a comparison of bytes.
        const qsizetype chunk = (all.size() + 692) / 693;
        for (int row = 1; row <= 99; ++row)
            for (int col = 1; col <= 7; ++col)
                form.hyou->setCell(col, row, all.mid(((row - 1) * 7 + col - 1) * chunk, chunk));
        QByteArray stored;
        for (const QByteArrayList &fields : dataCells(form))
            stored += fields.join();
        // Checks that the cells kept the bytes before the file comes into play, so that a later
        // mismatch points to the save or the load.
        QCOMPARE(stored, all);

        QTemporaryDir dir;
        form.DoSave(dir.filePath("all.txt"));
        TForm1 loaded;
        loaded.DoLoad(dir.filePath("all.txt"));
        QCOMPARE(dataCells(loaded), dataCells(form));
        verifyFixedCells(loaded);
    }

    void drawsACellOnOneLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("drawnAs");
        QTest::newRow("lf from a loaded line") << QByteArray("ab\ncd") << QByteArray("ab cd");
        QTest::newRow("two lfs") << QByteArray("ab\n\ncd") << QByteArray("ab  cd");
        QTest::newRow("tab") << QByteArray("ab\tcd") << QByteArray("ab cd");
    }

    void drawsACellOnOneLine()
    {
        // A cell shows its line breaks and tabs as spaces, so that the start of
        // every line stays readable in a one-line cell.
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, drawnAs);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto drawn = [&](const QByteArray &cellText) {
            form.hyou->setCell(2, 3, cellText);
            // The model counts from 0 and leaves out the fixed cells, so cell (2, 3) is model row
            // 2, column 1. Both pictures come from the same cell, which keeps its surroundings
            // equal.
            const QRect cell = form.hyou->visualRect(form.hyou->model()->index(3 - 1, 2 - 1));
            return form.hyou->viewport()->grab(cell).toImage();
        };
        QCOMPARE(drawn(text), drawn(drawnAs));
        // Without this, a cell that draws nothing at all would pass the comparison above.
        QVERIFY(drawn(text) != drawn(QByteArray()));
    }

    // Failures every system has. Their error codes are the system's own, which each system's
    // file test checks; here the table, or the previous file, stays as it was, and the
    // message names the file as the system writes it.
    void failedLoadLeavesTheTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("name that does not exist") << "missing.txt";
        QTest::newRow("folder that does not exist") << "nofolder/t.txt";
        QTest::newRow("path through a regular file") << "plain.txt/t.txt";
        // Stands for the temporary folder itself, which exists but is no file.
        QTest::newRow("a folder") << ".";
    }

    void failedLoadLeavesTheTable()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("plain.txt"), "a,b\r\n"));
        TForm1 form;
        fill(form, "kept");
        const Table before = dataCells(form);
        const QString path = dir.filePath(name);
        try {
            form.DoLoad(path);
            // Reached only when DoLoad returns normally. Exceptions other than EInOutError are not
            // caught here.
            QFAIL("the load did not fail");
        } catch (const EInOutError &e) {
            QVERIFY2(e.Message.contains(QDir::toNativeSeparators(path)), qPrintable(e.Message));
        }
        QCOMPARE(dataCells(form), before);
    }

    void failedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder that does not exist") << "nofolder/t.txt";
        QTest::newRow("path through a regular file") << "plain.txt/t.txt";
        QTest::newRow("a folder") << ".";
    }

    void failedSaveKeepsThePreviousFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("plain.txt"), "previous"));
        TForm1 form;
        // Puts text in the table that differs from the file, so that a save that got through would
        // show.
        fill(form, "x");
        const QString path = dir.filePath(name);
        try {
            form.DoSave(path);
            QFAIL("the save did not fail");
        } catch (const EInOutError &e) {
            QVERIFY2(e.Message.contains(QDir::toNativeSeparators(path)), qPrintable(e.Message));
        }
        QCOMPARE(readFile(dir.filePath("plain.txt")), QByteArray("previous"));
        // Hidden entries are listed too, so a temporary file left behind fails the test, as does a
        // "nofolder" created on the way.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"plain.txt"});
    }
};

KELMORA_TEST_MAIN(TestTable)
#include "tst_table.moc"

// The table file's form, the same on every system: where lines end, where fields are cut,
// where the input stops, and what is written back, across the pieces the file is read
// and written in.
#include "FileContents.h"

#include "io/TextFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the bytes a written file must hold. Each line gets its CR LF, the last one too, so an
// empty list gives no bytes and one empty line gives exactly two.
QByteArray linesWithEnds(const QByteArrayList &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

} // namespace

// Qt Test finds the slots through the meta-object, runs each _data slot first and then calls the
// slot of the same name once per row. The column names and types there must match the QFETCH
// lines.
class TestTextFormat : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data();
    void readsLines();
    void readsFields_data();
    void readsFields();
    void writesBytes_data();
    void writesBytes();
};

void TestTextFormat::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");

    // Text lengths are counted from Piece so that the byte under test falls at a chosen side of a
    // buffer edge: after piece bytes it is the first of the next buffer, after piece - 1 the last
    // of this one.
    const qsizetype piece = Piece;

    QTest::newRow("cr lf ends a line") << QByteArray("one\r\ntwo\r\n") << QByteArrayList { "one", "two" };
    QTest::newRow("cr alone ends a line") << QByteArray("one\rtwo\r") << QByteArrayList { "one", "two" };
    // The LF right after CR LF belongs to the next line, so a line end takes at most one LF with
    // it.
    QTest::newRow("lone lf is text") << QByteArray("a\nb\r\n\nc") << QByteArrayList { "a\nb", "\nc" };
    QTest::newRow("lf-only file is one line") << QByteArray("a\nb\n") << QByteArrayList { "a\nb\n" };
    // The first CR is not followed by LF and ends "a" by itself; the second one takes the LF and
    // ends an empty line.
    QTest::newRow("cr cr lf is an empty line") << QByteArray("a\r\r\nb") << QByteArrayList { "a", "", "b" };
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QByteArrayList { "a", "b" };
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << QByteArrayList { "", "", "x" };
    QTest::newRow("empty file") << QByteArray() << QByteArrayList {};
    // The lengths are given because a QByteArray made from a plain literal would stop at the
    // leading NUL.
    QTest::newRow("any byte is text") << QByteArray("\0\xff\t\x1b\r\n", 6)
                                      << QByteArrayList { QByteArray("\0\xff\t\x1b", 4) };
    // The literal is split because a hex escape takes in all hex digits that follow, and c and d
    // are hex digits.
    QTest::newRow("0x1a right after cr lf") << QByteArray("ab\r\n\x1a" "cd\r\n") << QByteArrayList { "ab" };
    QTest::newRow("0x1a between cr and lf") << QByteArray("ab\r\x1a\ncd") << QByteArrayList { "ab" };
    QTest::newRow("0x1a first") << QByteArray("\x1a" "ab\r\n") << QByteArrayList {};

    const QByteArray longLine = longText(piece * 5 / 2);
    QTest::newRow("line over several buffers") << longLine + "\r\nend" << QByteArrayList { longLine, "end" };
    QTest::newRow("cr first in a buffer")
            << longText(piece) + "\r\nend" << QByteArrayList { longText(piece), "end" };
    // The reader must remember the CR across the refill; otherwise the LF would turn up as text
    // and the second line would be "\nend".
    QTest::newRow("cr last in a buffer, lf first in the next")
            << longText(piece - 1) + "\r\nend" << QByteArrayList { longText(piece - 1), "end" };
    QTest::newRow("cr last in a buffer, text first in the next")
            << longText(piece - 1) + "\rend" << QByteArrayList { longText(piece - 1), "end" };
    QTest::newRow("0x1a inside a line ends the input, however much follows")
            << "ab\x1a" + longText(piece * 2) + "\r\ncd\r\n" << QByteArrayList { "ab" };
    QTest::newRow("0x1a first in a buffer") << longText(piece) + "\x1a" "end" << QByteArrayList { longText(piece) };
}

void TestTextFormat::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, bytes));

    TextFile file(path);
    file.openForReading();
    // With at most one field, first() is the whole line, commas included. It also needs a list
    // that is never empty, so a read past the end must still return one empty field.
    QByteArrayList read;
    // The reads after the last line must keep giving the empty text.
    for (qsizetype i = 0; i < lines.size() + 3; ++i)
        read << file.readLine(',', 1).first();
    QCOMPARE(read, lines + QByteArrayList(3));
}

void TestTextFormat::readsFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxFields");
    QTest::addColumn<QByteArrayList>("fields");

    const qsizetype piece = Piece;

    QTest::newRow("fields split at commas") << QByteArray("a,b,c\r\n") << 7 << QByteArrayList { "a", "b", "c" };
    QTest::newRow("empty fields kept") << QByteArray(",,\r\n") << 7 << QByteArrayList { "", "", "" };
    // At most three fields means two cuts: after "a" and after "b". The third comma is then
    // ordinary text.
    QTest::newRow("commas past the last field stay in it") << QByteArray("a,b,c,d\r\n") << 3
                                                           << QByteArrayList { "a", "b", "c,d" };
    QTest::newRow("one field takes the whole line") << QByteArray("a,b\r\n") << 1 << QByteArrayList { "a,b" };
    QTest::newRow("empty line is one empty field") << QByteArray("\r\n") << 7 << QByteArrayList { "" };
    QTest::newRow("lone lf is text") << QByteArray("a\nb,c\r\n") << 7 << QByteArrayList { "a\nb", "c" };
    // The input stops inside the second field, which keeps what came before the 0x1a; the comma
    // and the "c" after it are never seen.
    QTest::newRow("0x1a ends the fields") << QByteArray("a,b\x1a,c\r\n") << 7 << QByteArrayList { "a", "b" };
    QTest::newRow("comma first in a buffer") << longText(piece) + ",b\r\n" << 7
                                             << QByteArrayList { longText(piece), "b" };
    QTest::newRow("comma last in a buffer") << longText(piece - 1) + ",b\r\n" << 7
                                            << QByteArrayList { longText(piece - 1), "b" };
    QTest::newRow("field over several buffers") << "a," + longText(piece * 5 / 2) + ",c\r\n" << 7
                                                << QByteArrayList { "a", longText(piece * 5 / 2), "c" };
}

void TestTextFormat::readsFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxFields);
    QFETCH(QByteArrayList, fields);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, bytes));

    TextFile file(path);
    file.openForReading();
    QCOMPARE(file.readLine(',', maxFields), fields);
    // The line end went with the fields: what follows is the end of the input.
    QCOMPARE(file.readLine(',', maxFields), QByteArrayList(1));
}

void TestTextFormat::writesBytes_data()
{
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("nothing written gives an empty file") << QByteArrayList {};
    QTest::newRow("empty line") << QByteArrayList { "" };
    // Writing passes through bytes that reading would act on: 0x1a and CR go out unchanged inside
    // a line. The length 5 keeps the NUL and what follows it.
    QTest::newRow("bytes as given, no bom") << QByteArrayList { "あ", QByteArray("\0\x1a\n\r\xff", 5) };
    // What is still buffered from "head" has to reach the file before the big line does, and
    // "tail" after it, or the order would be wrong.
    QTest::newRow("line bigger than the buffer between small ones")
            << QByteArrayList { "head", longText(Piece * 2 + 3), "tail" };
    QTest::newRow("small lines across buffer boundaries") << QByteArrayList(3000, longText(700));
}

void TestTextFormat::writesBytes()
{
    QFETCH(QByteArrayList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    // Old content that survived a save would show up in the comparison, most plainly in the row
    // that expects an empty file.
    QVERIFY(writeFile(path, "previous content, longer than some of the new ones"));

    save(path, lines);

    // Nothing beside it: the new file took the previous one's place.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList { "table.txt" });
    QCOMPARE(readFile(path), linesWithEnds(lines));
}

QTEST_GUILESS_MAIN(TestTextFormat)
#include "tst_textformat.moc"

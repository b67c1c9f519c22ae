#include "base/Exceptions.h"
#include "text/ClipboardCells.h"

#include <QtTest>

namespace {

const QSize table(7, 99);

} // namespace

class TestClipboardCells : public QObject
{
    Q_OBJECT

private slots:
    // Text beyond the bound is refused as a file too large is, before it is split.
    void tooMuchIsRefused_data()
    {
        QTest::addColumn<bool>("bytes");  // the cells' own bytes, else text
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("text one character over") << false << ClipboardCells::MaxSize + 1 << true;
        QTest::newRow("cells' bytes one byte over") << true << ClipboardCells::MaxSize + 1 << true;
        QTest::newRow("text at the bound") << false << ClipboardCells::MaxSize << false;
    }

    void tooMuchIsRefused()
    {
        QFETCH(bool, bytes);
        QFETCH(qsizetype, size);
        QFETCH(bool, refused);
        // Tabs alone: a block far too wide, which is measured and never split.
        const auto taken = [&] {
            return bytes ? ClipboardCells(QByteArray(size, '\t'), table) : ClipboardCells(QString(size, u'\t'), table);
        };
        if (!refused) {
            const ClipboardCells cells = taken();
            QCOMPARE(cells.colCount(), size + 1);
            QCOMPARE(cells.isCellBytes(), bytes);
            return;
        }
        try {
            taken();
            QFAIL("taken");
        } catch (const EConvertError &error) {
            QCOMPARE(error.Message, "クリップボードの内容は大きすぎて貼り付けられません: メモリが不足しています\n\n表は変わっていません。");
        }
    }

    // A block no paste can take is only measured; one that fits is split.
    void blocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("largest");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lastCell"); // the bottom-right one, where it was split
        QTest::newRow("fits") << "a\tb\r\nc\td" << QSize(2, 2) << QSize(2, 2) << "d";
        QTest::newRow("a short row: its missing cells are empty") << "a\tb\r\nc" << QSize(2, 2) << QSize(2, 2) << "";
        QTest::newRow("a row too many") << "a\nb\nc\n" << QSize(7, 2) << QSize(1, 3) << "";
        QTest::newRow("a cell too many in one row") << "a\nb\tc" << QSize(1, 99) << QSize(2, 2) << "";
        QTest::newRow("a quoted tab is no cell") << "\"a\tb\"" << QSize(1, 1) << QSize(1, 1) << "a\tb";
    }

    void blocks()
    {
        QFETCH(QString, text);
        QFETCH(QSize, largest);
        QFETCH(QSize, size);
        QFETCH(QString, lastCell);
        for (const ClipboardCells &cells : {ClipboardCells(text, largest), ClipboardCells(text.toUtf8(), largest)}) {
            QCOMPARE(QSize(cells.colCount(), cells.rowCount()), size);
            if (size.width() <= largest.width() && size.height() <= largest.height())
                QCOMPARE(cells.cell(size.height() - 1, size.width() - 1), lastCell.toUtf8());
        }
    }
};

QTEST_GUILESS_MAIN(TestClipboardCells)
#include "tst_clipboardcells.moc"

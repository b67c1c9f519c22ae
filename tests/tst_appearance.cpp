// What the main window looks like: its menus, its cells and entry box, its icon.
#include "TableCells.h"
#include "ShowAndActivate.h"
#include "TestMain.h"

#include "Unit1.h"

#include <QHash>
#include <QMenu>

#include <algorithm>

// Each test builds its own TForm1, so none depends on what another did to the window. Looks are
// checked by comparing rendered pixels, or by measuring them where there is no reference picture.
class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void menuSeparatorIsAPlainLine()
    {
        TForm1 form;
        QMenu *menu = form.File1->menu();
        // The same menu built with Qt's own separator draws what a user expects.
        QMenu plain;
        // Font, texts, shortcuts and size are taken over from the real menu so that both lay out
        // alike; otherwise the two separator pictures could differ in size or place and the
        // comparison would fail for that alone.
        plain.setFont(menu->font());
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                plain.addSeparator();
            else
                plain.addAction(action->text())->setShortcut(action->shortcut());
        }
        plain.setFixedSize(menu->sizeHint());
        menu->setFixedSize(menu->sizeHint());
        // The copy has one action for each action of the real menu, in the same order, so the
        // index of N1 there finds its counterpart here.
        QAction *plainSeparator = plain.actions().at(menu->actions().indexOf(form.N1));
        QCOMPARE(menu->grab(menu->actionGeometry(form.N1)).toImage(),
                 plain.grab(plain.actionGeometry(plainSeparator)).toImage());
    }

    void windowIconAtEverySize()
    {
        TForm1 form;
        const QIcon icon = form.windowIcon();
        QList<QSize> sizes = icon.availableSizes();
        // Sorted by width so that the check does not rest on the order in which the icon lists its
        // sizes.
        std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(sizes, QList<QSize>({{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64},
                                                       {128, 128}, {256, 256}}));
        // Dialogs and message boxes of the window show it too.
        QWidget child(&form, Qt::Dialog);
        // Equal cache keys mean the same icon data, not just similar pictures. The child sets no
        // icon of its own, so it gets this one from its parent.
        QCOMPARE(child.windowIcon().cacheKey(), icon.cacheKey());
    }

    void windowIconImages_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("given");
        QTest::newRow("a size of its own is that image") << 48 << 48 << 48;
        QTest::newRow("the largest is that image") << 256 << 256 << 256;
        QTest::newRow("between two sizes, the larger image scaled down") << 40 << 48 << 40;
        // QIcon scales down but not up, so a request for 512 gives the 256 image at its own size.
        QTest::newRow("beyond the largest, the largest image") << 512 << 256 << 256;
    }

    // Each size is drawn from its own image, a size between from the next larger one.
    void windowIconImages()
    {
        QFETCH(int, asked);
        QFETCH(int, file);
        QFETCH(int, given);
        TForm1 form;
        // The ratio 1.0 makes the pixmap's pixels equal the size asked for, whatever the scaling
        // of the screen the test runs on.
        const QPixmap shown = form.windowIcon().pixmap(QSize(asked, asked), 1.0);
        const QPixmap expected = QPixmap(QStringLiteral(":/icons/kelmora-%1.png").arg(file))
                                         .scaled(given, given, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shown.toImage(), expected.toImage());
    }

    void cellTextsAsShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // The literal is in two parts because a hex escape takes in all hex digits that follow:
        // written as one, the digits of 1000 would become part of the escape.
        QTest::newRow("5C is the yen sign") << QByteArray("\x5C" "1000") << u"¥1000"_qs;
        QTest::newRow("5C as a trail byte is part of a kanji") << QByteArray("\x95\x5C") << u"表"_qs;
        QTest::newRow("81 5F is the fullwidth backslash") << QByteArray("\x81\x5F") << u"\uFF3C"_qs;
    }

    // In the cell and in the entry box once the cell is chosen.
    void cellTextsAsShown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        TForm1 form;
        ::setCell(form, 2, 3, bytes);
        // The model counts from zero with the row first, setCell from one with the column first:
        // column 2, row 3 is index(2, 1).
        const QModelIndex item = form.hyou->model()->index(2, 1);
        QCOMPARE(item.data().toString(), shown);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.hyou->viewport(), Qt::LeftButton, {}, form.hyou->visualRect(item).center());
        QCOMPARE(form.Edit->text(), shown);
    }

    void currentCellMarkedWhileTheGridHasFocus_data()
    {
        QTest::addColumn<bool>("range"); // a range from the current cell b3 to b5
        QTest::newRow("single cell") << false;
        QTest::newRow("inside a range") << true;
    }

    // Clicks b3, extends the range to b5 if asked, and measures the cells as drawn. The cells must
    // stay empty, since text would count as contrast too.
    void currentCellMarkedWhileTheGridHasFocus()
    {
        QFETCH(bool, range);
        TForm1 form;
        QVERIFY(showAndActivate(form));
        TStringGrid *grid = form.hyou;
        // Both lambdas take row numbers counted from one, in column b, and grab the cell afresh at
        // each call, so mark(3) before and after the Tab key shows two different states.
        const auto rect = [&](int row) { return grid->visualRect(grid->model()->index(row - 1, 1)); };
        const auto mark = [&](int row) { return markContrast(grid->viewport()->grab(rect(row)).toImage()); };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect(3).center());
        if (range)
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, rect(5).center());
        QVERIFY(grid->hasFocus());
        QVERIFY2(mark(3) >= clearlyVisible, qPrintable(QString::number(mark(3))));
        // Inside the range b4 may have another fill than an unselected cell, but contrast is
        // measured against the cell's own fill, so an even selection colour gives 0.
        QCOMPARE(mark(4), 0);

        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(form.Edit->hasFocus());
        QCOMPARE(mark(3), 0);
    }

private:
    // A difference in grey level that nobody overlooks.
    static constexpr int clearlyVisible = 96;

    // How far the most different pixel of an empty cell is from its fill, in grey levels.
    static int markContrast(const QImage &cell)
    {
        // Counts how often each colour occurs and takes the most frequent as the fill, so no
        // palette colour need be known. The image must have at least one pixel, or there is no
        // most frequent colour to read.
        QHash<QRgb, int> counts;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                ++counts[cell.pixel(x, y)];
        const QRgb fill = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
                                           [](auto a, auto b) { return a.second < b.second; })
                              ->first;
        int contrast = 0;
        // One look at each distinct colour is enough. With a fill of grey 255 and a mark of grey
        // 100 the result is 155; an even cell gives 0, and so does a mark that differs in hue but
        // not in grey.
        for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it)
            contrast = std::max(contrast, std::abs(qGray(*it) - qGray(fill)));
        return contrast;
    }
};

KELMORA_TEST_MAIN(TestAppearance)
#include "tst_appearance.moc"

/*
 * Checks that the grid, when it lays out only part of a long cell's text, changes no pixel, leaves
 * no blank at the right edge, does no more work for a longer cell, and offers cut-off text in a
 * tooltip. Helpers build a grid with one data column and make code page 932 bytes of a given
 * length, which the tests store with setCell() before grabbing an image or sending a help event.
 * setCell() takes column, then row, and counts the headers, while the model does not: cell (1, 2)
 * is model index (1, 0).
 */
#include "TestMain.h"

#include "text/CodePage.h"
#include "widgets/grid/StringGrid.h"

#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// One data column of `width` pixels, two data rows.
TStringGrid::Props gridProps(int width)
{
    // The first column of 16 pixels and the data column leave 24 pixels of the width over, and
    // three rows of 16 take 48 of the 60 pixels of height, so both data cells have room.
    return {.bounds = {0, 0, width + 40, 60}, .colCount = 2, .rowCount = 3, .defaultColWidth = 16,
            .defaultRowHeight = 16, .colWidths = {16, width}};
}

// The program's text size; an empty family keeps the default font.
void setFont(TStringGrid &grid, const QString &family)
{
    if (family.isEmpty())
        return;
    QFont font(family);
    font.setPixelSize(12);
    grid.setFont(font);
}

// Keeps the text of every item the grid hands to the style to draw.
class TextRecorder : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // CE_ItemViewItem comes with a QStyleOptionViewItem, which is what makes the static_cast
        // valid; other elements carry other option types.
        if (element == CE_ItemViewItem)
            texts.append(static_cast<const QStyleOptionViewItem *>(option)->text);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Mutable because QStyle declares drawControl() const, yet the recorder has to append here.
    mutable QStringList texts;
};

QStringList textsDrawn(const QByteArray &cellText, int width)
{
    // Declared before the grid so that it is destroyed after it: setStyle() takes no ownership,
    // and the grid must not outlive its style.
    TextRecorder recorder;
    TStringGrid grid(gridProps(width), nullptr);
    grid.setStyle(&recorder);
    grid.setCell(1, 2, cellText);
    grid.grab();
    return recorder.texts;
}

QByteArray repeated(const char16_t *text, qsizetype bytes)
{
    // Repeating the text as many times as bytes are wanted is always enough, as a text that isn't
    // empty encodes to at least one byte. The truncation counts bytes, so it can leave the first
    // half of a two-byte character at the end.
    QByteArray result = CodePage932::fromUnicode(QStringView(text)).repeated(bytes);
    result.truncate(bytes);
    return result;
}

} // namespace

class TestGridPaint : public QObject
{
    Q_OBJECT

private slots:
    void longCellDrawsAsTheWholeText_data();
    void longCellDrawsAsTheWholeText();
    void narrowGlyphsReachTheEdge_data();
    void narrowGlyphsReachTheEdge();
    void laidOutTextDoesNotGrowWithTheCell_data();
    void laidOutTextDoesNotGrowWithTheCell();
    void cutOffCellShowsItsTextInATooltip_data();
    void cutOffCellShowsItsTextInATooltip();
};

void TestGridPaint::longCellDrawsAsTheWholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("family");
    const QString japanese = QStringLiteral("Noto Sans CJK JP");
    QTest::newRow("japanese past the edge") << repeated(u"落札者メールアドレス", 2000) << 206 << QString();
    QTest::newRow("narrow latin letters") << repeated(u"il.,;:!|' ", 2000) << 206 << QString();
    QTest::newRow("wide latin letters") << repeated(u"WMW@", 2000) << 112 << QString();
    QTest::newRow("kerning pairs") << repeated(u"AVAWTaYoLTVA", 2000) << 206 << QString();
    QTest::newRow("kerning pairs, japanese font") << repeated(u"AVAWTaYoLTVA", 2000) << 206 << japanese;
    QTest::newRow("mixed with line feeds") << repeated(u"ABC-123\n中古\r\n送料無料 ", 2000) << 53 << QString();
    QTest::newRow("mixed, japanese font") << repeated(u"ABC-123 中古（難あり）", 2000) << 112 << japanese;
    QTest::newRow("narrowest column") << repeated(u"済済済", 200) << 34 << QString();
    QTest::newRow("shorter than the cell") << CodePage932::fromUnicode(u"中古") << 206 << QString();
}

// The cut leaves every pixel as the whole text would draw it.
void TestGridPaint::longCellDrawsAsTheWholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QString, family);
    TStringGrid cut(gridProps(width), nullptr);
    TStringGrid whole(gridProps(width), nullptr);
    // A plain delegate lays out the full text, which makes this grid the reference.
    // setItemDelegate() takes no ownership, so the grid is also given as the parent.
    whole.setItemDelegate(new QStyledItemDelegate(&whole));
    for (TStringGrid *grid : {&cut, &whole}) {
        setFont(*grid, family);
        grid->setCell(1, 1, text);
        grid->setCell(1, 2, text);
    }
    QCOMPARE(cut.grab().toImage(), whole.grab().toImage());
}

void TestGridPaint::narrowGlyphsReachTheEdge_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("family");
    const QString japanese = QStringLiteral("Noto Sans CJK JP");
    QTest::newRow("ascii, default font") << repeated(u"il.|", 4096) << QString();
    QTest::newRow("ascii, japanese font") << repeated(u"il.|", 4096) << japanese;
    QTest::newRow("half-width kana, japanese font") << repeated(u"ｰｨｯ", 4096) << japanese;
}

// However little of a cell's text a frame decodes, it fills the widest cell.
void TestGridPaint::narrowGlyphsReachTheEdge()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, family);
    TStringGrid grid(gridProps(206), nullptr);
    setFont(grid, family);
    grid.setCell(1, 2, text);
    // The viewport is grabbed, not the grid, because visualRect() answers in viewport coordinates.
    const QImage shown = grid.viewport()->grab().toImage();
    const QRect cell = grid.visualRect(grid.model()->index(1, 0));
    // The top corner pixel stands for the background, so the glyphs in the rows must not reach
    // that high at the right edge.
    const QRgb background = shown.pixel(cell.right() - 1, cell.top());
    bool inked = false;
    // Looks at the eight pixel columns before the cell's last one. Text cut too early would leave
    // them all in the background colour.
    for (int x = cell.right() - 8; x < cell.right() && !inked; ++x)
        for (int y = cell.top(); y < cell.bottom() && !inked; ++y)
            inked = shown.pixel(x, y) != background;
    QVERIFY(inked);
}

void TestGridPaint::laidOutTextDoesNotGrowWithTheCell_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("japanese, widest column") << repeated(u"【美品】カメラ レンズ", 100 * 1024) << 206;
    QTest::newRow("ascii, narrow column") << repeated(u"bidder_12345@example.ne.jp ", 100 * 1024) << 53;
}

// A frame's cost is the text it lays out: a cell of 100 KiB lays out no more
// than one of 200 bytes that starts alike.
void TestGridPaint::laidOutTextDoesNotGrowWithTheCell()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    // The Japanese pattern takes 21 bytes, so 200 bytes are nine repeats and 11 bytes more, ending
    // in half a character. The lists can match only if the layout stops before that half.
    const QStringList shortCell = textsDrawn(text.first(200), width);
    const QStringList longCell = textsDrawn(text, width);
    QVERIFY(!shortCell.isEmpty());
    QCOMPARE(longCell, shortCell);
}

void TestGridPaint::cutOffCellShowsItsTextInATooltip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("tooltip");
    const QByteArray mail = "yamada.taro.auction-winner@example.ne.jp";
    QTest::newRow("cut off") << mail << QString::fromLatin1(mail);
    // The literal is split after 5C because a hex escape would otherwise swallow the digits of
    // 1000.
    QTest::newRow("cut off, 5C as the cell shows it") << QByteArray("\x5C" "1000 yen, sent in three parcels")
                                                     << u"¥1000 yen, sent in three parcels"_qs;
    QTest::newRow("fits") << QByteArray("ok") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // A cell holds any length; the tip stays as long as a cell can ever show.
    QTest::newRow("longer than a cell shows") << QByteArray(100'000, 'x') << QString(256, u'x') + u'…';
}

void TestGridPaint::cutOffCellShowsItsTextInATooltip()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, tooltip);
    TStringGrid grid(gridProps(112), nullptr);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCell(1, 1, text);
    const QPoint at = grid.visualRect(grid.model()->index(0, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &help);
    // The tooltip belongs to the whole application, so one from an earlier row may still be
    // closing; both checks therefore retry instead of looking once.
    if (tooltip.isEmpty())
        QTRY_VERIFY(!QToolTip::isVisible());
    else
        QTRY_COMPARE(QToolTip::text(), tooltip);
}

KELMORA_TEST_MAIN(TestGridPaint)
#include "tst_gridpaint.moc"

// Every text the window shows can be drawn: with the fonts the window uses and
// Qt's font fallback, no character comes out as the missing-glyph box. Without a
// Japanese font installed, headers, menus and messages would be empty boxes.
#include "TestMain.h"

#include "text/CodePage.h"
#include "base/Exceptions.h"
#include "Unit1.h"

#include <QGlyphRun>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>

namespace {

struct Shown
{
    QString text;
    QFont font;
};

// The characters of text that font and its fallbacks have no glyph for.
QString missingGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString missing;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        // Glyph 0 is the font's own missing-glyph box. Without any font Qt draws
        // boxes of its own, from a font with no character map.
        if (run.glyphIndexes().contains(0) || run.rawFont().fontTable("cmap").isEmpty())
            missing += text + u'\n';
    }
    return missing;
}

// The text and label font of the message box that call opens, which the test closes.
Shown messageOf(const std::function<void()> &call)
{
    Shown shown;
    QTimer::singleShot(0, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() == box->text())
                shown = {label->text(), label->font()};
        }
        box->accept();
    });
    call();
    return shown;
}

} // namespace

class TestGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void everyTextHasItsGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        TForm1 form;
        for (int col = 1; col <= 7; ++col) {
            QTest::addRow("header %d", col) << CodePage932::toShown(form.hyou->cell(col, 0)) << form.hyou->font();
        }
        for (QAction *title : form.menuBar()->actions()) {
            QTest::addRow("menu %s", qPrintable(title->text())) << title->text() << form.menuBar()->font();
            for (QAction *item : title->menu()->actions()) {
                if (!item->isSeparator())
                    QTest::addRow("item %s", qPrintable(item->text())) << item->text() << title->menu()->font();
            }
        }
        QTest::newRow("button") << form.button->text() << form.button->font();

        const Shown version = messageOf([&form] { form.V1Click(); });
        QTest::newRow("version") << version.text << version.font;
        form.Edit->setAnsiText("a,b");
        const Shown refusal = messageOf([&form] {
            try {
                form.buttonClick();
            } catch (const Exception &e) {
                Application->ShowException(e.Message);
            }
        });
        QTest::newRow("refusal") << refusal.text << refusal.font;
    }

    void everyTextHasItsGlyphs()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QVERIFY(!text.isEmpty());
        const QString missing = missingGlyphs(text, font);
        QVERIFY2(missing.isEmpty(), qPrintable(u"no glyph for a character in\n"_qs + missing));
    }
};

KELMORA_TEST_MAIN(TestGlyphs)
#include "tst_glyphs.moc"

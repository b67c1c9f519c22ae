// The save and load dialogs as a user meets them: names typed key by key, the
// file-name completion list, Enter, and what each later opening offers.
#include "FileContents.h"
#include "ShowAndActivate.h"
#include "TestMain.h"

#include "Questions.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Rejects whatever modal window is still open once the test has given up on
// it, so that a failing check never leaves the test waiting.
class StrayModalCloser
{
public:
    StrayModalCloser()
    {
        timer.setInterval(5000);
        timer.callOnTimeout([] {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                modal->reject();
        });
        timer.start();
    }

private:
    QTimer timer;
};

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString oldCurrent;

    struct Opening
    {
        QString offered;  // the name field's text as the dialog opened
        QString selected; // the part of it that typing replaces
        QString folder;   // the folder it lists
    };

    // Opens a dialog through its menu item and plays the user's part once it is up.
    void run(TMenuItem *item, const std::function<void(QLineEdit *)> &user, Opening *opening = nullptr)
    {
        QTimer::singleShot(0, this, [=] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()), 3000);
            auto *name = QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            if (opening) {
                QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), 1000);
                auto *dialog = static_cast<QFileDialog *>(QApplication::activeModalWidget());
                *opening = {name->text(), name->selectedText(), dialog->directory().absolutePath()};
            }
            user(name);
        });
        item->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), nullptr, 6000);
    }

    // Types a name of the folder key by key and presses Enter, either at once
    // (the completion list is still being filled) or once the list shows.
    static std::function<void(QLineEdit *)> typeAndEnter(const QString &typed, bool waitForList)
    {
        return [=](QLineEdit *name) {
            QTest::keyClicks(name, typed);
            if (!waitForList) {
                QTest::keyClick(name, Qt::Key_Return);
                return;
            }
            QAbstractItemView *list = name->completer()->popup();
            QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 3000);
            // While the list shows, keys reach it first, as on a desktop.
            QTest::keyClick(list, Qt::Key_Return);
        };
    }

    static void addRows()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("waitForList");
        QTest::newRow("save, Enter as the list shows") << true << true;
        QTest::newRow("save, Enter before the list shows") << true << false;
        QTest::newRow("load, Enter as the list shows") << false << true;
        QTest::newRow("load, Enter before the list shows") << false << false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (const char *existing : {"t1.txt", "ten.txt"}) {
            QVERIFY(writeFile(dir.filePath(existing), {}));
        }
        // The dialogs open in the current folder.
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }

    void cleanupTestCase() { QDir::setCurrent(oldCurrent); }

    void laterOpeningsOfferTheLastNameSelected_data() { addRows(); }

    void laterOpeningsOfferTheLastNameSelected()
    {
        QFETCH(bool, save);
        QFETCH(bool, waitForList);
        StrayModalCloser closer;
        TForm1 form;
        QVERIFY(showAndActivate(form));
        TMenuItem *item = save ? form.S1 : form.L1;
        const auto chosen = [&] { return QFileInfo(save ? form.DSave->FileName() : form.DLoad->FileName()).fileName(); };
        // Both names are existing files, and the table is changed before each load.
        Questions questions({save ? "はい" : "保存しない", save ? "はい" : "保存しない"});
        form.hyou->setCell(1, 1, "first");

        run(item, typeAndEnter("t1.txt", waitForList));
        QCOMPARE(chosen(), "t1.txt");

        // A user who types over the offered name gets exactly what was typed.
        form.hyou->setCell(1, 1, "second");
        Opening second;
        run(item, typeAndEnter("ten.txt", waitForList), &second);
        QCOMPARE(second.offered, "t1.txt");
        QCOMPARE(second.selected, "t1.txt");
        QCOMPARE(chosen(), "ten.txt");
        if (save)
            QVERIFY(readFile(dir.filePath("ten.txt")).startsWith("second,"));

        Opening third;
        run(item, [](QLineEdit *name) { QTest::keyClick(name, Qt::Key_Escape); }, &third);
        QCOMPARE(third.offered, "ten.txt");
        QCOMPARE(third.selected, "ten.txt");
        QCOMPARE(questions.asked.size(), 2);
    }

    void noListOutlivesItsDialog_data() { addRows(); }

    void noListOutlivesItsDialog()
    {
        QFETCH(bool, save);
        QFETCH(bool, waitForList);
        StrayModalCloser closer;
        TForm1 form;
        QVERIFY(showAndActivate(form));
        // The name is an existing file; the empty table has nothing to lose.
        Questions questions(QStringList {"はい"});
        run(save ? form.S1 : form.L1, typeAndEnter("t1.txt", waitForList));
        QCOMPARE(questions.asked.size(), save ? 1 : 0);
        // A list still being filled would show within this time.
        QTest::qWait(1000);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QWidgetList shown;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != &form)
                shown << window;
        QCOMPARE(shown, QWidgetList());

        // The next keys reach the window.
        QVERIFY(showAndActivate(form));
        form.Edit->setFocus();
        form.Edit->setText({});
        QTest::keyClicks(QApplication::focusWidget(), "zz");
        QCOMPARE(form.Edit->text(), "zz");
    }

    void dialogsStartAtTheTablesOwnFile_data()
    {
        QTest::addColumn<bool>("loaded"); // the table's own file is the one loaded, or saved to
        QTest::addColumn<bool>("save");   // the dialog opened next
        QTest::newRow("after a load, the save dialog") << true << true;
        QTest::newRow("after a load, the load dialog") << true << false;
        QTest::newRow("after a save, the save dialog") << false << true;
        QTest::newRow("after a save, the load dialog") << false << false;
    }

    void dialogsStartAtTheTablesOwnFile()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, save);
        StrayModalCloser closer;
        const QString folder = dir.filePath("own");
        QVERIFY(QDir().mkpath(folder));
        const QString own = folder + "/table.txt";
        TForm1 form;
        QVERIFY(showAndActivate(form));
        if (loaded) {
            QVERIFY(writeFile(own, {}));
            form.DoOpen(own);
        } else {
            form.DoSave(own);
        }
        Opening opening;
        run(save ? form.S1 : form.L1, [](QLineEdit *name) { QTest::keyClick(name, Qt::Key_Escape); }, &opening);
        QCOMPARE(opening.folder, folder);
        QCOMPARE(opening.offered, "table.txt");
        QCOMPARE(opening.selected, "table.txt");
    }

    // After a load, saving back to the file is Ctrl+S and Enter, with no question.
    void saveAfterALoadGoesBackToTheLoadedFile()
    {
        StrayModalCloser closer;
        const QString own = dir.filePath("loaded/table.txt");
        QVERIFY(QDir().mkpath(dir.filePath("loaded")));
        QVERIFY(writeFile(own, "loaded,b,c,d,e,f,g\r\n"));
        TForm1 form;
        QVERIFY(showAndActivate(form));
        run(form.L1, [&](QLineEdit *name) {
            name->setText(own);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QCOMPARE(form.hyou->cell(1, 1), QByteArray("loaded"));
        form.hyou->setCell(1, 1, "changed");

        Questions questions({});
        QVERIFY(showAndActivate(form));
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()), 3000);
            QTest::keyClick(QApplication::activeModalWidget()->focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(form.hyou, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), nullptr, 6000);
        QVERIFY(readFile(own).startsWith("changed,b,c,d,e,f,g\r\n"));
        QCOMPARE(questions.asked.size(), 0);
    }

    // Texts longer than Qt's columns are made for, as Japanese ones are, show whole once the
    // folder is read.
    void columnsShowTheirTexts_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("load") << false;
    }

    void columnsShowTheirTexts()
    {
        QFETCH(bool, save);
        const QString table = dir.filePath(QStringLiteral("売上 2026年12月.txt"));
        QVERIFY(writeFile(table, QByteArray(235'000, 'x')));
        // Sizes and type names as a Japanese system words them: "229.49 KiB", "平文テキストドキュメント".
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        // Qt keeps the columns' widths of the last dialog; this one starts from Qt's own.
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog/treeViewHeader"));
        StrayModalCloser closer;
        TForm1 form;
        // In the folder of the table, whichever folder an earlier dialog was left in.
        (save ? static_cast<TFileDialog *>(form.DSave) : form.DLoad)->setFileName(table);
        QVERIFY(showAndActivate(form));
        QStringList cut;
        run(save ? form.S1 : form.L1, [&](QLineEdit *name) {
            auto *files = name->window()->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(files);
            // The texts the item delegate would elide, as "column: text".
            const auto cutTexts = [&] {
                QStringList texts;
                const QModelIndex folder = files->rootIndex();
                const int margin = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1);
                for (int row = 0; row < files->model()->rowCount(folder); ++row) {
                    for (int column = 1; column < files->header()->count(); ++column) {
                        const QModelIndex item = files->model()->index(row, column, folder);
                        const QString text = item.data().toString();
                        if (files->fontMetrics().horizontalAdvance(text) > files->visualRect(item).width() - margin)
                            texts << QString::number(column) + QStringLiteral(": ") + text;
                    }
                }
                return texts;
            };
            QTRY_VERIFY_WITH_TIMEOUT(files->model()->rowCount(files->rootIndex()) >= 2, 3000);
            QTRY_VERIFY_WITH_TIMEOUT((cut = cutTexts()).isEmpty(), 3000);
            QTest::keyClick(name, Qt::Key_Escape);
        });
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // The error box of a failed load belongs to the main window: over it, with its icon.
    void errorBoxBelongsToTheWindow()
    {
        StrayModalCloser closer;
        TForm1 *form = nullptr;
        Application->CreateForm(form);
        QVERIFY(showAndActivate(*form));
        bool seen = false;
        QWidget *boxParent = nullptr;
        QIcon boxIcon;
        QTimer watch;
        watch.callOnTimeout([&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            boxParent = box->parentWidget();
            boxIcon = box->windowIcon();
            box->accept();
        });
        watch.start(10);
        run(form->L1, typeAndEnter("missing.txt", false));
        QTRY_VERIFY_WITH_TIMEOUT(seen, 3000);
        QCOMPARE(boxParent, form);
        QCOMPARE(boxIcon.cacheKey(), form->windowIcon().cacheKey());
    }
};

KELMORA_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

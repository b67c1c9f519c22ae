// The save and load dialogs as a user meets them: names typed key by key, the
// file-name completion list, Enter, and what each later opening offers.
#include "TableCells.h"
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
#include <QStandardPaths>
#include <QStyledItemDelegate>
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

// The text a view draws for an item: what its delegate puts into the item's style option.
QString shownText(const QAbstractItemView *view, const QModelIndex &item)
{
    struct Opened : QStyledItemDelegate
    {
        using QStyledItemDelegate::initStyleOption;
    };
    QStyleOptionViewItem option;
    if (const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(item)))
        (delegate->*(&Opened::initStyleOption))(&option, item);
    return option.text;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QTemporaryDir home;  // the user's home, with its Desktop and Documents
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

    // The folder the dialogs remember between runs, as the program keeps it; null forgets it.
    static void rememberFolder(const QString &folder)
    {
        QSettings settings(QSettings::UserScope, QCoreApplication::applicationName(),
                           QCoreApplication::applicationName());
        if (folder.isNull())
            settings.remove(QStringLiteral("FileDialogs/lastFolder"));
        else
            settings.setValue(QStringLiteral("FileDialogs/lastFolder"), folder);
        settings.sync();
    }

    static QString documents()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath();
    }

    static void escape(QLineEdit *name) { QTest::keyClick(name, Qt::Key_Escape); }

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
        QVERIFY(home.isValid());
        for (const char *existing : {"t1.txt", "ten.txt"}) {
            QVERIFY(writeFile(dir.filePath(existing), {}));
        }
#ifndef Q_OS_WIN
        // A home of the test's own, so that the user's settings and folders stay out of it.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
        QVERIFY(QDir(home.path()).mkdir("Desktop") && QDir(home.path()).mkdir("Documents"));
#endif
        // Relative names count from the current folder, which the dialogs never start in.
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }

    void cleanupTestCase() { QDir::setCurrent(oldCurrent); }

    // Names are typed into dialogs that start in the test's folder.
    void init() { rememberFolder(dir.path()); }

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
        ::setCell(form, 1, 1, "first");

        run(item, typeAndEnter("t1.txt", waitForList));
        QCOMPARE(chosen(), "t1.txt");

        // A user who types over the offered name gets exactly what was typed.
        ::setCell(form, 1, 1, "second");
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

    // A new table is kept where the user keeps documents, never in the program's folder,
    // which goes when the program is removed.
    void dialogsStartInTheFolderUsedLast_data()
    {
        QTest::addColumn<QString>("remembered"); // the folder used last: "none", "folder", "program" or "gone"
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("inFolder");      // the dialog opens in that folder, or in ドキュメント
        for (const bool save : {true, false}) {
            const char *which = save ? "save" : "load";
            QTest::addRow("%s, a new table: ドキュメント", which) << "none" << save << false;
            QTest::addRow("%s, the folder used last", which) << "folder" << save << true;
            QTest::addRow("%s, the program's folder: ドキュメント", which) << "program" << save << false;
            QTest::addRow("%s, a folder gone since: ドキュメント", which) << "gone" << save << false;
        }
    }

    void dialogsStartInTheFolderUsedLast()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, save);
        QFETCH(bool, inFolder);
        StrayModalCloser closer;
        const QString folder = dir.filePath("used");
        QVERIFY(QDir().mkpath(folder));
        rememberFolder(remembered == "none"      ? QString()
                       : remembered == "folder"  ? folder
                       : remembered == "program" ? QCoreApplication::applicationDirPath()
                                                 : dir.filePath("gone"));
        TForm1 form;
        QVERIFY(showAndActivate(form));
        Opening opening;
        run(save ? form.S1 : form.L1, escape, &opening);
        QCOMPARE(opening.folder, inFolder ? folder : documents());
        QCOMPARE(opening.offered, QString());
    }

#ifndef Q_OS_WIN
    void dialogsStartAtHomeWithoutDocuments()
    {
        StrayModalCloser closer;
        rememberFolder({});
        QVERIFY(QDir(home.path()).rename("Documents", "Documents.away"));
        const auto restore = qScopeGuard([&] { QDir(home.path()).rename("Documents.away", "Documents"); });
        TForm1 form;
        QVERIFY(showAndActivate(form));
        Opening opening;
        run(form.S1, escape, &opening);
        QCOMPARE(opening.folder, QDir::homePath());
    }
#endif

    // The next run's dialogs, save and load alike, open where either was used last.
    void folderUsedLastOutlivesTheRun_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved there") << true;
        QTest::newRow("loaded from there") << false;
    }

    void folderUsedLastOutlivesTheRun()
    {
        QFETCH(bool, save);
        StrayModalCloser closer;
        rememberFolder({});
        const QString folder = dir.filePath("kept");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + "/table.txt", "a,b,c,d,e,f,g\r\n"));
        {
            TForm1 form;
            QVERIFY(showAndActivate(form));
            Questions replace({"はい"});
            run(save ? form.S1 : form.L1, [&](QLineEdit *name) {
                name->setText(folder + "/table.txt");
                QTest::keyClick(name, Qt::Key_Return);
            });
        }
        TForm1 next;
        QVERIFY(showAndActivate(next));
        for (TMenuItem *item : {next.S1, next.L1}) {
            Opening opening;
            run(item, escape, &opening);
            QCOMPARE(opening.folder, folder);
        }
    }

    void dialogsListTextFilesOrAllFiles_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("load") << false;
    }

    // The load dialog lists the CSV files spreadsheets write beside text files.
    void dialogsListTextFilesOrAllFiles()
    {
        QFETCH(bool, save);
        StrayModalCloser closer;
        TForm1 form;
        QVERIFY(showAndActivate(form));
        QStringList filters;
        QString selected;
        run(save ? form.S1 : form.L1, [&](QLineEdit *name) {
            const auto *dialog = static_cast<QFileDialog *>(name->window());
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            escape(name);
        });
        QCOMPARE(filters, QStringList({save ? "テキスト文書 (*.txt)" : "テキスト文書と CSV (*.txt *.csv)",
                                       "すべてのファイル (*)"}));
        QCOMPARE(selected, filters.first());
    }

    // As in Windows' own dialogs: a name saved without an extension gets ".txt", and a name
    // typed for loading that does not exist finds the text file of that name.
    void namesTypedWithoutAnExtension_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("save, no extension: .txt added") << true << "sales" << "sales.txt";
        QTest::newRow("save, an extension: kept") << true << "sales.csv" << "sales.csv";
        QTest::newRow("save, the name of a file without an extension: that file") << true << "plain" << "plain";
        QTest::newRow("load, no extension: the .txt file") << false << "ten" << "ten.txt";
        QTest::newRow("load, a file without an extension: that file") << false << "plain" << "plain";
        QTest::newRow("load, an extension: as typed") << false << "t1.txt" << "t1.txt";
    }

    void namesTypedWithoutAnExtension()
    {
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        StrayModalCloser closer;
        QVERIFY(writeFile(dir.filePath("plain"), "plain\r\n"));
        if (chosen != "plain")
            QFile::remove(dir.filePath(chosen));
        if (!save)
            QVERIFY(writeFile(dir.filePath(chosen), "chosen,b,c,d,e,f,g\r\n"));
        TForm1 form;
        QVERIFY(showAndActivate(form));
        Questions replace({"はい"});
        run(save ? form.S1 : form.L1, typeAndEnter(typed, false));
        QCOMPARE(QFileInfo(save ? form.DSave->FileName() : form.DLoad->FileName()).fileName(), chosen);
        if (save)
            QVERIFY(QFileInfo::exists(dir.filePath(chosen)));
        else
            QCOMPARE(form.hyou->cell(1, 1), QByteArray("chosen"));
    }

    // Sizes in whole kilobytes rounded up, and the places a seller keeps files, as Windows shows them.
    void sizesAndPlacesAsWindowsShowsThem()
    {
        StrayModalCloser closer;
        const QString folder = dir.filePath("sizes");
        QVERIFY(QDir().mkpath(folder));
        const QList<std::pair<QString, qsizetype>> files = {
            { "empty.txt", 0 }, { "one.txt", 1 }, { "full.txt", 1024 }, { "big.txt", 1'048'577 } };
        for (const auto &[name, size] : files)
            QVERIFY(writeFile(folder + '/' + name, QByteArray(size, 'x')));
        // In any locale: the C one groups no digits.
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        rememberFolder(folder);
        TForm1 form;
        QVERIFY(showAndActivate(form));
        QMap<QString, QString> sizes;
        QStringList places;
        run(form.L1, [&](QLineEdit *name) {
            auto *list = name->window()->findChild<QTreeView *>(QStringLiteral("treeView"));
            auto *side = name->window()->findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
            QVERIFY(list && side);
            QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), files.size(), 3000);
            for (int row = 0; row < files.size(); ++row) {
                const QModelIndex item = list->model()->index(row, 1, list->rootIndex());
                sizes[list->model()->index(row, 0, list->rootIndex()).data().toString()] = shownText(list, item);
            }
            for (int row = 0; row < side->model()->rowCount(); ++row)
                places << side->model()->index(row, 0).data().toString();
            escape(name);
        });
        QCOMPARE(sizes.value("empty.txt"), "0 KB");
        QCOMPARE(sizes.value("one.txt"), "1 KB");
        QCOMPARE(sizes.value("full.txt"), "1 KB");
        QCOMPARE(sizes.value("big.txt"), "1,025 KB");
        QVERIFY2(places.contains("デスクトップ") && places.contains("ドキュメント"), qPrintable(places.join(u'|')));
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
        ::setCell(form, 1, 1, "changed");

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
        // Type names as a Japanese system words them: "平文テキストドキュメント".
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
        const auto look = [&](QLineEdit *name) {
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
                        const QString text = shownText(files, item);
                        if (files->fontMetrics().horizontalAdvance(text) > files->visualRect(item).width() - margin
                            || files->visualRect(item).right() >= files->viewport()->width())
                            texts << QString::number(column) + QStringLiteral(": ") + text;
                    }
                }
                return texts;
            };
            QTRY_VERIFY_WITH_TIMEOUT(files->model()->rowCount(files->rootIndex()) >= 2, 3000);
            QTRY_VERIFY_WITH_TIMEOUT((cut = cutTexts()).isEmpty(), 3000);
            QTest::keyClick(name, Qt::Key_Escape);
        };
        // Qt keeps the widths of the last opening: every later one fits, and shows, its columns too.
        for (int opening = 1; opening <= 3; ++opening) {
            run(save ? form.S1 : form.L1, look);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("opening %1: ").arg(opening) + cut.join(QStringLiteral(", "))));
        }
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

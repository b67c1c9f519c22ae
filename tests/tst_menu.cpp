#include "TableCells.h"
#include "FileContents.h"
#include "ShowAndActivate.h"
#include "TestMain.h"

#include "base/Exceptions.h"
#include "Questions.h"
#include "io/TextFile.h"
#include "text/CodePage.h"
#include "Unit1.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTextLayout>
#include <QLineEdit>
#include <QDir>
#include <QMessageBox>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// How long a helper waits for its dialog to close before it closes it and fails the test.
constexpr int AnswerDeadlineMs = 10000;

// Polls for the next modal dialog of type Dialog and lets answer() work on it until it
// closes. It polls only while it exists, so a dialog that never came cannot be answered
// in a later test; one that does not close after the answer is closed with a failure, so
// the test fails instead of hanging.
template <class Dialog>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(Dialog *)> answer)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, answer = std::move(answer)] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!deadline) {
                deadline.emplace(AnswerDeadlineMs);
                QObject::connect(dialog, &QDialog::finished, &poll, &QTimer::stop);
            } else if (deadline->hasExpired()) {
                dialog->reject();
                QFAIL("the dialog stayed open after its answer");
            }
            answer(dialog);
        });
        poll.start(10);
    }

    bool answered() const { return deadline.has_value(); }

private:
    QTimer poll;
    std::optional<QDeadlineTimer> deadline;
};

// What a modal box showed before the test closed it.
struct Box
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool windowShown = false; // a main window was on screen behind the box
};

// Answers the next modal message box once it is open (a file dialog may come first).
class MessageBoxAnswer : public ModalAnswer<QMessageBox>
{
public:
    MessageBoxAnswer()
        : ModalAnswer([this](QMessageBox *box) {
              seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                      std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget *window) {
                          return qobject_cast<const QMainWindow *>(window) && window->isVisible();
                      })};
              box->accept();
          })
    {
    }

    Box seen;
};

// Answers the next file dialog with a name typed into its own name field, or cancels it
// when the name is empty. A dialog that is still reading its folder may stay open, so the
// answer is repeated until it closes. offered is the name the dialog opened with.
class FileDialogAnswer : public ModalAnswer<QFileDialog>
{
public:
    explicit FileDialogAnswer(const QString &name)
        : ModalAnswer([this, name](QFileDialog *dialog) {
              if (offered.isNull())
                  offered = dialog->selectedFiles().value(0, QStringLiteral(""));
              if (name.isEmpty()) {
                  dialog->reject();
                  return;
              }
              auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
              if (!nameField) {
                  dialog->reject();
                  QFAIL("the file dialog has no name field");
              }
              // A new name deselects the file the dialog offered in its list only while the
              // name field has the keyboard, as it has when the user types.
              if (!nameField->hasFocus())
                  return;
              nameField->setText(name);
              static_cast<QDialog *>(dialog)->accept(); // runs the file dialog's own checks
          })
    {
    }

    QString offered;
};

// The menu bar's item under menu, found by the words it shows.
QAction *menuItem(TForm1 &form, const QString &menu, const QString &item)
{
    const auto shows = [](const QAction *action, const QString &words) {
        return withoutAccelerator(action->text()) == words;
    };
    for (QAction *bar : form.menuBar()->actions()) {
        if (shows(bar, menu)) {
            for (QAction *action : bar->menu()->actions()) {
                if (shows(action, item))
                    return action;
            }
        }
    }
    qFatal("no menu item %s > %s", qPrintable(menu), qPrintable(item));
}

// The message the file layer gives when opening the file for the operation fails.
QString failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const EInOutError &error) {
        return error.Message;
    }
    return {};
}

QString loadFailure(const QString &path)
{
    return failureOf([&] { TextFile(path).openForReading(); });
}

QString saveFailure(const QString &path)
{
    return failureOf([&] {
        TextFile file(path);
        file.rewrite();
        file.write("x");
        file.close();
    });
}

// An error box shows the file layer's message, which names the file as the system writes
// names, and the reason.
void verifyErrorBox(const Box &seen, const QString &path, const QString &message)
{
    QCOMPARE(seen.caption, QStringLiteral("Kelmora"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, 1);
    QVERIFY2(seen.text.contains(QDir::toNativeSeparators(path)), qPrintable(seen.text));
    QVERIFY(!message.isEmpty());
    QCOMPARE(seen.text, message);
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private slots:
    void saveAndLoadFromEveryPlace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu items") << "menu";
        QTest::newRow("shortcuts in the grid") << "grid";
        QTest::newRow("shortcuts in the entry box") << "edit";
        QTest::newRow("shortcuts on the button") << "button";
    }

    void saveAndLoadFromEveryPlace()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath("sales.txt");
        TForm1 form;
        ::setCell(form, 1, 1, "\x8f\xa4\x95\x69");
        ::setCell(form, 7, 99, "done");

        QVERIFY(showAndActivate(form));
        QWidget *focus = how == "edit"     ? static_cast<QWidget *>(form.Edit)
                         : how == "button" ? static_cast<QWidget *>(form.button)
                                           : form.hyou;
        const auto run = [&](const QString &menu, const QString &item, Qt::Key key) {
            // The offscreen platform leaves a closed dialog active; a desktop gives the
            // activation back to the window, as this does.
            QApplication::setActiveWindow(&form);
            focus->setFocus();
            FileDialogAnswer answer(path);
            if (how == "menu")
                menuItem(form, menu, item)->trigger();
            else
                QTest::keyClick(focus, key, Qt::ControlModifier);
            QVERIFY(answer.answered());
        };

        run("ファイル", "セーブ", Qt::Key_S);
        QCOMPARE(readFile(path), QByteArray("\x8f\xa4\x95\x69,,,,,,\r\n") + QByteArray(",,,,,,\r\n").repeated(97)
                                    + ",,,,,,done\r\n");

        ::setCell(form, 1, 1, "changed");
        ::setCell(form, 2, 2, "changed");
        Questions letChangesGo({"保存しない"});
        run("ファイル", "ロード", Qt::Key_L);
        QCOMPARE(letChangesGo.asked.size(), 1);
        QCOMPARE(form.hyou->cell(1, 1), QByteArray("\x8f\xa4\x95\x69"));
        QCOMPARE(form.hyou->cell(2, 2), QByteArray());
        QCOMPARE(form.hyou->cell(7, 99), QByteArray("done"));
        // The entry box shows what the load put into the current cell, which did not move.
        QCOMPARE(form.Edit->text(), QStringLiteral("商品"));
        QCOMPARE(form.hyou->col(), 1);
        QCOMPARE(form.hyou->row(), 1);
    }

    void cancelChangesNothing()
    {
        QTemporaryDir dir;
        TForm1 form;
        ::setCell(form, 3, 3, "kept");
        form.Edit->setText("typed");
        for (TMenuItem *item : {form.S1, form.L1}) {
            FileDialogAnswer cancel({});
            item->trigger();
            QVERIFY(cancel.answered());
        }
        QCOMPARE(form.hyou->cell(3, 3), QByteArray("kept"));
        QCOMPARE(form.Edit->text(), QStringLiteral("typed"));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void secondSaveOffersTheFirstNameAndOverwrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sales.txt");
        TForm1 form;
        ::setCell(form, 1, 1, "first");
        {
            FileDialogAnswer answer(path);
            form.S1->trigger();
        }

        ::setCell(form, 1, 1, "second");
        FileDialogAnswer answer(path);
        form.S1->trigger();
        QCOMPARE(answer.offered, path);
        QVERIFY(readFile(path).startsWith("second,"));
    }

    void failedLoadShowsTheErrorAndKeepsEverything()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing.txt");
        TForm1 form;
        ::setCell(form, 1, 1, "kept");
        form.Edit->setText("typed");
        FileDialogAnswer answer(path);
        MessageBoxAnswer box;
        form.L1->trigger();
        verifyErrorBox(box.seen, path, loadFailure(path));
        QCOMPARE(form.hyou->cell(1, 1), QByteArray("kept"));
        QCOMPARE(form.Edit->text(), QStringLiteral("typed"));
    }

    void failedSaveShowsTheError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("no folder/sales.txt");
        TForm1 form;
        FileDialogAnswer answer(path);
        MessageBoxAnswer box;
        form.S1->trigger();
        verifyErrorBox(box.seen, path, saveFailure(path));
    }

    void unsavedChangesAreAskedAbout_data()
    {
        QTest::addColumn<QString>("command");     // "exit", "close box" or "load"
        QTest::addColumn<QString>("table");       // what happened to the table before
        QTest::addColumn<QStringList>("answers"); // to the boxes in turn; none: nothing is asked
        QTest::addColumn<QString>("saveAs");      // typed into the save dialog; "cancel" cancels it
        QTest::addColumn<bool>("goesOn");         // the window closes, or the file is loaded
        QTest::addColumn<bool>("saved");          // the changed table is in the file typed

        const QStringList none;
        const QStringList discard {"保存しない"}, cancel {"キャンセル"}, save {"保存"};
        for (const QString command : {"exit", "close box", "load"}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", qPrintable(command), name);
            };
            row("untouched table: nothing asked") << command << "untouched" << none << "" << true << false;
            row("loaded table: nothing asked") << command << "loaded" << none << "" << true << false;
            row("changed, 保存しない: goes on") << command << "changed" << discard << "" << true << false;
            row("changed, キャンセル: stays") << command << "changed" << cancel << "" << false << false;
            row("changed, Escape: stays") << command << "changed" << QStringList {"Escape"} << "" << false << false;
            row("changed, Enter saves, then goes on")
                << command << "changed" << QStringList {"Enter"} << "saved.txt" << true << true;
            row("changed, 保存 but the save dialog cancelled: stays")
                << command << "changed" << save << "cancel" << false << false;
            row("changed, 保存 but the save fails: the error, and stays")
                << command << "changed" << QStringList {"保存", "Enter"} << "no folder/saved.txt" << false << false;
            // A command the user waited for is not dropped by a declined replace.
            row("changed, 保存 over another file, いいえ: asked again, then 保存しない: goes on")
                << command << "changed" << QStringList {"保存", "いいえ", "保存しない"} << "other.txt" << true << false;
            row("changed, 保存 over another file, Enter: asked again, then キャンセル: stays")
                << command << "changed" << QStringList {"保存", "Enter", "キャンセル"} << "other.txt" << false << false;
        }
        QTest::newRow("exit, only typed into the entry box: nothing asked")
            << QString("exit") << QString("typed") << none << QString() << true << false;
        QTest::newRow("exit, a text stored back as it was: nothing asked")
            << QString("exit") << QString("stored back") << none << QString() << true << false;
        QTest::newRow("exit, saved table: nothing asked")
            << QString("exit") << QString("saved") << none << QString() << true << false;
        QTest::newRow("exit, changed after a save: asked")
            << QString("exit") << QString("changed after a save") << discard << QString() << true << false;
        QTest::newRow("load, changed after loading, saved to the file being loaded: loads what was saved")
            << QString("load") << QString("changed after a load") << save << QString("load.txt") << true << true;
    }

    void unsavedChangesAreAskedAbout()
    {
        QFETCH(QString, command);
        QFETCH(QString, table);
        QFETCH(QStringList, answers);
        QFETCH(QString, saveAs);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString loadPath = dir.filePath("load.txt");
        QVERIFY(writeFile(loadPath, "loaded,b,c,d,e,f,g\r\n"));
        QVERIFY(writeFile(dir.filePath("other.txt"), "other\r\n"));
        TForm1 form;
        QVERIFY(showAndActivate(form));
        const auto store = [&](const QByteArray &text) {
            form.Edit->setAnsiText(text);
            form.buttonClick();
        };
        if (table == "loaded" || table == "changed after a load")
            form.DoLoad(loadPath);
        if (table == "saved" || table == "changed after a save") {
            store("saved");
            form.DoSave(dir.filePath("before.txt"));
        }
        if (table.startsWith("changed"))
            store("unsaved");
        if (table == "stored back") {
            store("unsaved");
            store("");
        }
        form.Edit->setText("typed");
        const QByteArray before = form.hyou->cell(1, 1);

        const QString savePath = dir.filePath(saveAs.isEmpty() || saveAs == "cancel" ? "saved.txt" : saveAs);
        std::optional<FileDialogAnswer> saveDialog;
        Questions questions(answers, [&](const QString &answer) {
            if (!saveAs.isEmpty() && (answer == "保存" || answer == "Enter") && !saveDialog)
                saveDialog.emplace(saveAs == "cancel" ? QString() : savePath);
        });
        if (command == "load") {
            FileDialogAnswer loadDialog(loadPath);
            form.L1->trigger();
            QVERIFY(loadDialog.answered());
        } else if (command == "exit") {
            menuItem(form, "ファイル", "終了")->trigger();
        } else {
            QCloseEvent closeBox;
            QApplication::sendEvent(form.windowHandle(), &closeBox);
        }

        QCOMPARE(questions.asked.size(), answers.size());
        if (!answers.isEmpty())
            verifyQuestion(questions.asked[0], "表の変更が保存されていません", {"保存(&S)", "保存しない(&N)", "キャンセル"},
                           "保存(&S)", "キャンセル");
        if (saveAs == "other.txt") {
            verifyQuestion(questions.asked[1], "置き換えますか", {"はい(&Y)", "いいえ(&N)"}, "いいえ(&N)", "いいえ(&N)");
            QCOMPARE(questions.asked[2].text, questions.asked[0].text);
            QCOMPARE(readFile(savePath), QByteArray("other\r\n"));
        } else if (answers.size() > 1) {
            QCOMPARE(questions.asked[1].icon, QMessageBox::Critical);
        }
        QCOMPARE(saveDialog.has_value() && saveDialog->answered(), !saveAs.isEmpty());
        QCOMPARE(readFile(savePath).startsWith("unsaved,"), saved);
        if (command != "load") {
            QCOMPARE(form.isVisible(), !goesOn);
            return;
        }
        // A load shows what the file holds now; a load that did not go on leaves everything.
        const QByteArray loaded = readFile(loadPath).split(',').first();
        QCOMPARE(form.hyou->cell(1, 1), goesOn ? loaded : before);
        QCOMPARE(form.Edit->ansiText(), goesOn ? loaded : QByteArray("typed"));
    }

    void replacingAnotherFileAsks_data()
    {
        QTest::addColumn<QString>("own");         // how the table got its own file: "", "load" or "save"
        QTest::addColumn<QString>("target");      // the name typed into the save dialog
        QTest::addColumn<QStringList>("answers"); // to the boxes in turn; none: nothing is asked
        QTest::addColumn<bool>("replaced");

        const QStringList none;
        const auto row = [](const char *name, const QString &own, const QString &target) -> QTestData & {
            return QTest::newRow(name) << own << target;
        };
        row("a new file: nothing asked", "", "new.txt") << none << true;
        row("another file, はい: replaced", "", "other.txt") << QStringList {"はい"} << true;
        row("another file, いいえ: nothing written", "", "other.txt") << QStringList {"いいえ"} << false;
        row("another file, Enter: nothing written", "", "other.txt") << QStringList {"Enter"} << false;
        row("another file, Escape: nothing written", "", "other.txt") << QStringList {"Escape"} << false;
        row("the file loaded: nothing asked", "load", "own.txt") << none << true;
        row("the file saved to: nothing asked", "save", "own.txt") << none << true;
        row("another file after a load, いいえ: nothing written", "load", "other.txt") << QStringList {"いいえ"} << false;
    }

    void replacingAnotherFileAsks()
    {
        QFETCH(QString, own);
        QFETCH(QString, target);
        QFETCH(QStringList, answers);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("own.txt"), "own,b,c,d,e,f,g\r\n"));
        QVERIFY(writeFile(dir.filePath("other.txt"), "other\r\n"));
        TForm1 form;
        if (own == "load")
            form.DoLoad(dir.filePath("own.txt"));
        if (own == "save")
            form.DoSave(dir.filePath("own.txt"));
        ::setCell(form, 1, 1, "new");

        const QString path = dir.filePath(target);
        const QByteArray previous = readFile(path);
        FileDialogAnswer saveDialog(path);
        Questions questions(answers);
        form.S1->trigger();

        QVERIFY(saveDialog.answered());
        QCOMPARE(questions.asked.size(), answers.size());
        if (!answers.isEmpty())
            verifyQuestion(questions.asked[0], QDir::toNativeSeparators(path), {"はい(&Y)", "いいえ(&N)"}, "いいえ(&N)", "いいえ(&N)");
        if (replaced) {
            QVERIFY(readFile(path).startsWith("new,"));
            return;
        }
        QCOMPARE(readFile(path), previous);
        // The next save offers what it offered before: the table's own file, not the one declined.
        FileDialogAnswer again({});
        form.S1->trigger();
        QVERIFY(again.answered());
        if (own.isEmpty())
            QVERIFY2(!again.offered.endsWith(target), qPrintable(again.offered));
        else
            QCOMPARE(QFileInfo(again.offered).fileName(), QStringLiteral("own.txt"));
    }

    // A question's own sentence stands on a line of its own, however long the file's name: the
    // box breaks lines between sentences, not inside a word ("置き換えます" / "か？").
    void questionsBreakBetweenSentences_data()
    {
        QTest::addColumn<QString>("command"); // "save" over another file, or "exit" with changes
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("replace, short name") << "save" << "other.txt" << "置き換えますか？";
        QTest::newRow("replace, long name") << "save" << QString(40, u'売') + ".txt" << "置き換えますか？";
        QTest::newRow("unsaved changes") << "exit" << QString() << "保存しますか？";
    }

    void questionsBreakBetweenSentences()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, sentence);
        QTemporaryDir dir;
        TForm1 form;
        QVERIFY(showAndActivate(form));
        ::setCell(form, 1, 1, "changed");
        QStringList lines;
        ModalAnswer<QMessageBox> box([&](QMessageBox *shown) {
            auto *label = shown->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            // The lines as the label breaks them, paragraph by paragraph.
            for (const QString &paragraph : label->text().split(u'\n')) {
                QTextLayout layout(paragraph, label->font());
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(label->contentsRect().width());
                    lines << paragraph.mid(line.textStart(), line.textLength());
                }
                layout.endLayout();
            }
            shown->reject();
        });
        if (command == "save") {
            const QString path = dir.filePath(name);
            QVERIFY(writeFile(path, "other\r\n"));
            FileDialogAnswer saveDialog(path);
            form.S1->trigger();
        } else {
            menuItem(form, "ファイル", "終了")->trigger();
        }
        QVERIFY(box.answered());
        QVERIFY2(lines.contains(sentence), qPrintable(lines.join(u'|')));
    }

    // A file another program wrote is read, after one question each, as that program meant its
    // line ends and its text; what is read so is a change to the file. Read as it is, it
    // loads byte for byte.
    void filesOtherProgramsWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");  // how each question begins
        QTest::addColumn<QByteArrayList>("cells");  // a1, g1, a2 after the load
        QTest::addColumn<QString>("title");

        const QString utf8 = QStringLiteral("このファイルは UTF-8 で書かれているようです。");
        const QString lf = QStringLiteral("このファイルでは、行が LF だけで区切られています");
        const QByteArray watch = CodePage932::fromUnicode(u"腕時計");
        QTest::newRow("UTF-8 converted, the default")
                << QByteArray("腕時計,１２００円,,,,,\r\n本,300,,,,,\r\n") << QStringList{"Enter"} << QStringList{utf8}
                << QByteArrayList{watch, "", CodePage932::fromUnicode(u"本")} << "*table.txt - Kelmora";
        QTest::newRow("UTF-8 read as it is")
                << QByteArray("腕時計,1\r\n") << QStringList{"そのまま読む"} << QStringList{utf8}
                << QByteArrayList{"腕時計", "1", ""} << "table.txt - Kelmora";
        QTest::newRow("UTF-8 load cancelled")
                << QByteArray("腕時計,1\r\n") << QStringList{"Escape"} << QStringList{utf8}
                << QByteArrayList{"", "", ""} << "Kelmora";
        QTest::newRow("UTF-8 byte order mark, ASCII after it")
                << QByteArray("\xEF\xBB\xBFwatch,1200\r\n") << QStringList{"Enter"} << QStringList{utf8}
                << QByteArrayList{"watch", "1200", ""} << "*table.txt - Kelmora";
        QTest::newRow("Shift_JIS") << QByteArray("\x98\x72\x8E\x9E\x8C\x76,1200\r\n") << QStringList{}
                                   << QStringList{} << QByteArrayList{"\x98\x72\x8E\x9E\x8C\x76", "1200", ""}
                                   << "table.txt - Kelmora";
        QTest::newRow("Shift_JIS that is not UTF-8 in a later row")
                << QByteArray("\xE8\x85\x95,1\r\n\x82\xA0,2\r\n") << QStringList{} << QStringList{}
                << QByteArrayList{"\xE8\x85\x95", "1", "\x82\xA0"} << "table.txt - Kelmora";
        QTest::newRow("LF line ends read as line ends, the default")
                << QByteArray("a,b\nc,d\n") << QStringList{"Enter"} << QStringList{lf}
                << QByteArrayList{"a", "b", "c"} << "*table.txt - Kelmora";
        QTest::newRow("LF read as the format has it")
                << QByteArray("a,b\nc,d\n") << QStringList{"そのまま読む"} << QStringList{lf}
                << QByteArrayList{"a", "d\n", ""} << "table.txt - Kelmora";
        QTest::newRow("LF load cancelled") << QByteArray("a,b\nc\n") << QStringList{"Escape"} << QStringList{lf}
                                           << QByteArrayList{"", "", ""} << "Kelmora";
        QTest::newRow("a spreadsheet's UTF-8 with LF: both questions")
                << QByteArray("腕時計,1\n本,2\n") << QStringList{"Enter", "Enter"} << QStringList{lf, utf8}
                << QByteArrayList{watch, "1", CodePage932::fromUnicode(u"本")} << "*table.txt - Kelmora";
        QTest::newRow("ASCII with CR LF asks nothing")
                << QByteArray("watch,1200,a,b,c,d,e\r\n") << QStringList{} << QStringList{}
                << QByteArrayList{"watch", "e", ""} << "table.txt - Kelmora";
    }

    void filesOtherProgramsWrite()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(QByteArrayList, cells);
        QFETCH(QString, title);
        QTemporaryDir dir;
        const QString path = dir.filePath("table.txt");
        QVERIFY(writeFile(path, content));
        TForm1 form;
        QVERIFY(showAndActivate(form));
        Questions boxes(answers);
        form.DoOpen(path);
        QCOMPARE(boxes.asked.size(), asked.size());
        for (qsizetype i = 0; i < asked.size(); ++i)
            QVERIFY2(boxes.asked[i].text.startsWith(asked[i]), qPrintable(boxes.asked[i].text));
        QCOMPARE((QByteArrayList{form.hyou->cell(1, 1), form.hyou->cell(7, 1), form.hyou->cell(1, 2)}), cells);
        QCOMPARE(form.windowTitle(), title);
        // Read as it is and saved unchanged, every byte is as it was.
        if (!title.startsWith(u'*') && title != u"Kelmora") {
            form.DoSave(dir.filePath("saved.txt"));
            QCOMPARE(readFile(dir.filePath("saved.txt")).split(',').first(), content.split(',').first());
        }
    }

    // Converting text that has a character Shift_JIS lacks is refused, naming its cell.
    void utf8ConversionRefusedKeepsTheTable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("table.txt");
        QVERIFY(writeFile(path, "ok,1\r\n\xF0\x9F\x98\x80,2\r\n"));
        TForm1 form;
        ::setCell(form, 1, 1, "kept");
        Questions boxes({"保存しない", "Enter"});
        QVERIFY_THROWS_EXCEPTION(EConvertError, form.DoOpen(path));
        QCOMPARE(form.hyou->cell(1, 1), QByteArray("kept"));
        QCOMPARE(form.windowTitle(), "Kelmora");
    }

    // The title names the table's file, marked while the table holds changes not in it;
    // a screen reader reads the window by it.
    void titleNamesTheFile()
    {
        QTemporaryDir dir;
        TForm1 form;
        QStringList titles {form.windowTitle()};
        ::setCell(form, 1, 1, "x");
        titles << form.windowTitle();
        form.DoSave(dir.filePath("sales.txt"));
        titles << form.windowTitle();
        ::setCell(form, 1, 1, "y");
        titles << form.windowTitle();
        form.U1Click();
        titles << form.windowTitle();
        QCOMPARE(titles, (QStringList{"Kelmora", "Kelmora", "sales.txt - Kelmora", "*sales.txt - Kelmora",
                                      "sales.txt - Kelmora"}));
        QCOMPARE(QAccessible::queryAccessibleInterface(&form)->text(QAccessible::Name), "sales.txt - Kelmora");
    }

    void versionBox()
    {
        TForm1 form;
        MessageBoxAnswer box;
        menuItem(form, "ヘルプ", "バージョン")->trigger();
        QCOMPARE(box.seen.text, QStringLiteral("Kelmora(Yahoo!Auctions用)\u30001.00"));
        QCOMPARE(box.seen.caption, QStringLiteral("Kelmora"));
        QCOMPARE(box.seen.icon, QMessageBox::NoIcon);
        QCOMPARE(box.seen.buttons, 1);
    }

    void exitClosesTheWindowAndEndsTheLoop()
    {
        TForm1 form;
        form.show();
        // Showing looks for what saves cut short left, as file work, which holds every command.
        QCoreApplication::processEvents();
        ::setCell(form, 1, 1, "unsaved");
        Questions letChangesGo({"保存しない"});
        // Ends the loop with a failure when the menu item does not.
        QTimer watchdog;
        watchdog.callOnTimeout([] { QApplication::exit(1); });
        watchdog.start(AnswerDeadlineMs);
        QTimer::singleShot(0, menuItem(form, "ファイル", "終了"), &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form.isVisible());
    }

    void startsWithTheFileNamedOnTheCommandLine_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QByteArray>("name");    // the file name's bytes
        QTest::addColumn<QByteArray>("content"); // null: the file does not exist
        QTest::addColumn<QByteArray>("firstCell");
        const QByteArray table("\x8f\xa4\x95\x69,b,c,d,e,f,g\r\n");
        QTest::newRow("no file named: an empty table")
                << false << QByteArray("sales.txt") << QByteArray("a,b,c,d,e,f,g\r\n") << QByteArray();
        QTest::newRow("a table file is loaded")
                << true << QByteArray("sales.txt") << table << QByteArray("\x8f\xa4\x95\x69");
        // As a zip made on Windows leaves it: not UTF-8.
        QTest::newRow("a file with a Shift_JIS name is loaded")
                << true << QByteArray("\x94\x84\x82\xe8\x8f\xe3\x82\xb0.txt") << table
                << QByteArray("\x8f\xa4\x95\x69");
        QTest::newRow("a missing file: the error over the empty table")
                << true << QByteArray("sales.txt") << QByteArray() << QByteArray();
    }

    void startsWithTheFileNamedOnTheCommandLine()
    {
        QFETCH(bool, named);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, firstCell);
#ifdef Q_OS_WIN
        // A Windows program reads its command line from the system, not from main's arguments.
        if (named)
            QSKIP("the test cannot give a Windows program a command line");
#endif
        QTemporaryDir dir;
        const QByteArray nativePath = QFile::encodeName(dir.path()) + '/' + name;
        const QString path = dir.filePath(QString::fromUtf8(name));
        if (!content.isNull()) {
            std::FILE *file = std::fopen(nativePath.constData(), "wb");
            QVERIFY(file && std::fwrite(content.constData(), 1, size_t(content.size()), file) == size_t(content.size()));
            std::fclose(file);
        }
        setCommandLine(named ? nativePath : QByteArray());
        const auto restore = qScopeGuard([] { setCommandLine({}); });

        MessageBoxAnswer box;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(50); // the start-up load runs once the window is on screen
        if (content.isNull()) {
            QTRY_VERIFY(box.answered());
            verifyErrorBox(box.seen, path, loadFailure(path));
            QVERIFY(box.seen.windowShown);
        } else {
            QVERIFY(!box.answered());
        }
        QCOMPARE(form.hyou->cell(1, 1), firstCell);
        QCOMPARE(form.hyou->cell(7, 1), QByteArray(named && !content.isNull() ? "g" : ""));
        QCOMPARE(form.Edit->ansiText(), firstCell);
    }
};

KELMORA_TEST_MAIN(TestMenu)
#include "tst_menu.moc"

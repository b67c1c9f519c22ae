#include "TestMain.h"

#include "Unit1.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>


namespace {

// What a modal box showed before the test closed it.
struct Box
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Answers the next modal message box once it is open (a file dialog may come first).
void answerMessageBox(Box &seen)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())};
        box->accept();
        poll->stop();
        poll->deleteLater();
    });
    poll->start();
}

// Answers the next file dialog, once it is open, with a name typed into its
// own name field, or cancels it when the name is empty. A dialog that is still
// reading its folder may stay open, so the answer is repeated until it closes.
void answerFileDialog(const QString &name, QString *offered = nullptr)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=, answered = false]() mutable {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!answered) {
            answered = true;
            if (offered)
                *offered = dialog->selectedFiles().value(0);
            QObject::connect(dialog, &QDialog::finished, poll, [poll] {
                poll->stop();
                poll->deleteLater();
            });
        }
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameField);
        nameField->setText(name);
        static_cast<QDialog *>(dialog)->accept(); // runs the file dialog's own checks
    });
    poll->start();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void showAndActivate(TForm1 &form)
{
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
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
    }

    void saveAndLoadFromEveryPlace()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath("sales.txt");
        TForm1 form;
        form.hyou->setCell(1, 1, "\x8f\xa4\x95\x69");
        form.hyou->setCell(7, 99, "done");

        showAndActivate(form);
        QWidget *focus = how == "edit" ? static_cast<QWidget *>(form.Edit) : form.hyou;
        const auto run = [&](TMenuItem *item, Qt::Key key) {
            // The offscreen platform leaves a closed dialog active; a desktop gives the
            // activation back to the window, as this does.
            QApplication::setActiveWindow(&form);
            focus->setFocus();
            answerFileDialog(path);
            if (how == "menu")
                item->trigger();
            else
                QTest::keyClick(focus, key, Qt::ControlModifier);
        };

        run(form.S1, Qt::Key_S);
        QCOMPARE(readAll(path), QByteArray("\x8f\xa4\x95\x69,,,,,,\r\n") + QByteArray(",,,,,,\r\n").repeated(97)
                                    + ",,,,,,done\r\n");

        form.hyou->setCell(1, 1, "changed");
        form.hyou->setCell(2, 2, "changed");
        run(form.L1, Qt::Key_L);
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
        form.hyou->setCell(3, 3, "kept");
        form.Edit->setText("typed");
        answerFileDialog({});
        form.S1->trigger();
        answerFileDialog({});
        form.L1->trigger();
        QCOMPARE(form.hyou->cell(3, 3), QByteArray("kept"));
        QCOMPARE(form.Edit->text(), QStringLiteral("typed"));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void secondSaveOffersTheFirstNameAndOverwrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sales.txt");
        TForm1 form;
        form.hyou->setCell(1, 1, "first");
        answerFileDialog(path);
        form.S1->trigger();

        form.hyou->setCell(1, 1, "second");
        QString offered;
        answerFileDialog(path, &offered);
        form.S1->trigger();
        QCOMPARE(offered, path);
        QVERIFY(readAll(path).startsWith("second,"));
    }

    void failedLoadShowsTheErrorAndKeepsEverything()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing.txt");
        TForm1 form;
        form.hyou->setCell(1, 1, "kept");
        form.Edit->setText("typed");
        Box seen;
        answerFileDialog(path);
        answerMessageBox(seen);
        form.L1->trigger();
        QCOMPARE(seen.caption, QStringLiteral("Kelmora"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, 1);
        QVERIFY2(seen.text.contains(path) && seen.text.contains("開けません"), qPrintable(seen.text));
        QCOMPARE(form.hyou->cell(1, 1), QByteArray("kept"));
        QCOMPARE(form.Edit->text(), QStringLiteral("typed"));
    }

    void failedSaveShowsTheError()
    {
        TForm1 form;
        Box seen;
        answerFileDialog("/dev/full");
        answerMessageBox(seen);
        form.S1->trigger();
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QVERIFY2(seen.text.contains("/dev/full"), qPrintable(seen.text));
    }

    void versionBox()
    {
        TForm1 form;
        Box seen;
        answerMessageBox(seen);
        form.V1->trigger();
        QCOMPARE(seen.text, QStringLiteral("Kelmora(Yahoo!Auctions用)\u30001.00"));
        QCOMPARE(seen.caption, QStringLiteral("Kelmora"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, 1);
    }

    void menusAndShortcuts()
    {
        TForm1 form;
        const QList<QAction *> bar = form.MainMenu1->actions();
        QCOMPARE(bar.size(), 2);
        QCOMPARE(bar[0]->text(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(bar[1]->text(), QStringLiteral("ヘルプ(&H)"));
        const QList<QAction *> file = form.File1->menu()->actions();
        QCOMPARE(file.size(), 4);
        QCOMPARE(file[0]->text(), QStringLiteral("セーブ(&S)"));
        QCOMPARE(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(file[1]->text(), QStringLiteral("ロード(&L)"));
        QCOMPARE(file[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QVERIFY(file[2]->isSeparator());
        QCOMPARE(file[3]->text(), QStringLiteral("終了(&X)"));
        QCOMPARE(form.Help1->menu()->actions().value(0)->text(), QStringLiteral("バージョン(&V)"));
    }

    void exitClosesTheWindowAndEndsTheLoop()
    {
        TForm1 form;
        form.show();
        form.hyou->setCell(1, 1, "unsaved");
        QTimer::singleShot(0, form.Exit1, &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form.isVisible());
    }
};

KELMORA_TEST_MAIN(TestMenu)
#include "tst_menu.moc"

// Saves of the table that only a POSIX system can make fail: a full device, a
// limit on the size of the files a process writes, and a saver killed part-way;
// and a save kept waiting by a pipe, during which the window must take nothing
// from the user.
#include "TableCells.h"
#include "FileContents.h"
#include "ProgressShown.h"
#include "Questions.h"
#include "TestMain.h"

#include "base/Exceptions.h"
#include "io/RecoveryCopies.h"
#include "Unit1.h"
#include "LinuxFiles.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestTablePosix : public QObject
{
    Q_OBJECT

private slots:
    void failedLoadLeavesTheTable_data();
    void failedLoadLeavesTheTable();
    void initTestCase()
    {
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    }

    // A save in place killed part-way leaves the file cut off and its old table in a copy,
    // which the program offers at its next start and whenever the file is loaded.
    void offersWhatASaveCutShortLeft_data()
    {
        QTest::addColumn<bool>("atStart");  // else on loading the file
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("firstCell");
        QTest::addColumn<bool>("copyLeft");
        QTest::newRow("at start: load the copy") << true << "読み込む" << QByteArray("old") << true;
        QTest::newRow("at start: keep it for later") << true << "残す" << QByteArray() << true;
        QTest::newRow("at start: delete it") << true << "削除" << QByteArray() << false;
        QTest::newRow("loading the file: load the copy") << false << "読み込む" << QByteArray("old") << true;
        QTest::newRow("loading the file: keep it, and load the file") << false << "残す" << QByteArray("cut") << true;
    }

    void offersWhatASaveCutShortLeft()
    {
        QFETCH(bool, atStart);
        QFETCH(QString, answer);
        QFETCH(QByteArray, firstCell);
        QFETCH(bool, copyLeft);
        QTemporaryDir dir;
        const QString path = dir.filePath("sales.txt");
        QVERIFY(writeFile(path, "old,b,c,d,e,f,g\r\n"));
        // A second hard link makes the save write the file in place.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("link.txt")).constData()), 0);
        const auto clean = qScopeGuard([] {
            for (const RecoveryCopy &copy : FindRecoveryCopies(QString()).copies)
                DeleteRecoveryCopy(copy);
        });
        const pid_t saver = ::fork();
        if (saver == 0) {
            // Past what the copy's record takes.
            const rlimit limit { 4096, 4096 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            save(path, { "cut," + QByteArray(10000, 'x') });
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(saver, &status, 0), saver);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(readFile(path).size(), 4096);
        const RecoveryCopy copy = FindRecoveryCopies(path).copies.value(0);

        Questions questions({ answer, QStringLiteral("キャンセル") });
        TForm1 form;
        if (atStart) {
            form.show();
            QTRY_COMPARE(questions.asked.size(), 1);
        } else {
            form.DoOpen(path);
        }

        verifyQuestion(questions.asked.value(0), QDir::toNativeSeparators(path),
                       { "読み込む(&L)", "残す(&K)", "削除(&D)" }, "読み込む(&L)", "残す(&K)");
        QVERIFY2(questions.asked.value(0).text.contains('"' + QDir::toNativeSeparators(copy.copy) + '"'),
                 qPrintable(questions.asked.value(0).text));
        QCOMPARE(form.hyou->cell(1, 1), firstCell);
        QCOMPARE(form.Edit->ansiText(), firstCell);
        QCOMPARE(FindRecoveryCopies(path).copies.size(), copyLeft ? 1 : 0);
        if (firstCell != "old")
            return;
        // The copy stands for the file, and the table holds what the file does not: unsaved.
        QCOMPARE(form.DSave->FileName(), path);
        bool canClose = true;
        form.FormCloseQuery(canClose);
        QVERIFY(!canClose);
        QCOMPARE(questions.asked.size(), 2);
        QVERIFY2(questions.asked[1].text.contains("保存されていません"), qPrintable(questions.asked[1].text));
        // Saved whole at last, the file needs the copy no more.
        form.DoSave(path);
        QCOMPARE(readFile(path).left(17), QByteArray("old,b,c,d,e,f,g\r\n"));
        QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 0);
    }

    void failedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("fileSizeLimit");  // bytes a process may write to a file; 0: no limit
        QTest::newRow("full device") << "/dev/full" << ENOSPC << 0;
        QTest::newRow("writing over the file stops part-way") << "plain.txt" << EFBIG << 100;
    }

    void failedSaveKeepsThePreviousFile()
    {
        QFETCH(QString, name);
        QFETCH(int, errorCode);
        QFETCH(int, fileSizeLimit);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("plain.txt"), "previous"));
        // 99 lines of six commas at the least: more than the limit lets through.
        TForm1 form;
        const QString path = name.startsWith('/') ? name : dir.filePath(name);
        rlimit previousLimit;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        const auto previousAction = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &previousLimit);
            std::signal(SIGXFSZ, previousAction);
        });
        if (fileSizeLimit > 0) {
            const rlimit limit { rlim_t(fileSizeLimit), previousLimit.rlim_max };
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        try {
            form.DoSave(path);
            QFAIL("the save did not fail");
        } catch (const EInOutError &e) {
            QCOMPARE(e.ErrorCode, errorCode);
            QVERIFY2(e.Message.contains(path), qPrintable(e.Message));
        }
        QCOMPARE(readFile(dir.filePath("plain.txt")), QByteArray("previous"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"plain.txt"});
    }

    // A save that waits for a pipe's reader, as one to a slow disk waits for it: whatever the
    // user does meanwhile reaches neither the table, nor the menus, nor the close box.
    void windowTakesNoInputDuringASave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        TForm1 form;
        // More than the pipe holds, so that the save waits until the reader reads.
        const QByteArray big(1 << 20, 'x');
        ::setCell(form, 1, 1, big);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString shownText = form.Edit->text();

        bool triedAll = false;
        QStringList reached;
        std::thread reading;
        qint64 got = 0;
        // Should a command get through, its dialog is closed again, and noted.
        QTimer closingDialogs;
        QObject::connect(&closingDialogs, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget(); modal && !dynamic_cast<ProgressWindow *>(modal)) {
                reached << modal->windowTitle();
                modal->close();
            }
        });
        closingDialogs.start(50);
        QTimer trying;
        QObject::connect(&trying, &QTimer::timeout, [&] {
            if (triedAll || !shownProgress())
                return;
            triedAll = true;
            QTest::keyClick(form.hyou, Qt::Key_A);
            QTest::keyClicks(form.Edit, "typed");
            QTest::keyClick(form.Edit, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(form.hyou, Qt::Key_L, Qt::ControlModifier);
            form.windowHandle()->close();
            form.close();
            if (!form.isVisible())
                reached << QStringLiteral("closed");
            if (form.Edit->text() != shownText)
                reached << QStringLiteral("typed into the entry box");
            reading = std::thread([reader, &got] {
                char piece[65536];
                for (;;) {
                    pollfd waiting { reader, POLLIN, 0 };
                    ::poll(&waiting, 1, 10000);
                    const ssize_t count = ::read(reader, piece, sizeof piece);
                    if (count <= 0)
                        break;
                    got += count;
                }
            });
        });
        trying.start(50);

        form.DoSave(path);

        if (reading.joinable())
            reading.join();
        ::close(reader);
        QVERIFY(triedAll);
        QCOMPARE(reached, QStringList());
        QVERIFY(form.isVisible());
        QCOMPARE(form.hyou->cell(1, 1), big);
        QCOMPARE(got, big.size() + 99 * 8);
    }

private:
    QTemporaryDir dataHome;
};

namespace {

QByteArrayList tableCells(const TForm1 &form)
{
    return form.Table.cells();
}

} // namespace

void TestTablePosix::failedLoadLeavesTheTable_data()
{
    QTest::addColumn<QString>("source");    // "missing", "fifo", "stalled fifo" or "endless"
    QTest::addColumn<int>("outcome");

    QTest::newRow("missing file") << "missing" << ENOENT;
    QTest::newRow("fifo without a writer fails at once") << "fifo" << ENXIO;
    QTest::newRow("fifo whose writer stalls can be cancelled") << "stalled fifo" << Cancelled;
    QTest::newRow("endless input that memory cannot hold is too large") << "endless" << ENOMEM;
}

void TestTablePosix::failedLoadLeavesTheTable()
{
    QFETCH(QString, source);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString path = source == "endless" ? QStringLiteral("/dev/zero") : dir.filePath("table.txt");
    const QByteArray nativePath = QFile::encodeName(path);
    TForm1 form;
    form.Table.replace(TableRowList(TableRows, QByteArrayList(TableCols, "kept")), QString());
    const QByteArrayList before = tableCells(form);
    const auto load = [&] {
        form.DoLoad(path);
        if (tableCells(form) != before)
            throw EInOutError(0, QString());
    };

    if (source == "endless") {
#ifdef ADDRESS_SPACE_IS_RESERVED
        QSKIP("a limit on the address space cannot be set under the address sanitizer");
#endif
        // Little memory to run out of. The child reads on its one thread: a forked copy of this
        // process cannot paint a progress window, as Qt's painting threads are not copied with it.
        QCOMPARE(outcomeInChild([&] {
                     rlimit limit { 0, 0 };
                     QFile statm("/proc/self/statm");
                     statm.open(QIODevice::ReadOnly);
                     limit.rlim_cur = limit.rlim_max =
                             statm.readAll().split(' ').first().toULongLong() * ::sysconf(_SC_PAGESIZE)
                             + 256 * 1024 * 1024;
                     ::setrlimit(RLIMIT_AS, &limit);
                     TextFile file(path);
                     file.openForReading();
                     file.readLine(',', 7);
                 }, false),
                 outcome);
        return;
    }
    if (source.contains("fifo"))
        QCOMPARE(::mkfifo(nativePath.constData(), 0666), 0);
    // A writer that sends the start of a line and then nothing.
    const int writer = source == "stalled fifo" ? ::open(nativePath.constData(), O_RDWR) : -1;
    if (source == "stalled fifo")
        QVERIFY(writer >= 0 && ::write(writer, "a,b", 3) == 3);
    // A load that waits for a writer, or cannot be cancelled, gets an end of input after a while.
    std::promise<void> loaded;
    std::thread stopper([&nativePath, writer, fifo = source.contains("fifo"), finished = loaded.get_future()] {
        if (!fifo || finished.wait_for(std::chrono::seconds(10)) != std::future_status::timeout)
            return;
        ::close(::open(nativePath.constData(), O_RDWR));
        if (writer >= 0) {
            const ssize_t ended = ::write(writer, "\x1a", 1);
            Q_UNUSED(ended);
        }
    });
    const CancelProgress cancel;
    const int result = outcomeOf(load);
    loaded.set_value();
    stopper.join();
    if (writer >= 0)
        ::close(writer);
    QCOMPARE(result, outcome);
    QCOMPARE(tableCells(form), before);
}

KELMORA_TEST_MAIN(TestTablePosix)
#include "tst_table_posix.moc"

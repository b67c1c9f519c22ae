// File work on Linux as the window runs it: a progress window whose Cancel stops what may be
// stopped, and says why a save waits.
#include "LinuxFiles.h"
#include "ProgressShown.h"
#include "TestMain.h"

#include "widgets/ErrorGuard.h"
#include "widgets/filework/FileWork.h"

class TestFileWorkLinux : public QObject
{
    Q_OBJECT

private slots:
    void cancelledSaveKeepsThePreviousFile();
    void saveToAStalledPipeCanBeCancelled();
    void saveInPlaceOffersNoCancelOnceTheFileIsEmptied();
    void cancelShowsNoErrorBox();
    void waitsForAnotherKelmoraAtTheFile_data();
    void waitsForAnotherKelmoraAtTheFile();
};

void TestFileWorkLinux::cancelledSaveKeepsThePreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, "old\r\n"));
    const QByteArrayList before = snapshot(dir.path());
    const CancelProgress cancel;

    const int outcome = outcomeOf([&] {
        FileWork(nullptr).run([&](FileProgress &progress) {
            TextFile file(path, { .progress = &progress });
            file.rewrite();
            // Slow enough that the progress window shows; bounded, in case it never does.
            for (int i = 0; i < 200; ++i) {
                file.write(longText(64 * 1024));
                QThread::msleep(20);
            }
            file.close();
        });
    });

    QCOMPARE(outcome, Cancelled);
    QCOMPARE(snapshot(dir.path()), before);
}

void TestFileWorkLinux::saveToAStalledPipeCanBeCancelled()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fifo");
    const QByteArray nativePath = QFile::encodeName(path);
    QCOMPARE(::mkfifo(nativePath.constData(), 0666), 0);
    // A reader that never reads: once the pipe is full, a write would wait for ever.
    const int reader = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // Bounded: if the save never offers Cancel, the reader goes after a while.
    std::promise<void> saved;
    std::thread closer([reader, finished = saved.get_future()] {
        finished.wait_for(std::chrono::seconds(10));
        ::close(reader);
    });
    const CancelProgress cancel;

    const int outcome = outcomeOf([&] {
        FileWork(nullptr).run([&](FileProgress &progress) { save(path, { longText(Piece * 16) }, { .progress = &progress }); });
    });
    saved.set_value();
    closer.join();

    QCOMPARE(outcome, Cancelled);
}

// Stopping part-way would leave the file cut off: once it is emptied, only the end of the save
// gives it whole contents again.
void TestFileWorkLinux::saveInPlaceOffersNoCancelOnceTheFileIsEmptied()
{
    const LinkedTable table("old\r\n");
    QVERIFY(table.made);
    const QString &path = table.path;
    const CancelProgress cancel;
    QByteArray expected;

    const int outcome = outcomeOf([&] {
        FileWork(nullptr).run([&](FileProgress &progress) {
            TextFile file(path, { .progress = &progress });
            file.rewrite();

            // Slow enough that the progress window shows.
            for (int i = 0; i < 40; ++i) {
                file.write(longText(64 * 1024));
                expected += longText(64 * 1024);
                QThread::msleep(20);
            }
            file.close();
        });
    });

    QCOMPARE(outcome, 0);
    QCOMPARE(readFile(path), expected);
    QCOMPARE(recoveryFolderEntries(), QStringList());
}

void TestFileWorkLinux::cancelShowsNoErrorBox()
{
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ++boxes;
            box->close();
        }
    });
    closer.start(20);

    ErrorGuard::run([] { throw EAbort(); });

    QCOMPARE(boxes, 0);
}

void TestFileWorkLinux::waitsForAnotherKelmoraAtTheFile_data()
{
    QTest::addColumn<QString>("operation");  // "load" or "save", in place
    QTest::addColumn<bool>("otherWrites");   // else the other process reads
    QTest::addColumn<bool>("cancel");        // else the other process finishes meanwhile

    QTest::newRow("load while another writes in place: cancelled") << "load" << true << true;
    QTest::newRow("load while another writes in place: goes on after it") << "load" << true << false;
    QTest::newRow("save in place while another writes: cancelled") << "save" << true << true;
    QTest::newRow("save in place while another writes: goes on after it") << "save" << true << false;
    QTest::newRow("save in place while another reads: cancelled") << "save" << false << true;
    QTest::newRow("save in place while another reads: goes on after it") << "save" << false << false;
}

// The other Kelmora is a second process that holds the lock a load or an in-place save takes.
void TestFileWorkLinux::waitsForAnotherKelmoraAtTheFile()
{
    QFETCH(QString, operation);
    QFETCH(bool, otherWrites);
    QFETCH(bool, cancel);
    const LinkedTable table("old\r\n");
    QVERIFY(table.made);
    const QString &path = table.path;
    const QByteArray nativePath = QFile::encodeName(path);

    int ready[2], release[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(release), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        ::alarm(20);
        const int fd = ::open(nativePath.constData(), otherWrites ? O_WRONLY : O_RDONLY);
        struct flock lock = {};
        lock.l_type = otherWrites ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
        ::write(ready[1], locked ? "y" : "n", 1);
        char byte;
        ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char answer = 0;
    QCOMPARE(::read(ready[0], &answer, 1), 1);
    QCOMPARE(answer, 'y');
    bool released = false;
    const auto finishOther = [&] {
        if (!std::exchange(released, true))
            ::write(release[1], "r", 1);
    };
    const auto reap = qScopeGuard([&] {
        finishOther();
        ::waitpid(other, nullptr, 0);
        for (int fd : { ready[0], ready[1], release[0], release[1] })
            ::close(fd);
    });
    // The progress window shows while the operation waits: either its Cancel, or, once it is
    // up, the other process finishing.
    std::optional<CancelProgress> cancelling;
    QTimer finishing;
    QString said;
    if (cancel) {
        cancelling.emplace();
    } else {
        QObject::connect(&finishing, &QTimer::timeout, [&] {
            // What it says while the other process still holds the file.
            if (const ProgressWindow *window = shownProgress(); window && !released) {
                said = progressText(*window);
                finishOther();
            }
        });
        finishing.start(50);
    }

    QByteArrayList loaded;
    const int outcome = outcomeOf([&] {
        FileWork(nullptr).run([&](FileProgress &progress) {
            if (operation == "save") {
                save(path, { "new" }, { .progress = &progress });
            } else {
                TextFile file(path, { .progress = &progress });
                file.openForReading();
                loaded = file.readLine(',', 7);
            }
        });
    });

    QCOMPARE(outcome, cancel ? Cancelled : 0);
    // Nothing happened before the other process was done.
    QCOMPARE(released, !cancel);
    QCOMPARE(readFile(path), QByteArray(operation == "save" && !cancel ? "new\r\n" : "old\r\n"));
    if (operation == "load" && !cancel)
        QCOMPARE(loaded, QByteArrayList({ "old" }));
    // The window says why nothing moves.
    if (!cancel)
        QVERIFY2(said.contains(u"別のプログラムが使用中です"_qs), qPrintable(said));
}

KELMORA_TEST_MAIN(TestFileWorkLinux)
#include "tst_filework_linux.moc"

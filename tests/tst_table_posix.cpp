// Saves of the table that only a POSIX system can make fail: a full device, and
// a limit on the size of the files a process writes.
#include "FileContents.h"
#include "TestMain.h"

#include "io/Exceptions.h"
#include "Unit1.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>

class TestTablePosix : public QObject
{
    Q_OBJECT

private slots:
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
};

KELMORA_TEST_MAIN(TestTablePosix)
#include "tst_table_posix.moc"

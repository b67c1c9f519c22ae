// SIGTERM, SIGHUP and SIGINT sent to a real process while it runs file work, on storage slowed by
// scripts/slow-storage.c: a save written in place finishes whole before the program ends; work
// that can stop without loss stops; with nothing running the program ends at once. Each time it
// ends as the signal ends a program that does not handle it.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Enough for a save to take seconds at the slowed rate below.
constexpr qint64 SavedBytes = 3'000'000;
// A bound, should the program never end: far beyond the slowed save.
constexpr int EndsWithinMs = 60'000;
// Time for the work to get under way, so that the signal comes in its middle.
constexpr int UnderWayMs = 500;

// termination_driver, started with extra environment variables; killed if the test leaves it running.
class Driver
{
public:
    Driver(const QStringList &arguments, const QStringList &environment)
    {
        QByteArrayList strings { DRIVER };
        for (const QString &argument : arguments)
            strings.append(QFile::encodeName(argument));
        std::vector<char *> argv;
        for (QByteArray &string : strings)
            argv.push_back(string.data());
        argv.push_back(nullptr);
        QByteArrayList variables;
        for (const QString &variable : environment)
            variables.append(variable.toLocal8Bit());
        for (char **variable = environ; *variable; ++variable)
            variables.append(*variable);
        std::vector<char *> envp;
        for (QByteArray &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        output = ends[0];
        // The signals as a program gets them from a shell that leaves them alone, whatever ctest does.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t handled;
        ::sigemptyset(&handled);
        for (const int number : { SIGTERM, SIGHUP, SIGINT })
            ::sigaddset(&handled, number);
        sigset_t none;
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes, &handled);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        if (::posix_spawn(&pid, DRIVER, &actions, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
    }
    ~Driver()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            ::close(output);
    }
    Q_DISABLE_COPY_MOVE(Driver)

    bool started() const { return pid > 0; }

    // Whether it printed line before the deadline.
    bool says(const QByteArray &line, int withinMs)
    {
        const QDeadlineTimer deadline(withinMs);
        while (!said.split('\n').contains(line)) {
            pollfd readable { output, POLLIN, 0 };
            if (::poll(&readable, 1, int(deadline.remainingTime())) <= 0)
                return false;
            char bytes[256];
            const ssize_t count = ::read(output, bytes, sizeof bytes);
            if (count <= 0)
                return false;
            said.append(bytes, count);
        }
        return true;
    }

    // Its wait status once it has ended, or -1 if it still runs at the deadline.
    int ended(int withinMs)
    {
        const QDeadlineTimer deadline(withinMs);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (deadline.hasExpired())
                return -1;
            QThread::msleep(20);
        }
        pid = -1;
        return status;
    }

    pid_t pid = -1;

private:
    int output = -1;
    QByteArray said;
};

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Storage under folder as slow as a USB stick, with the recovery copies elsewhere.
QStringList slowStorage(const QString &folder, const QString &data)
{
    return { "LD_PRELOAD=" SLOW_STORAGE, "SLOW_FOLDER=" + folder, "SLOW_BYTES_PER_SECOND=1000000",
             "SLOW_SYNC_MS=500", "XDG_DATA_HOME=" + data, "QT_QPA_PLATFORM=offscreen" };
}

bool endedBy(int status, int number)
{
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == number;
}

QString described(int status)
{
    if (status == -1)
        return "still running";
    if (WIFSIGNALED(status))
        return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exited with %1").arg(WEXITSTATUS(status));
}

void addSignalRows()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

} // namespace

class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void nothingRunningEndsAtOnce_data() { addSignalRows(); }
    void nothingRunningEndsAtOnce()
    {
        QFETCH(int, number);
        Driver driver({ "wait" }, { "QT_QPA_PLATFORM=offscreen" });
        QVERIFY(driver.started());
        QVERIFY(driver.says("ready", EndsWithinMs));

        QCOMPARE(::kill(driver.pid, number), 0);

        const int status = driver.ended(EndsWithinMs);
        QVERIFY2(endedBy(status, number), qPrintable(described(status)));
    }

    // Stopping a save in place part-way would leave the file cut off.
    void aSaveInPlaceFinishesWholeFirst_data() { addSignalRows(); }
    void aSaveInPlaceFinishesWholeFirst()
    {
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString table = dir.filePath("tables/table.txt");
        QVERIFY(QDir(dir.path()).mkpath("tables"));
        QVERIFY(writeFile(table, "old\r\n"));
        // A second name makes the save write the file in place.
        const QByteArray link = QFile::encodeName(dir.filePath("link.txt"));
        QCOMPARE(::link(QFile::encodeName(table).constData(), link.constData()), 0);
        Driver driver({ "save", table, QString::number(SavedBytes) },
                      slowStorage(dir.filePath("tables"), dir.filePath("data")));
        QVERIFY(driver.started());
        QVERIFY(driver.says("working", EndsWithinMs));
        QThread::msleep(UnderWayMs);

        QCOMPARE(::kill(driver.pid, number), 0);

        const int status = driver.ended(EndsWithinMs);
        QVERIFY2(endedBy(status, number), qPrintable(described(status)));
        const QByteArray saved = contentsOf(table);
        QCOMPARE(saved.size(), SavedBytes);
        QVERIFY(saved == QByteArray(SavedBytes, 'x'));
        QDir recovery(dir.filePath("data/termination_driver/recovery"));
        QCOMPARE(recovery.entryList(QDir::Files), QStringList());
    }

    // Nothing is lost by stopping these, and a pipe's other end may never move.
    void workThatCanStopStops_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::newRow("a save replacing the file") << "save" << "table.txt";
        QTest::newRow("a save to a pipe nobody reads") << "save" << "fifo";
        QTest::newRow("a load from a pipe that gives nothing") << "load" << "fifo";
    }
    void workThatCanStopStops()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        int otherEnd = -1;
        if (name == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // Held open but never used: a reader that never reads, a writer that never writes.
            otherEnd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(otherEnd >= 0);
        } else {
            QVERIFY(writeFile(path, "old\r\n"));
        }
        QStringList arguments { operation, path };
        if (operation == u"save")
            arguments.append(QString::number(SavedBytes));
        Driver driver(arguments, slowStorage(dir.path(), dir.filePath("data")));
        QVERIFY(driver.started());
        QVERIFY(driver.says("working", EndsWithinMs));
        QThread::msleep(UnderWayMs);

        QCOMPARE(::kill(driver.pid, SIGTERM), 0);

        const int status = driver.ended(EndsWithinMs);
        ::close(otherEnd);
        QVERIFY2(endedBy(status, SIGTERM), qPrintable(described(status)));
        if (name != u"fifo")
            QCOMPARE(contentsOf(path), QByteArray("old\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"

#include "FileContents.h"
#include "ProgressShown.h"
#include "RecoveryFolderContents.h"
#include "TestMain.h"

#include "widgets/Event.h"
#include "widgets/filework/FileWork.h"
#include "base/Exceptions.h"
#include "io/FileNameBytes.h"
#include "widgets/grid/StringGrid.h"
#include "io/RecoveryCopies.h"
#include "io/TextFile.h"
#include "Unit1.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// The sanitizers reserve far more address space than any limit on it a test could set.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SPACE_IS_RESERVED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SPACE_IS_RESERVED 1
#endif
#endif

namespace {

// What is wrong with a failure that should have the given error and name the file; empty when nothing is.
QString failureProblem(const std::optional<EInOutError> &failure, int error, const QString &path)
{
    if (!failure)
        return QStringLiteral("nothing failed");
    if (failure->ErrorCode != error)
        return QStringLiteral("error %1, not %2: %3").arg(failure->ErrorCode).arg(error).arg(failure->Message);
    if (!failure->Message.contains('"' + path + '"'))
        return QStringLiteral("the message does not name the file: ") + failure->Message;
    return QString();
}

// Every entry below a folder, hidden temporary files included, sorted:
// "name: bytes" for a file, "name/" for a folder, "name -> text" for a link.
QByteArrayList snapshot(const QString &root)
{
    QByteArrayList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray name = QFile::encodeName(QDir(root).relativeFilePath(path));
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            char link[PATH_MAX];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), link, sizeof link);
            entries << name + " -> " + QByteArray(link, qMax<ssize_t>(length, 0));
        } else if (info.isDir()) {
            entries << name + "/";
        } else {
            entries << name + ": " + readFile(path);
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

constexpr uid_t Nobody = 65534;

// Outcomes beside the error codes; exit statuses, too.
constexpr int CannotFilter = 251;
constexpr int MessageMissesName = 252;
constexpr int Cancelled = 253;
constexpr int CouldNotBecomeNobody = 254;
constexpr int OtherException = 255;

std::optional<EInOutError> failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EInOutError &error) {
        return error;
    }
    return std::nullopt;
}

// The ErrorCode of the EInOutError an action throws, Cancelled for EAbort, 0 when nothing is thrown.
int outcomeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EInOutError &error) {
        return error.ErrorCode;
    } catch (const EAbort &) {
        return Cancelled;
    }
    return 0;
}

// A 64 KiB tmpfs mounted in a mount namespace of its own, so that nothing
// outside this test sees it. A child process holds the namespace; this process
// reaches the file system through /proc/<child>/root.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &mountPoint)
    {
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QByteArray target = QFile::encodeName(mountPoint);
        m_child = ::fork();
        const int forkError = errno;
        if (m_child == 0) {
            // Only the parent's end may keep the pipe open, or the child would wait for ever.
            ::close(hold[1]);
            int result = 0;
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
                result = errno;
            char byte;
            // Holds the mount until the parent closes its end of the pipe.
            ::_exit(::write(ready[1], &result, sizeof result) == sizeof result && ::read(hold[0], &byte, 1) == 0
                            ? 0
                            : 1);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        int result = forkError;
        if (m_child > 0 && ::read(ready[0], &result, sizeof result) != sizeof result)
            result = ECHILD;
        ::close(ready[0]);
        if (result != 0)
            error = QString::fromLocal8Bit(std::strerror(result));
        else
            path = QStringLiteral("/proc/%1/root%2").arg(m_child).arg(mountPoint);
    }

    ~SmallFileSystem()
    {
        ::close(m_hold);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }

    Q_DISABLE_COPY_MOVE(SmallFileSystem)

    QString path;
    QString error;

private:
    pid_t m_child = -1;
    int m_hold = -1;
};

// Makes the kernel fail the system calls a filter picks, for this process from now on; false when
// it cannot. The filter reads the call's seccomp_data and gives SECCOMP_RET_ERRNO or _ALLOW.
bool failSystemCalls(std::initializer_list<sock_filter> filter)
{
    std::vector<sock_filter> instructions(filter);
    const sock_fprog program { static_cast<unsigned short>(instructions.size()), instructions.data() };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes every call of one system call fail with error.
bool failSystemCall(int call, int error)
{
    return failSystemCalls({
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | __u32(error)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

// Runs an action in a child process, as the user nobody if asked (root ignores permission bits),
// within a time limit. Gives the child's exit status: the ErrorCode of the EInOutError it threw
// (MessageMissesName when its message does not hold named), Cancelled for EAbort, 0 when nothing
// was thrown, -1 when it did not exit by itself. An action that cannot set up exits with
// CannotFilter itself, which no check of the message can turn into MessageMissesName.
int outcomeInChild(const std::function<void()> &action, bool asNobody = true, const QString &named = QString())
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        if (asNobody && ::getuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(CouldNotBecomeNobody);
        try {
            action();
        } catch (const EInOutError &error) {
            ::_exit(error.Message.contains(named) ? error.ErrorCode : MessageMissesName);
        } catch (const EAbort &) {
            ::_exit(Cancelled);
        } catch (...) {
            ::_exit(OtherException);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The bytes of the file with exactly that name, whatever they are as text.
QByteArray readBytes(const QString &path)
{
    const int file = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes(64 * 1024, '\0');
    const ssize_t count = file < 0 ? -1 : ::read(file, bytes.data(), size_t(bytes.size()));
    ::close(file);
    return count < 0 ? QByteArray("<unreadable>") : bytes.left(count);
}

// A table file with a second hard link, which makes a save write in place; its name is the
// system's bytes.
struct LinkedTable
{
    explicit LinkedTable(const QByteArray &contents, const QByteArray &name = "table.txt")
        : path(dir.path() + u'/' + fileNameFromBytes(name))
    {
        const QByteArray native = fileNameToBytes(path);
        const int file = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        made = file >= 0 && ::write(file, contents.constData(), size_t(contents.size())) == contents.size()
                && ::close(file) == 0
                && ::link(native.constData(), QFile::encodeName(dir.filePath("second.txt")).constData()) == 0;
    }
    Q_DISABLE_COPY_MOVE(LinkedTable)

    const QTemporaryDir dir;
    const QString path;
    bool made = false;
};

QByteArray attribute(const QString &path, const char *name)
{
    char value[4096];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray("<none>") : QByteArray(value, size);
}

QByteArrayList tableCells(const TForm1 &form)
{
    QByteArrayList cells;
    for (int row = 1; row <= 99; ++row)
        for (int col = 1; col <= 7; ++col)
            cells << form.hyou->cell(col, row);
    return cells;
}

} // namespace

class TestTextFileLinux : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unfinishedRewriteLeavesTargetAlone_data();
    void unfinishedRewriteLeavesTargetAlone();
    void setsPermissionBits_data();
    void setsPermissionBits();
    void writesThroughSymlinks_data();
    void writesThroughSymlinks();
    void reportsFailures_data();
    void reportsFailures();
    void failedReplacementLeavesNoTemporaryFile();
    void writesDevicesDirectly_data();
    void writesDevicesDirectly();
    void fullFileSystemKeepsPreviousFile_data();
    void fullFileSystemKeepsPreviousFile();
    void refusesWithoutPermission_data();
    void refusesWithoutPermission();
    void savesOverTargets_data();
    void savesOverTargets();
    void unfinishedSaveIsNeitherVisibleNorLeftBehind();
    void cancelledSaveKeepsThePreviousFile();
    void cancelShowsNoErrorBox();
    void saveInPlaceOffersNoCancelOnceTheFileIsEmptied();
    void saveToAStalledPipeCanBeCancelled();
    void unconfirmedSaveSaysItSaved();
    void failedSaveInPlaceSaysWhatBecameOfTheOldContents_data();
    void failedSaveInPlaceSaysWhatBecameOfTheOldContents();
    void messageNamesTheFileAsItIs_data();
    void messageNamesTheFileAsItIs();
    void fileLargerThanMemoryIsRefusedUnread();
    void failedLoadLeavesTheTable_data();
    void failedLoadLeavesTheTable();
    void killedSaveInPlaceLeavesACopy_data();
    void killedSaveInPlaceLeavesACopy();
    void saveKilledWhileCopyingLeavesNoCopyToOffer();
    void recoveryFolderIsTheUsersAlone_data();
    void recoveryFolderIsTheUsersAlone();
    void saveInPlaceNeedsAFolderForTheCopy_data();
    void saveInPlaceNeedsAFolderForTheCopy();
    void keepsNamesByTheirBytes_data();
    void keepsNamesByTheirBytes();
    void refusesANameItCouldNotDecode();
    void waitsForAnotherKelmoraAtTheFile_data();
    void waitsForAnotherKelmoraAtTheFile();

private:
    QTemporaryDir dataHome;
};

void TestTextFileLinux::initTestCase()
{
    // Messages must not depend on the locale: the window is Japanese in every one.
    std::setlocale(LC_ALL, "C");
    // Copies of files written in place go to a folder of the test's own, where the user
    // nobody may write, too.
    QVERIFY(dataHome.isValid());
    QCOMPARE(::chmod(QFile::encodeName(dataHome.path()).constData(), 01777), 0);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
}

void TestTextFileLinux::unfinishedRewriteLeavesTargetAlone_data()
{
    QTest::addColumn<bool>("exists");

    QTest::newRow("existing file") << true;
    QTest::newRow("new file") << false;
}

void TestTextFileLinux::unfinishedRewriteLeavesTargetAlone()
{
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    if (exists)
        QVERIFY(writeFile(path, "old\r\n"));
    const QByteArrayList before = snapshot(dir.path());
    {
        TextFile file(path);
        file.rewrite();
        file.write(longText(Piece * 2));
        file.writeLineEnd();
        QCOMPARE(QFileInfo::exists(path), exists);
        if (exists)
            QCOMPARE(readFile(path), QByteArray("old\r\n"));
    }
    QCOMPARE(snapshot(dir.path()), before);
}

void TestTextFileLinux::setsPermissionBits_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("unnamedFiles");  // whether the file system can make unnamed files

    QTest::newRow("existing file keeps its bits") << true << 022 << 0604 << true;
    QTest::newRow("new file gets 0666 less the umask") << false << 027 << 0640 << true;
    QTest::newRow("existing file keeps its bits, without unnamed files") << true << 022 << 0604 << false;
    QTest::newRow("new file gets 0666 less the umask, without unnamed files") << false << 027 << 0640 << false;
}

void TestTextFileLinux::setsPermissionBits()
{
    QFETCH(bool, exists);
    QFETCH(int, mask);
    QFETCH(int, mode);
    QFETCH(bool, unnamedFiles);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    const QByteArray nativePath = QFile::encodeName(path);
    if (exists) {
        QVERIFY(writeFile(path, "old"));
        QCOMPARE(::chmod(nativePath.constData(), mode_t(mode)), 0);
    }
    const mode_t previousMask = ::umask(mode_t(mask));
    const auto restoreMask = qScopeGuard([previousMask] { ::umask(previousMask); });

    const int outcome = outcomeInChild(
            [&] {
                // O_TMPFILE fails as on a file system without it.
                if (!unnamedFiles
                    && !failSystemCalls({
                            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
                            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
                            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
                            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
                            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                    }))
                    ::_exit(CannotFilter);
                save(path, { "new" });
            },
            false);
    if (outcome == CannotFilter)
        QSKIP("cannot filter system calls here");
    QCOMPARE(outcome, 0);

    struct stat status;
    QCOMPARE(::stat(nativePath.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
    QCOMPARE(snapshot(dir.path()), QByteArrayList { "table.txt: new\r\n" });
}

void TestTextFileLinux::writesThroughSymlinks_data()
{
    // Link texts starting with '/' are taken below the test's folder.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("linkTexts");
    QTest::addColumn<bool>("exists");

    QTest::newRow("absolute link") << QStringList { "link" } << QStringList { "/data/table.txt" } << true;
    QTest::newRow("relative link in another folder")
            << QStringList { "links/link" } << QStringList { "../data/table.txt" } << true;
    QTest::newRow("chain of links") << QStringList { "link", "links/second" }
                                    << QStringList { "links/second", "../data/table.txt" } << true;
    QTest::newRow("link to a file not there yet") << QStringList { "link" } << QStringList { "data/table.txt" }
                                                  << false;
}

void TestTextFileLinux::writesThroughSymlinks()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, linkTexts);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("data"));
    QVERIFY(QDir(dir.path()).mkpath("links"));
    if (exists)
        QVERIFY(writeFile(dir.filePath("data/table.txt"), "old"));
    QByteArrayList expected { "data/", "data/table.txt: new\r\n", "links/" };
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QByteArray text = QFile::encodeName(linkTexts[i].startsWith('/') ? dir.path() + linkTexts[i]
                                                                                : linkTexts[i]);
        QCOMPARE(::symlink(text.constData(), QFile::encodeName(dir.filePath(links[i])).constData()), 0);
        expected << QFile::encodeName(links[i]) + " -> " + text;
    }
    std::sort(expected.begin(), expected.end());

    save(dir.filePath(links.first()), { "new" });

    QCOMPARE(snapshot(dir.path()), expected);
}

void TestTextFileLinux::reportsFailures_data()
{
    // The reason is the window's language, Japanese, in the C locale this runs in, too.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");

    QTest::newRow("name that does not exist") << "missing.txt" << "read" << ENOENT << "見つかりません";
    QTest::newRow("folder that does not exist")
            << "missing/table.txt" << "rewrite" << ENOENT << "見つかりません";
    QTest::newRow("path through a regular file")
            << "table.txt/table.txt" << "rewrite" << ENOTDIR << "フォルダーではありません";
    QTest::newRow("target is a folder") << "folder" << "rewrite" << EISDIR << "はフォルダーです。\n保存するには";
    QTest::newRow("target is a link to a folder") << "folder-link" << "rewrite" << EISDIR << "はフォルダーです。";
    QTest::newRow("link that points to itself") << "loop" << "rewrite" << ELOOP << "シンボリックリンク";
    QTest::newRow("reading a folder") << "folder" << "read" << EISDIR << "はフォルダーです。\n読み込むには";
    QTest::newRow("reading from a folder that does not exist")
            << "missing/table.txt" << "read" << ENOENT << "見つかりません";
    QTest::newRow("reading through a regular file")
            << "table.txt/table.txt" << "read" << ENOTDIR << "フォルダーではありません";
}

void TestTextFileLinux::reportsFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("table.txt"), "kept\r\n"));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(writeFile(dir.filePath("folder/inner.txt"), "kept too\r\n"));
    QCOMPARE(::symlink("folder", QFile::encodeName(dir.filePath("folder-link")).constData()), 0);
    QCOMPARE(::symlink("loop", QFile::encodeName(dir.filePath("loop")).constData()), 0);
    const QByteArrayList before = snapshot(dir.path());
    const QString path = dir.filePath(name);

    const auto failure = failureOf([&] {
        TextFile file(path);
        if (operation == "rewrite") {
            file.rewrite();
        } else {
            file.openForReading();
            file.readLine(',', 1);
        }
    });

    const QString problem = failureProblem(failure, error, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(failure->Message.contains(reason), qPrintable(failure->Message));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestTextFileLinux::failedReplacementLeavesNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");

    const auto failure = failureOf([&] {
        TextFile file(path);
        file.rewrite();
        file.write("new");
        // Someone puts a folder where the file is to go while it is being written.
        QVERIFY(QDir(dir.path()).mkdir("table.txt"));
        file.close();
    });

    const QString problem = failureProblem(failure, EISDIR, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(snapshot(dir.path()), QByteArrayList { "table.txt/" });
}

void TestTextFileLinux::writesDevicesDirectly_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("small write fails on close") << QByteArray("x");
    QTest::newRow("write bigger than the buffer fails at once") << longText(Piece * 2);
}

void TestTextFileLinux::writesDevicesDirectly()
{
    QFETCH(QByteArray, text);
    const QString path = QStringLiteral("/dev/full");
    struct stat before;
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        QSKIP("this machine has no /dev/full device");
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList devicesBefore = QDir("/dev").entryList(all);

    const auto failure = failureOf([&] { save(path, { text }); });

    const QString problem = failureProblem(failure, ENOSPC, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    struct stat after;
    QCOMPARE(::stat("/dev/full", &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(QDir("/dev").entryList(all), devicesBefore);
}

void TestTextFileLinux::fullFileSystemKeepsPreviousFile_data()
{
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("many small lines") << QByteArrayList(2000, longText(100));
    QTest::newRow("one line bigger than the buffer") << QByteArrayList { longText(Piece + 1) };
}

void TestTextFileLinux::fullFileSystemKeepsPreviousFile()
{
    QFETCH(QByteArrayList, lines);
    QTemporaryDir mountPoint;
    const SmallFileSystem fileSystem(mountPoint.path());
    if (fileSystem.path.isEmpty())
        QSKIP(qPrintable("cannot mount a small tmpfs here: " + fileSystem.error));
    const QString path = fileSystem.path + "/table.txt";
    // Leaves room for only the start of the new file.
    const QByteArray previous = longText(40 * 1024);
    QVERIFY(writeFile(path, previous));

    const auto failure = failureOf([&] { save(path, lines); });

    const QString problem = failureProblem(failure, ENOSPC, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(snapshot(fileSystem.path), QByteArrayList { "table.txt: " + previous });
}

void TestTextFileLinux::refusesWithoutPermission_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");

    QTest::newRow("read-only file in a writable folder") << 0777 << 0444;
    QTest::newRow("read-only file in a read-only folder") << 0555 << 0444;
}

void TestTextFileLinux::refusesWithoutPermission()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder");
    const QString path = folder + "/table.txt";
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(writeFile(path, "kept\r\n"));
    // The user nobody must be able to reach the file; only the bits under test may stop it.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    const auto restoreFolder = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    const QByteArrayList before = snapshot(dir.path());

    // The message says why, and that the old file is as it was.
    const int status = outcomeInChild([&] { save(path, { "new" }); }, true,
                                      QStringLiteral("は読み取り専用のため、保存できません。\n元のファイルはそのままです。"));

    QCOMPARE(status, EACCES);
    QCOMPARE(snapshot(dir.path()), before);
}

void TestTextFileLinux::savesOverTargets_data()
{
    // "file", "new file", "fifo", "fifo whose reader quits", "planted link" or "planted link to nothing"
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("acl");       // as setfacl -m takes it
    QTest::addColumn<QString>("folderAcl"); // the folder's default ACL, as setfacl -d -m takes it
    QTest::addColumn<bool>("xattr");
    QTest::addColumn<bool>("ownedByNobody");
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("inPlace");

    QTest::newRow("private file keeps its mode")
            << "file" << 0600 << "" << "" << false << false << false << 0755 << false << 0 << false;
    QTest::newRow("acl kept") << "file" << 0640 << "u:65534:rw-" << "" << false << false << false << 0755 << false << 0
                              << false;
    QTest::newRow("file without an acl gets none from the folder's default one")
            << "file" << 0640 << "" << "u:65534:rw-" << false << false << false << 0755 << false << 0 << false;
    QTest::newRow("extended attribute kept")
            << "file" << 0644 << "" << "" << true << false << false << 0755 << false << 0 << false;
    QTest::newRow("owner and group kept when root saves another user's file")
            << "file" << 0644 << "" << "" << false << true << false << 0755 << false << 0 << false;
    QTest::newRow("another user's file in a folder the saver may write is written in place")
            << "file" << 0666 << "" << "" << false << false << false << 0777 << true << 0 << true;
    QTest::newRow("hard-linked target written in place")
            << "file" << 0644 << "" << "" << false << false << true << 0755 << false << 0 << true;
    QTest::newRow("writable file in an unwritable folder written in place")
            << "file" << 0666 << "" << "" << false << true << false << 0555 << true << 0 << true;
    QTest::newRow("new file in an unwritable folder fails naming the folder")
            << "new file" << 0 << "" << "" << false << false << false << 0555 << true << EACCES << false;
    QTest::newRow("fifo without a reader fails at once")
            << "fifo" << 0666 << "" << "" << false << false << false << 0755 << false << ENXIO << false;
    QTest::newRow("fifo whose reader quits fails and the process lives")
            << "fifo whose reader quits" << 0666 << "" << "" << false << false << false << 0755 << false << EPIPE
            << false;
    QTest::newRow("link planted by another user in a shared folder refused")
            << "planted link" << 0644 << "" << "" << false << false << false << 01777 << false << EACCES << false;
    QTest::newRow("link to nothing yet planted by another user in a shared folder refused")
            << "planted link to nothing" << 0644 << "" << "" << false << false << false << 01777 << false << EACCES
            << false;
}

void TestTextFileLinux::savesOverTargets()
{
    QFETCH(QString, target);
    QFETCH(int, fileMode);
    QFETCH(QString, acl);
    QFETCH(QString, folderAcl);
    QFETCH(bool, xattr);
    QFETCH(bool, ownedByNobody);
    QFETCH(bool, hardLink);
    QFETCH(int, folderMode);
    QFETCH(bool, asNobody);
    QFETCH(int, error);
    QFETCH(bool, inPlace);
    if ((asNobody || ownedByNobody || target.startsWith("planted")) && ::getuid() != 0)
        QSKIP("acting as another user needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString folder = dir.filePath("folder");
    const QString path = folder + "/table.txt";
    const QByteArray nativePath = QFile::encodeName(path);
    const auto restoreFolder = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

    if (target.startsWith("planted")) {
        QFile setting("/proc/sys/fs/protected_symlinks");
        if (!setting.open(QIODevice::ReadOnly) || setting.readAll().trimmed() != "1")
            QSKIP("the kernel does not protect links here (fs.protected_symlinks is not 1)");
        const QString victim = dir.filePath("victim.txt");
        const QByteArray victimBytes = target == "planted link" ? "victim's own\r\n" : "<unreadable>";
        if (target == "planted link")
            QVERIFY(writeFile(victim, victimBytes));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        const QByteArray linkText = QFile::encodeName(victim);
        QCOMPARE(outcomeInChild([&] {
                     if (::symlink(linkText.constData(), nativePath.constData()) != 0)
                         throw EInOutError(errno, QString());
                 }),
                 0);
        QCOMPARE(outcomeInChild([&] { save(path, { "new" }); }, false), error);
        QCOMPARE(readFile(victim), victimBytes);
        return;
    }

    if (target.startsWith("fifo")) {
        QCOMPARE(::mkfifo(nativePath.constData(), 0666), 0);
        pid_t reader = -1;
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        if (target == "fifo whose reader quits") {
            reader = ::fork();
            if (reader == 0) {
                // Open without waiting for the writer, take one byte, quit.
                const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK);
                ::write(ready[1], "r", 1);
                pollfd input { fd, POLLIN, 0 };
                char byte;
                ::_exit(fd >= 0 && ::poll(&input, 1, 10000) == 1 && ::read(fd, &byte, 1) == 1 ? 0 : 1);
            }
            char byte;
            QCOMPARE(::read(ready[0], &byte, 1), 1);
        }
        ::close(ready[0]);
        ::close(ready[1]);
        // More than a pipe holds, so that the writing meets the reader's end.
        QCOMPARE(outcomeInChild([&] { save(path, { longText(Piece * 4) }); }, false), error);
        if (reader > 0) {
            int status = 0;
            QCOMPARE(::waitpid(reader, &status, 0), reader);
        }
        return;
    }

    if (target == "new file") {
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        QCOMPARE(outcomeInChild([&] { save(path, { "new" }); }, asNobody, '"' + folder + '"'), error);
        QCOMPARE(snapshot(folder), QByteArrayList());
        return;
    }

    QVERIFY(writeFile(path, "old\r\n"));
    QCOMPARE(::chmod(nativePath.constData(), mode_t(fileMode)), 0);
    for (const auto &[aclText, arguments] : { std::pair { acl, QStringList { "-m", acl, path } },
                                              std::pair { folderAcl, QStringList { "-d", "-m", folderAcl, folder } } }) {
        if (aclText.isEmpty())
            continue;
        const int status = QProcess::execute("setfacl", arguments);
        if (status < 0)
            QSKIP("setfacl is not installed");
        QCOMPARE(status, 0);
    }
    if (xattr)
        QCOMPARE(::setxattr(nativePath.constData(), "user.origin", "auction", 7, 0), 0);
    if (ownedByNobody)
        QCOMPARE(::chown(nativePath.constData(), Nobody, Nobody), 0);
    if (hardLink)
        QCOMPARE(::link(nativePath.constData(), QFile::encodeName(folder + "/second.txt").constData()), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    struct stat before;
    QCOMPARE(::stat(nativePath.constData(), &before), 0);
    const QByteArray aclBefore = attribute(path, "system.posix_acl_access");
    const QByteArray xattrBefore = attribute(path, "user.origin");

    QCOMPARE(outcomeInChild([&] { save(path, { "new" }); }, asNobody), error);

    struct stat after;
    QCOMPARE(::stat(nativePath.constData(), &after), 0);
    QCOMPARE(readFile(path), QByteArray("new\r\n"));
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(attribute(path, "system.posix_acl_access"), aclBefore);
    QCOMPARE(attribute(path, "user.origin"), xattrBefore);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    const QStringList names = hardLink ? QStringList { "second.txt", "table.txt" } : QStringList { "table.txt" };
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), names);
}

void TestTextFileLinux::unfinishedSaveIsNeitherVisibleNorLeftBehind()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, "old\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    const QByteArrayList before = snapshot(dir.path());
    int written[2];
    QCOMPARE(::pipe(written), 0);

    const pid_t saver = ::fork();
    if (saver == 0) {
        TextFile file(path);
        file.rewrite();
        file.write(longText(Piece * 3));
        ::write(written[1], "w", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    QCOMPARE(::read(written[0], &byte, 1), 1);
    ::close(written[0]);
    ::close(written[1]);
    // Mid-save, nobody but the owner may read what is being written.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QVERIFY2(!(info.permissions() & (QFile::ReadGroup | QFile::ReadOther)), qPrintable(info.fileName()));
    }
    // A save killed in the middle leaves the folder as it was.
    QCOMPARE(::kill(saver, SIGKILL), 0);
    QCOMPARE(::waitpid(saver, nullptr, 0), saver);
    QCOMPARE(snapshot(dir.path()), before);
}

void TestTextFileLinux::cancelledSaveKeepsThePreviousFile()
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

void TestTextFileLinux::saveToAStalledPipeCanBeCancelled()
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
void TestTextFileLinux::saveInPlaceOffersNoCancelOnceTheFileIsEmptied()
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

void TestTextFileLinux::cancelShowsNoErrorBox()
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

void TestTextFileLinux::unconfirmedSaveSaysItSaved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");

    const pid_t saver = ::fork();
    if (saver == 0) {
        // The folder is opened first, into the lowest free descriptor; syncing it fails.
        const int folder = ::dup(0);
        ::close(folder);
        if (!failSystemCalls({
                    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 3),
                    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(folder), 0, 1),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            }))
            ::_exit(CannotFilter);
        try {
            save(path, { "new" });
        } catch (const EInOutError &error) {
            ::_exit(error.ErrorCode == EIO && error.Message.contains("保存しました") ? 0 : 1);
        }
        ::_exit(3);
    }
    int status = 0;
    QCOMPARE(::waitpid(saver, &status, 0), saver);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == CannotFilter)
        QSKIP("cannot filter system calls here");
    // 1: the message did not say the table was saved; 3: nothing failed.
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readFile(path), QByteArray("new\r\n"));
}

void TestTextFileLinux::failedSaveInPlaceSaysWhatBecameOfTheOldContents_data()
{
    QTest::addColumn<QString>("stop");  // "file size limit" or "no truncation"
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("said");

    QTest::newRow("stopped part-way: the old contents are written back")
            << "file size limit" << QByteArray("old\r\n") << EFBIG << "元の内容に戻しました";
    QTest::newRow("no copy of the old contents: nothing is written")
            << "file size limit" << longText(10000) << EFBIG << "元の内容はそのままです";
    QTest::newRow("not emptied: the old contents are kept")
            << "no truncation" << QByteArray("old\r\n") << EIO << "元の内容はそのままです";
}

void TestTextFileLinux::failedSaveInPlaceSaysWhatBecameOfTheOldContents()
{
    QFETCH(QString, stop);
    QFETCH(QByteArray, old);
    QFETCH(int, error);
    QFETCH(QString, said);
    const LinkedTable table(old);
    QVERIFY(table.made);
    const QString &path = table.path;

    const int outcome = outcomeInChild(
            [&] {
                if (stop == "file size limit") {
                    // The process may not make a file bigger than this, which the copy's record fits.
                    const rlimit limit { 4096, 4096 };
                    std::signal(SIGXFSZ, SIG_IGN);
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                } else if (!failSystemCall(__NR_ftruncate, EIO)) {
                    ::_exit(CannotFilter);
                }
                save(path, { longText(10000) });
            },
            false, said);
    if (outcome == CannotFilter)
        QSKIP("cannot filter system calls here");

    QCOMPARE(outcome, error);
    QCOMPARE(readFile(path), old);
    QCOMPARE(recoveryFolderEntries(), QStringList());
}

void TestTextFileLinux::messageNamesTheFileAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("%1 in the name") << "sales%1.txt";
    QTest::newRow("%2 in the name") << "sales%2.txt";
    QTest::newRow("%3 in the name, the folder's place in the message") << "sales%3.txt";
}

void TestTextFileLinux::messageNamesTheFileAsItIs()
{
    QFETCH(QString, name);
    if (::getuid() != 0)
        QSKIP("acting as another user needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString folder = dir.filePath("folder");
    const auto restoreFolder = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QString path = folder + '/' + name;

    // The folder refuses the new file: the message names the file and the folder.
    QCOMPARE(outcomeInChild([&] { save(path, { "new" }); }, true, '"' + path + '"'), EACCES);
    QCOMPARE(outcomeInChild([&] { save(path, { "new" }); }, true, '"' + folder + '"'), EACCES);
}

void TestTextFileLinux::fileLargerThanMemoryIsRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sparse: it takes no room on the disk.
    QVERIFY(file.resize(qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) + 1));
    file.close();

    const int outcome = outcomeInChild(
            [&] {
                // Reading it would fail differently.
                if (!failSystemCall(__NR_read, EIO))
                    ::_exit(CannotFilter);
                TextFile table(path);
                table.openForReading();
                table.readLine(',', 7);
            },
            false, QStringLiteral("大きすぎて"));
    if (outcome == CannotFilter)
        QSKIP("cannot filter system calls here");

    QCOMPARE(outcome, ENOMEM);
}

void TestTextFileLinux::failedLoadLeavesTheTable_data()
{
    QTest::addColumn<QString>("source");    // "missing", "fifo", "stalled fifo" or "endless"
    QTest::addColumn<int>("outcome");

    QTest::newRow("missing file") << "missing" << ENOENT;
    QTest::newRow("fifo without a writer fails at once") << "fifo" << ENXIO;
    QTest::newRow("fifo whose writer stalls can be cancelled") << "stalled fifo" << Cancelled;
    QTest::newRow("endless input that memory cannot hold is too large") << "endless" << ENOMEM;
}

void TestTextFileLinux::failedLoadLeavesTheTable()
{
    QFETCH(QString, source);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString path = source == "endless" ? QStringLiteral("/dev/zero") : dir.filePath("table.txt");
    const QByteArray nativePath = QFile::encodeName(path);
    TForm1 form;
    for (int row = 1; row <= 99; ++row)
        for (int col = 1; col <= 7; ++col)
            form.hyou->setCell(col, row, "kept");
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

void TestTextFileLinux::killedSaveInPlaceLeavesACopy_data()
{
    QTest::addColumn<QByteArray>("name");  // the system's bytes
    QTest::newRow("short name") << QByteArray("table.txt");
    QTest::newRow("255-byte name") << QByteArray(251, 'n') + ".txt";
    QTest::newRow("255-byte Japanese name") << QString(85, u'表').toUtf8();
    QTest::newRow("shift_jis name, as a zip made on Windows leaves it")
            << QByteArray("\x94\x84\x82\xe8\x8f\xe3\x82\xb0.txt");
}

void TestTextFileLinux::killedSaveInPlaceLeavesACopy()
{
    QFETCH(QByteArray, name);
    const LinkedTable table("old\r\n", name);
    QVERIFY(table.made);
    const QString &path = table.path;
    const auto clean = qScopeGuard([] { QDir(recoveryFolder()).removeRecursively(); });
    // A file whose long name differs only at its end has a copy of its own.
    const LinkedTable alike("other\r\n", QByteArray(250, 'n') + "2.txt");
    QVERIFY(alike.made);
    // The system kills the saver once the file reaches 1000 bytes: a kill part-way, at a known place.
    const auto killedSave = [](const QString &file) {
        return outcomeInChild(
                [&] {
                    const rlimit limit { 1000, 1000 };
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    save(file, { longText(10000) });
                },
                false);
    };
    QCOMPARE(killedSave(alike.path), -1);

    QCOMPARE(killedSave(path), -1);

    QCOMPARE(readBytes(path).size(), 1000);
    const QList<RecoveryCopy> copies = FindRecoveryCopies(path).copies;
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().file, path);
    QCOMPARE(readFile(copies.first().copy), QByteArray("old\r\n"));
    QVERIFY2(copies.first().description().contains('"' + path + '"'), qPrintable(copies.first().description()));
    // Every name fits the shortest limit a home's file system is likely to have (eCryptfs: 143 bytes).
    for (const QString &entry : recoveryFolderEntries())
        QVERIFY2(fileNameToBytes(entry).size() <= 143 - qsizetype(std::strlen(PartialCopySuffix)), qPrintable(entry));

    QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 2);

    // Saved whole afterwards, the file needs its copy no more; the other file's stays.
    save(path, { "new" });
    QCOMPARE(FindRecoveryCopies(path).copies.size(), 0);
    QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 1);
    QCOMPARE(recoveryFolderEntries().size(), 2);
}

// Killed while the old contents are copied, a save leaves the file as it was and nothing that
// could be taken for a whole copy of it.
void TestTextFileLinux::saveKilledWhileCopyingLeavesNoCopyToOffer()
{
    const LinkedTable table(longText(10000));
    QVERIFY(table.made);
    const QString &path = table.path;
    const auto clean = qScopeGuard([] { QDir(recoveryFolder()).removeRecursively(); });

    QCOMPARE(outcomeInChild(
                     [&] {
                         const rlimit limit { 1000, 1000 };
                         ::setrlimit(RLIMIT_FSIZE, &limit);
                         save(path, { "new" });
                     },
                     false),
             -1);

    QCOMPARE(readFile(path), longText(10000));
    QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 0);
    // Nothing left is named as a whole copy is: only the record and the part copied.
    const QStringList left = recoveryFolderEntries();
    QCOMPARE(left.size(), 2);
    QVERIFY2(left[0].endsWith(".partial") && left[1].endsWith(".path"), qPrintable(left.join(' ')));
    save(path, { "new" });
    QCOMPARE(recoveryFolderEntries(), QStringList());
}

void TestTextFileLinux::recoveryFolderIsTheUsersAlone_data()
{
    QTest::addColumn<int>("mask");     // the umask
    QTest::addColumn<int>("before");   // the folders' mode before; 0 where there are none
    QTest::addColumn<bool>("saving");  // else only looking for copies, as every start does
    QTest::newRow("umask 000") << 0 << 0 << true;
    QTest::newRow("umask 022") << 022 << 0 << true;
    QTest::newRow("umask 077") << 077 << 0 << true;
    QTest::newRow("made open to all by an earlier version") << 022 << 0777 << true;
    QTest::newRow("left open to others, then looked through") << 022 << 0755 << false;
}

// The recovery folder and the program's folder above it.
void TestTextFileLinux::recoveryFolderIsTheUsersAlone()
{
    QFETCH(int, mask);
    QFETCH(int, before);
    QFETCH(bool, saving);
    const LinkedTable table("old\r\n");
    QVERIFY(table.made);
    const QByteArray folder = fileNameToBytes(recoveryFolder());
    const QByteArray program = folder.left(folder.lastIndexOf('/'));
    const auto clean = qScopeGuard([&program] { QDir(QFile::decodeName(program)).removeRecursively(); });
    if (before) {
        QVERIFY(QDir().mkpath(recoveryFolder()));
        QCOMPARE(::chmod(folder.constData(), mode_t(before)), 0);
        QCOMPARE(::chmod(program.constData(), mode_t(before)), 0);
    }

    QCOMPARE(outcomeInChild(
                     [&] {
                         ::umask(mode_t(mask));
                         if (saving)
                             save(table.path, { "new" });
                         else
                             FindRecoveryCopies(QString());
                     },
                     false),
             0);

    for (const QByteArray &made : { folder, program }) {
        struct stat status;
        QCOMPARE(::stat(made.constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
    }
    QCOMPARE(readFile(table.path), saving ? QByteArray("new\r\n") : QByteArray("old\r\n"));
}

void TestTextFileLinux::saveInPlaceNeedsAFolderForTheCopy_data()
{
    QTest::addColumn<QString>("home");      // "unset", "file", "missing", "read-only" or "folder"
    QTest::addColumn<QByteArray>("dataHome");  // XDG_DATA_HOME; unset when empty
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("says");
    const QString noHome = QStringLiteral("ホームフォルダーがありません");
    QTest::newRow("HOME unset") << "unset" << QByteArray() << ENOENT << noHome;
    QTest::newRow("HOME a file") << "file" << QByteArray() << ENOENT << noHome;
    QTest::newRow("HOME missing") << "missing" << QByteArray() << ENOENT << noHome;
    QTest::newRow("HOME the user may not write") << "read-only" << QByteArray() << EACCES
                                                 << QStringLiteral("アクセスが拒否されました");
    QTest::newRow("relative XDG_DATA_HOME") << "folder" << QByteArray("data") << EINVAL
                                            << QStringLiteral("XDG_DATA_HOME が絶対パスではありません");
}

void TestTextFileLinux::saveInPlaceNeedsAFolderForTheCopy()
{
    QFETCH(QString, home);
    QFETCH(QByteArray, dataHome);
    QFETCH(int, error);
    QFETCH(QString, says);
    if (home == "read-only" && ::getuid() != 0)
        QSKIP("acting as another user needs root");
    const LinkedTable table("old\r\n");
    QVERIFY(table.made);
    // Where the program runs, which a relative name would fill; open to the user nobody too.
    QTemporaryDir place;
    QCOMPARE(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(table.dir.path()).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(table.path).constData(), 0666), 0);
    QVERIFY(writeFile(place.filePath("file"), "not a folder"));
    QVERIFY(QDir(place.path()).mkdir("folder"));
    QVERIFY(QDir(place.path()).mkdir("read-only"));

    const int outcome = outcomeInChild(
            [&] {
                if (::chdir(QFile::encodeName(place.path()).constData()) != 0)
                    ::_exit(OtherException);
                if (home == "unset")
                    ::unsetenv("HOME");
                else
                    ::setenv("HOME", QFile::encodeName(place.filePath(home)).constData(), 1);
                if (dataHome.isEmpty())
                    ::unsetenv("XDG_DATA_HOME");
                else
                    ::setenv("XDG_DATA_HOME", dataHome.constData(), 1);
                save(table.path, { "new" });
            },
            home == "read-only", says);

    QCOMPARE(outcome, error);
    QCOMPARE(readFile(table.path), QByteArray("old\r\n"));
    QCOMPARE(snapshot(place.path()), QByteArrayList({ "file: not a folder", "folder/", "read-only/" }));
}

void TestTextFileLinux::waitsForAnotherKelmoraAtTheFile_data()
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
void TestTextFileLinux::waitsForAnotherKelmoraAtTheFile()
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

void TestTextFileLinux::keepsNamesByTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("utf-8 name") << QByteArray("\xe5\xa3\xb2\xe4\xb8\x8a.txt");
    QTest::newRow("shift_jis name, as a zip made on Windows leaves it")
            << QByteArray("\x94\x84\x82\xe8\x8f\xe3\x82\xb0.txt");
    QTest::newRow("latin-1 name") << QByteArray("caf\xe9.txt");
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80" "b.txt");
    QTest::newRow("an encoded surrogate, which is not utf-8") << QByteArray("\xed\xb2\x80.txt");
}

void TestTextFileLinux::keepsNamesByTheirBytes()
{
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    const QString path = dir.path() + '/' + fileNameFromBytes(name);

    save(path, { "new" });

    QCOMPARE(fileNameToBytes(fileNameFromBytes(name)), name);
    const QByteArray nativePath = QFile::encodeName(dir.path()) + '/' + name;
    // One file, under exactly that name (Qt's own listing leaves out names it cannot decode).
    QCOMPARE(std::distance(std::filesystem::directory_iterator(QFile::encodeName(dir.path()).toStdString()),
                           std::filesystem::directory_iterator()),
             1);
    std::FILE *file = std::fopen(nativePath.constData(), "rb");
    QVERIFY(file);
    char bytes[16] = {};
    const size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    QCOMPARE(QByteArray(bytes, qsizetype(count)), QByteArray("new\r\n"));
    TextFile loaded(path);
    loaded.openForReading();
    QCOMPARE(loaded.readLine(',', 7), QByteArrayList({ "new" }));
}

// A name with U+FFFD is how Qt shows a name it could not decode: not the file the user chose.
void TestTextFileLinux::refusesANameItCouldNotDecode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sales\uFFFD.txt"_qs);

    const auto failure = failureOf([&] { save(path, { "new" }); });

    QVERIFY(failure);
    QCOMPARE(failure->ErrorCode, EILSEQ);
    QVERIFY2(failure->Message.contains(u"使えない文字"_qs), qPrintable(failure->Message));
    QCOMPARE(snapshot(dir.path()), QByteArrayList());
}

KELMORA_TEST_MAIN(TestTextFileLinux)
#include "tst_textfile_linux.moc"

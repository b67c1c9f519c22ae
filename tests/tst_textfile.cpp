/*
 * Checks TextFile against real files: how it splits lines and fields, which bytes it writes, and
 * what remains on disk when a write fails or is abandoned. Tests that write mostly go through
 * save, which runs rewrite, write, writeLineEnd and close in that order, and then compare a
 * snapshot of the whole folder, so that changed neighbours and leftover temporary files show as
 * well. Failures arrive as EInOutError, whose code and full message are compared. Conditions that
 * would disturb the test process, such as a full file system or another user, are set up in child
 * processes.
 */
#include "Exceptions.h"
#include "TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In these formats %1 is the file name and %2 the system's error text. Which one a failure uses
// tells the step that failed, so tests compare the whole message.
const char OpenFailed[] = "ファイル \"%1\" を開けません: %2";
const char CreateFailed[] = "ファイル \"%1\" を作成できません: %2";
const char WriteFailed[] = "ファイル \"%1\" に書き込めません: %2";
const char ReadFailed[] = "ファイル \"%1\" を読み込めません: %2";
const char SaveFailed[] = "ファイル \"%1\" を保存できません: %2";

QString message(const QString &format, const QString &fileName, int error)
{
    // The two-argument arg replaces both places in one pass, so a "%2" inside a file name is left
    // alone.
    return format.arg(fileName, QString::fromLocal8Bit(std::strerror(error)));
}

// Text of the given size with LF bytes in it, which must stay inside the line.
QByteArray longText(qsizetype size)
{
    QByteArray text(size, 'x');
    // Puts an LF at index 99, 199 and so on. A text of 100 bytes thus ends in LF, and a shorter
    // one has none.
    for (qsizetype i = 99; i < size; i += 100)
        text[i] = '\n';
    return text;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The flush comes before the result is given, so that bytes the system refuses make this false
    // instead of being lost when the file closes.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
            && file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from comparing equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every entry below a folder, hidden temporary files included, sorted:
// "name: bytes" for a file, "name/" for a folder, "name -> text" for a link.
QByteArrayList snapshot(const QString &root)
{
    QByteArrayList entries;
    // The System filter brings in links whose target is missing. Without FollowSymlinks the
    // iterator does not descend into linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray name = QFile::encodeName(QDir(root).relativeFilePath(path));
        const QFileInfo info = it.fileInfo();
        // Has to come before isDir, which follows links and would list a link to a folder as a
        // folder.
        if (info.isSymLink()) {
            char link[PATH_MAX];
            // readlink gives the link's text as stored and adds no terminating zero, so the length
            // is needed; on failure it is -1, which becomes an empty text.
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), link, sizeof link);
            entries << name + " -> " + QByteArray(link, qMax<ssize_t>(length, 0));
        } else if (info.isDir()) {
            entries << name + "/";
        } else {
            entries << name + ": " + readFile(path);
        }
    }
    // The iterator promises no order, and snapshots are compared as lists.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Gives a copy of the EInOutError, or nothing when the action finishes. Other exceptions pass
// through to the caller.
std::optional<EInOutError> failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EInOutError &error) {
        return error;
    }
    return std::nullopt;
}

void save(const QString &path, const QByteArrayList &lines)
{
    TextFile file(path);
    file.rewrite();
    for (const QByteArray &line : lines) {
        file.write(line);
        file.writeLineEnd();
    }
    // Without close the target would stay as it was, as unfinishedRewriteLeavesTargetAlone shows.
    // close can throw as well, for text still in the buffer or for putting the new file in place.
    file.close();
}

QByteArray linesWithEnds(const QByteArrayList &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// A 64 KiB tmpfs mounted in a mount namespace of its own, so that nothing
// outside this test sees it. A child process holds the namespace; this process
// reaches the file system through /proc/<child>/root.
class SmallFileSystem
{
public:
    // Leaves either path or error set. The child reports through one pipe whether the mount
    // worked, and waits on the other until the destructor lets it go.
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
        // Saved at once, because later calls may overwrite errno.
        const int forkError = errno;
        if (m_child == 0) {
            // Only the parent's end may keep the pipe open, or the child would wait for ever.
            ::close(hold[1]);
            int result = 0;
            // The mounts are made private first; otherwise the new tmpfs could spread to the
            // namespace the child came from. The chain stops at the first call that fails, so
            // errno belongs to that call.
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
        // A short read means that the child ended before it could report, for which ECHILD stands
        // in. If fork failed there is nothing to read, and result keeps the error of fork.
        if (m_child > 0 && ::read(ready[0], &result, sizeof result) != sizeof result)
            result = ECHILD;
        ::close(ready[0]);
        if (result != 0)
            error = QString::fromLocal8Bit(std::strerror(result));
        else
            path = QStringLiteral("/proc/%1/root%2").arg(m_child).arg(mountPoint);
    }

    // The order matters: closing the pipe ends the child's read, and only then can waitpid return.
    // The other way round both processes would wait for each other.
    ~SmallFileSystem()
    {
        ::close(m_hold);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }

    Q_DISABLE_COPY_MOVE(SmallFileSystem)

    QString path;
    // Empty when the mount worked; otherwise the system's text, which the test gives as its reason
    // for skipping.
    QString error;

private:
    // Stays -1 if the pipes could not be made, and is -1 after a failed fork; in both cases the
    // destructor has no child to wait for.
    pid_t m_child = -1;
    int m_hold = -1;
};

// Runs an action in a child process as the user nobody, because root ignores
// permission bits. Gives the child's exit status: the ErrorCode of the
// EInOutError it threw, 0 when nothing was thrown.
int exitStatusAsNobody(const std::function<void()> &action)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t nobody = 65534;
        // Groups and group id go first, because after setuid the process no longer has the right
        // to change them. When the tests do not run as root, the action runs as the current user.
        if (::getuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(254);
        try {
            action();
        } catch (const EInOutError &error) {
            ::_exit(error.ErrorCode);
        } catch (...) {
            ::_exit(255);
        }
        ::_exit(0);
    }
    // An exit status has 8 bits, enough for the error codes compared here. 254 means that the
    // change of user failed, 255 another exception, and -1 that there was no child or that it did
    // not exit normally.
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// QTest pairs each slot with the one of the same name plus _data and runs it once per row.
class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data();
    void readsLines();
    void readsFields_data();
    void readsFields();
    void writesBytes_data();
    void writesBytes();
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
};

void TestTextFile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");

    // Rows built from this size put a line end, a comma or 0x1a exactly on the edge between two
    // buffers, where a reader that looks at one buffer at a time could miss it.
    const qsizetype piece = TextFile::BufferSize;

    QTest::newRow("cr lf ends a line") << QByteArray("one\r\ntwo\r\n") << QByteArrayList { "one", "two" };
    QTest::newRow("cr alone ends a line") << QByteArray("one\rtwo\r") << QByteArrayList { "one", "two" };
    // The LF right after CR belongs to the line end, the next one to the text: the second line is
    // "\nc".
    QTest::newRow("lone lf is text") << QByteArray("a\nb\r\n\nc") << QByteArrayList { "a\nb", "\nc" };
    QTest::newRow("lf-only file is one line") << QByteArray("a\nb\n") << QByteArrayList { "a\nb\n" };
    // The first CR ends "a", and the following CR LF ends an empty line.
    QTest::newRow("cr cr lf is an empty line") << QByteArray("a\r\r\nb") << QByteArrayList { "a", "", "b" };
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QByteArrayList { "a", "b" };
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << QByteArrayList { "", "", "x" };
    QTest::newRow("empty file") << QByteArray() << QByteArrayList {};
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end.
    QTest::newRow("any byte is text") << QByteArray("\0\xff\t\x1b\r\n", 6)
                                      << QByteArrayList { QByteArray("\0\xff\t\x1b", 4) };
    QTest::newRow("0x1a right after cr lf") << QByteArray("ab\r\n\x1a" "cd\r\n") << QByteArrayList { "ab" };
    // CR has already ended the line when the reader looks for an LF. It must treat the 0x1a there
    // as the end of input and not go on to "cd".
    QTest::newRow("0x1a between cr and lf") << QByteArray("ab\r\x1a\ncd") << QByteArrayList { "ab" };
    QTest::newRow("0x1a first") << QByteArray("\x1a" "ab\r\n") << QByteArrayList {};

    const QByteArray longLine = longText(piece * 5 / 2);
    QTest::newRow("line over several buffers") << longLine + "\r\nend" << QByteArrayList { longLine, "end" };
    // The text fills the first buffer exactly, so CR is at index 0 of the second.
    QTest::newRow("cr first in a buffer")
            << longText(piece) + "\r\nend" << QByteArrayList { longText(piece), "end" };
    // The line ends with the last byte of one buffer, yet the LF that opens the next must still be
    // dropped, or the second line would read "\nend".
    QTest::newRow("cr last in a buffer, lf first in the next")
            << longText(piece - 1) + "\r\nend" << QByteArrayList { longText(piece - 1), "end" };
    // The counterpart to the row above: with no LF to drop, the "e" must not be lost.
    QTest::newRow("cr last in a buffer, text first in the next")
            << longText(piece - 1) + "\rend" << QByteArrayList { longText(piece - 1), "end" };
    QTest::newRow("0x1a inside a line ends the input, however much follows")
            << "ab\x1a" + longText(piece * 2) + "\r\ncd\r\n" << QByteArrayList { "ab" };
    QTest::newRow("0x1a first in a buffer") << longText(piece) + "\x1a" "end" << QByteArrayList { longText(piece) };
}

void TestTextFile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, bytes));

    TextFile file(path);
    file.reset();
    QByteArrayList read;
    // The reads after the last line must keep giving the empty text.
    for (qsizetype i = 0; i < lines.size() + 3; ++i)
        read << file.readLine(',', 1).first();
    QCOMPARE(read, lines + QByteArrayList(3));
}

void TestTextFile::readsFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxFields");
    QTest::addColumn<QByteArrayList>("fields");

    const qsizetype piece = TextFile::BufferSize;

    QTest::newRow("fields split at commas") << QByteArray("a,b,c\r\n") << 7 << QByteArrayList { "a", "b", "c" };
    QTest::newRow("empty fields kept") << QByteArray(",,\r\n") << 7 << QByteArrayList { "", "", "" };
    // A limit of 3 allows two splits; the third field runs to the end of the line.
    QTest::newRow("commas past the last field stay in it") << QByteArray("a,b,c,d\r\n") << 3
                                                           << QByteArrayList { "a", "b", "c,d" };
    QTest::newRow("one field takes the whole line") << QByteArray("a,b\r\n") << 1 << QByteArrayList { "a,b" };
    // There is no list without fields: even an empty line gives one, which is why readsLines can
    // call first() after the end of the input.
    QTest::newRow("empty line is one empty field") << QByteArray("\r\n") << 7 << QByteArrayList { "" };
    QTest::newRow("lone lf is text") << QByteArray("a\nb,c\r\n") << 7 << QByteArrayList { "a\nb", "c" };
    QTest::newRow("0x1a ends the fields") << QByteArray("a,b\x1a,c\r\n") << 7 << QByteArrayList { "a", "b" };
    QTest::newRow("comma first in a buffer") << longText(piece) + ",b\r\n" << 7
                                             << QByteArrayList { longText(piece), "b" };
    QTest::newRow("comma last in a buffer") << longText(piece - 1) + ",b\r\n" << 7
                                            << QByteArrayList { longText(piece - 1), "b" };
    // The middle field has to be put together from several buffers without losing the comma on
    // either side.
    QTest::newRow("field over several buffers") << "a," + longText(piece * 5 / 2) + ",c\r\n" << 7
                                                << QByteArrayList { "a", longText(piece * 5 / 2), "c" };
}

void TestTextFile::readsFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxFields);
    QFETCH(QByteArrayList, fields);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, bytes));

    TextFile file(path);
    file.reset();
    QCOMPARE(file.readLine(',', maxFields), fields);
    // The line end went with the fields: what follows is the end of the input.
    QCOMPARE(file.readLine(',', maxFields), QByteArrayList(1));
}

void TestTextFile::writesBytes_data()
{
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("nothing written gives an empty file") << QByteArrayList {};
    QTest::newRow("empty line") << QByteArrayList { "" };
    // 0x1a, CR and LF are written as they are, although a reader would give them a meaning; the
    // explicit length keeps the zero byte.
    QTest::newRow("bytes as given, no bom") << QByteArrayList { "あ", QByteArray("\0\x1a\n\r\xff", 5) };
    // A line too big for the buffer must not overtake "head", which may still be waiting in it.
    QTest::newRow("line bigger than the buffer between small ones")
            << QByteArrayList { "head", longText(TextFile::BufferSize * 2 + 3), "tail" };
    // Each line takes 702 bytes with its end, 2106000 in all, so line ends fall at many different
    // places in the buffer.
    QTest::newRow("small lines across buffer boundaries") << QByteArrayList(3000, longText(700));
}

void TestTextFile::writesBytes()
{
    QFETCH(QByteArrayList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, "previous content, longer than some of the new ones"));

    save(path, lines);

    // Comparing the folder and not just the file also shows that no temporary file is left.
    QCOMPARE(snapshot(dir.path()), QByteArrayList { "table.txt: " + linesWithEnds(lines) });
}

void TestTextFile::unfinishedRewriteLeavesTargetAlone_data()
{
    QTest::addColumn<bool>("exists");

    QTest::newRow("existing file") << true;
    QTest::newRow("new file") << false;
}

// Leaving the inner block destroys the TextFile without close. The target must be untouched both
// while the text is being written and afterwards.
void TestTextFile::unfinishedRewriteLeavesTargetAlone()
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
        // Twice the buffer size, so the text cannot simply wait in memory until the object is
        // destroyed.
        file.write(longText(TextFile::BufferSize * 2));
        file.writeLineEnd();
        QCOMPARE(QFileInfo::exists(path), exists);
        if (exists)
            QCOMPARE(readFile(path), QByteArray("old\r\n"));
    }
    QCOMPARE(snapshot(dir.path()), before);
}

void TestTextFile::setsPermissionBits_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");

    // 0604 is a mode that creating a file under this umask would not give: 0666 less 022 is 0644.
    // The old bits must therefore have been carried over.
    QTest::newRow("existing file keeps its bits") << true << 022 << 0604;
    // 027 takes write from the group and everything from others: 0666 becomes 0640.
    QTest::newRow("new file gets 0666 less the umask") << false << 027 << 0640;
}

void TestTextFile::setsPermissionBits()
{
    QFETCH(bool, exists);
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    const QByteArray nativePath = QFile::encodeName(path);
    if (exists) {
        QVERIFY(writeFile(path, "old"));
        QCOMPARE(::chmod(nativePath.constData(), mode_t(mode)), 0);
    }
    const mode_t previousMask = ::umask(mode_t(mask));
    // The umask belongs to the whole process. The guard puts it back even when a failed QCOMPARE
    // leaves the function early.
    const auto restoreMask = qScopeGuard([previousMask] { ::umask(previousMask); });

    save(path, { "new" });

    struct stat status;
    QCOMPARE(::stat(nativePath.constData(), &status), 0);
    // The mask drops the file type, which st_mode holds as well.
    QCOMPARE(int(status.st_mode & 07777), mode);
    QCOMPARE(readFile(path), QByteArray("new\r\n"));
}

void TestTextFile::writesThroughSymlinks_data()
{
    // Link texts starting with '/' are taken below the test's folder.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("linkTexts");
    QTest::addColumn<bool>("exists");

    QTest::newRow("absolute link") << QStringList { "link" } << QStringList { "/data/table.txt" } << true;
    QTest::newRow("relative link in another folder")
            << QStringList { "links/link" } << QStringList { "../data/table.txt" } << true;
    // A relative text counts from the folder of the link that holds it: "../data/table.txt" starts
    // from links/, not from the folder of the first link.
    QTest::newRow("chain of links") << QStringList { "link", "links/second" }
                                    << QStringList { "links/second", "../data/table.txt" } << true;
    // The save has to create data/table.txt through the link, not replace the link by a file.
    QTest::newRow("link to a file not there yet") << QStringList { "link" } << QStringList { "data/table.txt" }
                                                  << false;
}

void TestTextFile::writesThroughSymlinks()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, linkTexts);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("data"));
    QVERIFY(QDir(dir.path()).mkpath("links"));
    if (exists)
        QVERIFY(writeFile(dir.filePath("data/table.txt"), "old"));
    // What must be there after the save: the data file with its new text, and, added in the loop,
    // each link with its old text.
    QByteArrayList expected { "data/", "data/table.txt: new\r\n", "links/" };
    for (qsizetype i = 0; i < links.size(); ++i) {
        // The temporary folder's path is known only at run time, so absolute link texts are
        // completed here.
        const QByteArray text = QFile::encodeName(linkTexts[i].startsWith('/') ? dir.path() + linkTexts[i]
                                                                                : linkTexts[i]);
        QCOMPARE(::symlink(text.constData(), QFile::encodeName(dir.filePath(links[i])).constData()), 0);
        expected << QFile::encodeName(links[i]) + " -> " + text;
    }
    std::sort(expected.begin(), expected.end());

    save(dir.filePath(links.first()), { "new" });

    QCOMPARE(snapshot(dir.path()), expected);
}

void TestTextFile::reportsFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("format");

    QTest::newRow("name that does not exist") << "missing.txt" << "reset" << ENOENT << OpenFailed;
    QTest::newRow("folder that does not exist") << "missing/table.txt" << "rewrite" << ENOENT << CreateFailed;
    QTest::newRow("path through a regular file") << "table.txt/table.txt" << "rewrite" << ENOTDIR << CreateFailed;
    // The error is expected from rewrite itself, before any text is written, since this test does
    // not call close for "rewrite" rows.
    QTest::newRow("target is a folder") << "folder" << "rewrite" << EISDIR << CreateFailed;
    QTest::newRow("target is a link to a folder") << "folder-link" << "rewrite" << EISDIR << CreateFailed;
    QTest::newRow("link that points to itself") << "loop" << "rewrite" << ELOOP << CreateFailed;
    // On Linux a folder can be opened for reading and only the read fails, hence ReadFailed and
    // not OpenFailed.
    QTest::newRow("reading a folder") << "folder" << "read" << EISDIR << ReadFailed;
}

void TestTextFile::reportsFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(QString, format);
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
            file.reset();
            // Meant for the "read" row; in the "reset" row the line before has already thrown.
            file.readLine(',', 1);
        }
    });

    QVERIFY(failure);
    QCOMPARE(failure->ErrorCode, error);
    // The message names the path as the caller gave it, also where that is a link to the folder.
    QCOMPARE(failure->Message, message(format, path, error));
    QCOMPARE(snapshot(dir.path()), before);
}

// The text itself can be written, but the finished file cannot take its name because a folder has
// it. close must then report SaveFailed and remove what it wrote.
void TestTextFile::failedReplacementLeavesNoTemporaryFile()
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

    QVERIFY(failure);
    QCOMPARE(failure->ErrorCode, EISDIR);
    QCOMPARE(failure->Message, message(SaveFailed, path, EISDIR));
    QCOMPARE(snapshot(dir.path()), QByteArrayList { "table.txt/" });
}

void TestTextFile::writesDevicesDirectly_data()
{
    QTest::addColumn<QByteArray>("text");

    // One byte and its line end stay in the buffer, so the device refuses them only when close
    // writes them out.
    QTest::newRow("small write fails on close") << QByteArray("x");
    QTest::newRow("write bigger than the buffer fails at once") << longText(TextFile::BufferSize * 2);
}

// A device has to be written in place: putting a new file under its name would replace the device.
void TestTextFile::writesDevicesDirectly()
{
    QFETCH(QByteArray, text);
    const QString path = QStringLiteral("/dev/full");
    struct stat before;
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        QSKIP("this machine has no /dev/full device");
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // The names in /dev are compared before and after, so that a temporary file made beside the
    // device would show.
    const QStringList devicesBefore = QDir("/dev").entryList(all);

    const auto failure = failureOf([&] { save(path, { text }); });

    QVERIFY(failure);
    QCOMPARE(failure->ErrorCode, ENOSPC);
    QCOMPARE(failure->Message, message(WriteFailed, path, ENOSPC));
    struct stat after;
    QCOMPARE(::stat("/dev/full", &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
    // The same device number means that /dev/full is still the same device and not a new one under
    // its name.
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(QDir("/dev").entryList(all), devicesBefore);
}

void TestTextFile::fullFileSystemKeepsPreviousFile_data()
{
    QTest::addColumn<QByteArrayList>("lines");

    // 2000 lines of 102 bytes make 204000 bytes, more than the whole file system holds, so the
    // space runs out after many small writes.
    QTest::newRow("many small lines") << QByteArrayList(2000, longText(100));
    QTest::newRow("one line bigger than the buffer") << QByteArrayList { longText(TextFile::BufferSize + 1) };
}

void TestTextFile::fullFileSystemKeepsPreviousFile()
{
    QFETCH(QByteArrayList, lines);
    QTemporaryDir mountPoint;
    // Declared after mountPoint and so destroyed before it: the child that holds the mount is gone
    // by the time the folder is removed.
    const SmallFileSystem fileSystem(mountPoint.path());
    if (fileSystem.path.isEmpty())
        QSKIP(qPrintable("cannot mount a small tmpfs here: " + fileSystem.error));
    const QString path = fileSystem.path + "/table.txt";
    // Leaves room for only the start of the new file.
    const QByteArray previous = longText(40 * 1024);
    QVERIFY(writeFile(path, previous));

    const auto failure = failureOf([&] { save(path, lines); });

    QVERIFY(failure);
    QCOMPARE(failure->ErrorCode, ENOSPC);
    QCOMPARE(failure->Message, message(WriteFailed, path, ENOSPC));
    QCOMPARE(snapshot(fileSystem.path), QByteArrayList { "table.txt: " + previous });
}

void TestTextFile::refusesWithoutPermission_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");

    // The file's own bits would allow writing, but nobody may create an entry in the folder.
    QTest::newRow("read-only folder") << 0555 << 0666;
    // The folder would allow nobody to replace the file by another, so a save that looked at the
    // folder alone would get past the read-only bit.
    QTest::newRow("read-only file in a writable folder") << 0777 << 0444;
}

void TestTextFile::refusesWithoutPermission()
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
    // Without write permission on the folder, QTemporaryDir could not delete the file in it. The
    // guard is declared after dir, so it runs first.
    const auto restoreFolder = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    const QByteArrayList before = snapshot(dir.path());

    const int status = exitStatusAsNobody([&] { save(path, { "new" }); });

    // A status of 0 would mean that the save went through. The child's exception cannot reach this
    // process, so only its code is compared, not its message.
    QCOMPARE(status, EACCES);
    QCOMPARE(snapshot(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"

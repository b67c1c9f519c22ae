// The table file on Windows: what NTFS and other programs do to a save or a load.
#include "RecoveryFolderContents.h"

#include "base/Exceptions.h"
#include "io/SystemFile.h"
#include "io/RecoveryCopies.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

// The old contents that fixtures start from. A case that must leave a file alone, or give it back,
// compares against these bytes. They end in CR LF, so load() gives "previous" for them.
const QByteArray Previous = "previous\r\n";
// The pieces a TextFile reads and writes in, as the program has them.
const qsizetype Piece = TextFileOptions().bufferSize;

std::wstring nativePath(const QString &path)
{
    // wchar_t is 16 bits wide on Windows, so toStdWString() hands on the UTF-16 units unchanged,
    // names outside the ANSI code page included.
    return QDir::toNativeSeparators(path).toStdWString();
}

// \\?\ names reach past MAX_PATH, for the fixtures of the long-path case.
std::wstring longNativePath(const QString &path)
{
    // The prefix also turns off Windows' own tidying of a path, so it has to be absolute and use
    // backslashes. nativePath() sees to the backslashes, and the fixtures build on QTemporaryDir's
    // path.
    return L"\\\\?\\" + nativePath(path);
}

// Makes a fixture without going through TextFile, so a fault there cannot hide in the test's own
// setup. An existing file is emptied first. Returns false if the file could not be opened or took
// fewer bytes than asked.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    const HANDLE file = CreateFileW(longNativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr)
            && written == DWORD(bytes.size());
    CloseHandle(file);
    return ok;
}

// Reads the raw bytes without TextFile, so line ends and control bytes show as they lie on disk.
// It shares the file for reading only: while another handle may write to it, or shares it with
// nobody, the open is refused and the marker text comes back, which matches none of the contents
// the tests expect.
QByteArray readFile(const QString &path)
{
    const HANDLE file = CreateFileW(longNativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<unreadable>";
    LARGE_INTEGER size {};
    GetFileSizeEx(file, &size);
    QByteArray bytes(size.QuadPart, '\0');
    DWORD count = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &count, nullptr);
    CloseHandle(file);
    // Cuts the buffer to what was really read, so a failed or short read gives fewer bytes rather
    // than padding zeros.
    return bytes.left(count);
}

// Every name in a folder, hidden ones included, sorted.
QStringList namesIn(const QString &folder)
{
    // Hidden and system entries have to be asked for, or a temporary file left behind by a save
    // would go unnoticed. The sorting lets tests compare with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// One whole save of a single line, which ends up on disk as the line and CR LF. The new contents
// take their place at close(). If a step throws, the exception goes to the caller and close() is
// not reached.
void save(const QString &path, const QByteArray &line, const TextFileOptions &options = {})
{
    TextFile file(path, options);
    file.rewrite();
    file.write(line);
    file.writeLineEnd();
    file.close();
}

QByteArrayList load(const QString &path, const TextFileOptions &options = {})
{
    TextFile file(path, options);
    file.openForReading();
    QByteArrayList lines;
    // Keeps the first field of each line, so a line without a comma comes back whole. Reading
    // stops at the first empty field, so a table with a blank line in it would be read only as far
    // as that line.
    for (QByteArrayList line = file.readLine(',', 1); !line.first().isEmpty(); line = file.readLine(',', 1))
        lines += line.first();
    file.close();
    return lines;
}

// The current user's SID as text, e.g. S-1-5-21-...
QString currentUser()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The first call has no buffer and serves only to learn the size needed; the second one fills
    // the buffer.
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray user(size, '\0');
    LPWSTR sid = nullptr;
    QString text;
    // TOKEN_USER stands at the start of the buffer and its Sid points further into the same
    // buffer, so the conversion has to happen while the buffer lives. If either call fails, the
    // text stays empty.
    if (GetTokenInformation(token, TokenUser, user.data(), size, &size)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid))
        text = QString::fromWCharArray(sid);
    // LocalFree ignores a null pointer, so this also holds when no SID was converted.
    LocalFree(sid);
    CloseHandle(token);
    return text;
}

// Whom the file's DACL lets in: the SIDs of its allow entries.
QStringList trusteesOf(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(longNativePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return { QStringLiteral("<no descriptor>") };
    QStringList trustees;
    // A file without a DACL lets everybody in, yet gives an empty list here. areTheUserAlone()
    // turns that down, because it looks for the user in the list.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE *ace = nullptr;
        LPWSTR sid = nullptr;
        // Deny entries and other kinds are passed over. In an allow entry the SID is stored inline
        // from SidStart on, so the address of that field is the address of the SID.
        if (GetAce(dacl, i, reinterpret_cast<void **>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE
            && ConvertSidToStringSidW(&ace->SidStart, &sid))
            trustees << QString::fromWCharArray(sid);
        LocalFree(sid);
    }
    // The DACL points into the descriptor, so the descriptor may be freed only after the last
    // entry has been read.
    LocalFree(descriptor);
    return trustees;
}

// The user, and the system (which Wine adds), but nobody else.
bool areTheUserAlone(const QStringList &trustees)
{
    const QString user = currentUser();
    // The check for the user is needed beside all_of, which is true for an empty list. Repeated
    // entries and their order make no difference.
    return trustees.contains(user)
            && std::all_of(trustees.begin(), trustees.end(), [&](const QString &trustee) {
                   return trustee == user || trustee == QLatin1String("S-1-5-18");
               });
}

// Where Wine's model of files differs from Windows', the test says so rather than pass or fail.
bool runsUnderWine()
{
    // Wine's ntdll exports this function and Windows' own does not. The module is loaded in every
    // process, so its handle can be asked for without loading or freeing it.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Gives a file exactly the access list written in the SDDL text. Returns false if the text cannot
// be parsed or the list cannot be set.
bool setDacl(const QString &path, const wchar_t *sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    // The protected flag keeps the folder's inheritable entries out of the result; without it they
    // would be added to the list. The name parameter is declared non-const, hence the cast, and
    // the temporary string lives until the call returns.
    const DWORD result = SetNamedSecurityInfoW(const_cast<wchar_t *>(longNativePath(path).c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, dacl, nullptr);
    // The DACL lies inside the descriptor, so this comes after the call that uses it.
    LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

// For a symbolic link these are the attributes of the link itself, not of its target. On failure
// the result is INVALID_FILE_ATTRIBUTES, which has every bit set, so a test of one bit is then
// true.
DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(longNativePath(path).c_str());
}

// A table file with a second name, which a save writes in place; copies of its old contents
// go with it.
struct LinkedTable
{
    LinkedTable()
    {
        // The second name is made only once the file exists. A constructor cannot fail a Qt test,
        // so the outcome is kept in made, which a test has to check before it relies on the two
        // names.
        made = writeFile(path, Previous)
                && CreateHardLinkW(nativePath(secondName).c_str(), nativePath(path).c_str(), nullptr);
    }
    // Removes the whole recovery folder, so copies from one test are not counted by the next, even
    // when a check ended the test early.
    ~LinkedTable() { QDir(recoveryFolder()).removeRecursively(); }
    Q_DISABLE_COPY_MOVE(LinkedTable)

    const QTemporaryDir dir;
    // Members are initialised in the order of their declaration, so dir has to stand before the
    // two paths built from it.
    const QString path = dir.filePath("table.txt");
    const QString secondName = dir.filePath("second name.txt");
    bool made = false;
};

// Lets a test act while a file operation waits or goes on.
class HookProgress : public FileProgress
{
public:
    // Both functions are called without a check, so neither may be empty: calling an empty
    // std::function throws.
    HookProgress(std::function<void(const QString &)> onLabel, std::function<void()> onStep)
        : onLabel(std::move(onLabel)), onStep(std::move(onStep))
    {
    }

    void setLabel(const QString &label) override { onLabel(label); }
    void step(qint64) override { onStep(); }

private:
    const std::function<void(const QString &)> onLabel;
    const std::function<void()> onStep;
};

// Stops the operation at its next step once another thread has cancelled, as the progress window's
// Cancel does.
class CancelledProgress : public FileProgress
{
public:
    // Meant to be called from another thread. It only raises the flag; the exception comes out of
    // step(), on the thread that runs the file operation, and so unwinds through that operation.
    void cancel() { cancelled = true; }
    void step(qint64) override
    {
        if (cancelled)
            throw EAbort();
    }

private:
    // Atomic because one thread sets it while another reads it in step().
    std::atomic<bool> cancelled = false;
};

// Another program's handle that locks the whole file, as LockFileEx lets a program do.
class LockingHandle
{
public:
    // Shares the file for reading, writing and deleting, so that opening it still works and only
    // the locked bytes are refused. A file held without sharing, by contrast, cannot even be
    // opened.
    explicit LockingHandle(const QString &path)
        : handle(CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        // The range starts at offset 0, taken from the zeroed structure, and its length has all 64
        // bits set, so it covers the file however long it grows. With the immediate flag a lock
        // that cannot be had leaves locked false instead of blocking the test.
        OVERLAPPED from {};
        locked = handle != INVALID_HANDLE_VALUE
                && LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                              &from);
    }
    ~LockingHandle() { release(); }
    Q_DISABLE_COPY_MOVE(LockingHandle)

    void release()
    {
        // Closing the handle gives up the lock with it. The handle is then marked invalid, so the
        // destructor may call this again after a test has already released it.
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }

    HANDLE handle;
    bool locked = false;
};

} // namespace

// Qt Test runs initTestCase() first and then the other private slots. A slot ending in _data is no
// test: it builds the rows for the slot of the same name, which runs once for each row. The tests
// that need files make them in temporary folders of their own; what tests share is the recovery
// folder.
class TestTextFileWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsBytesExactly_data();
    void keepsBytesExactly();
    void failuresKeepTheOldFile_data();
    void failuresKeepTheOldFile();
    void savesAndLoadsAnyName_data();
    void savesAndLoadsAnyName();
    void temporaryFileIsHiddenAndTheOwnersAlone();
    void replacedFileKeepsItsAccessList();
    void newFileGetsWhatTheFolderGives();
    void savesThroughASymbolicLink();
    void savesAHardLinkedFileInPlace();
    void saveInPlaceKeepsTheOldContentsMeanwhile();
    void waitsForAnotherProgramAtTheFile_data();
    void waitsForAnotherProgramAtTheFile();
    void inPlaceCallsGiveTheOldContentsBack();
    void replacingCallsKeepTheOldFileAside();
    void savesAndLoadsThroughANamedPipe_data();
    void savesAndLoadsThroughANamedPipe();
    void savesToADevice();
    void stalledPipeCanBeCancelled_data();
    void stalledPipeCanBeCancelled();
};

void TestTextFileWindows::initTestCase()
{
    // Copies of files written in place go to a folder of the test's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestTextFileWindows::keepsBytesExactly_data()
{
    QTest::addColumn<QByteArray>("line");

    // The file has to hold "a\nb\r\n": only the line end that TextFile itself writes is CR LF.
    QTest::newRow("lone lf is not made cr lf") << QByteArray("a\nb");
    // The length is given because the bytes contain a zero, where a plain string literal would be
    // cut.
    QTest::newRow("0x1a and other control bytes") << QByteArray("\x1a\x00\t\x1b", 4);
    QTest::newRow("shift_jis bytes") << QByteArray("\x8f\xa4\x95\x69\x96\xbc\x5c");
    // Cannot fit in one piece, so the line has to come out unbroken across the boundary between
    // pieces.
    QTest::newRow("line bigger than the buffer") << QByteArray(Piece + 3, 'x');
}

void TestTextFileWindows::keepsBytesExactly()
{
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");

    save(path, line);

    // Compared through readFile() and not load(), since a change made in writing and undone in
    // reading would not show there.
    QCOMPARE(readFile(path), line + "\r\n");
}

void TestTextFileWindows::failuresKeepTheOldFile_data()
{
    // Each row names a file, the operation to try on it, the Windows error code expected and a
    // part of the message. The path in the message is checked apart from these, for all rows
    // alike.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("said");  // in Japanese whatever the system's language

    const QString missing = QStringLiteral("見つかりません");
    const QString badName = QStringLiteral("は保存できません。\n");
    QTest::newRow("saving over a read-only file")
            << "read-only.txt" << "save" << int(ERROR_ACCESS_DENIED)
            << QStringLiteral("は読み取り専用のため、保存できません。\n元のファイルはそのままです。\n"
                              "別の名前で保存するか、ファイルの読み取り専用を解除してから、もう一度保存してください。");
    // The quotation mark at the start is the one that closes the path, so the text is checked
    // right behind the name.
    QTest::newRow("saving over a folder") << "folder" << "save" << int(ERROR_ACCESS_DENIED)
                                          << QStringLiteral("\" はフォルダーです。\n保存するには");
    // Each a name Windows reserves or cuts: the \\?\ form would create it as it stands.
    const QString device = QStringLiteral("は Windows が装置に使う名前のため、ファイル名にできません");
    const QString trailing = QStringLiteral("Windows では、ファイル名の最後に空白やピリオド (.) を付けられません");
    QTest::newRow("saving as NUL") << "NUL" << "save" << int(ERROR_INVALID_NAME) << "「NUL」" + device;
    // The message quotes only the reserved part, without its extension and in the case it was
    // typed: "nul" for nul.txt.
    QTest::newRow("saving as nul.txt") << "nul.txt" << "save" << int(ERROR_INVALID_NAME) << "「nul」" + device;
    QTest::newRow("saving as COM1") << "COM1" << "save" << int(ERROR_INVALID_NAME) << "「COM1」" + device;
    QTest::newRow("saving as LPT9.csv") << "LPT9.csv" << "save" << int(ERROR_INVALID_NAME) << "「LPT9」" + device;
    QTest::newRow("saving as CON") << "CON" << "save" << int(ERROR_INVALID_NAME) << "「CON」" + device;
    QTest::newRow("saving as a name ending in a dot")
            << "a.txt." << "save" << int(ERROR_INVALID_NAME) << badName + trailing;
    QTest::newRow("saving as a name ending in a space")
            << "b.txt " << "save" << int(ERROR_INVALID_NAME) << badName + trailing;
    // On NTFS a hidden part of a.txt, which no folder lists.
    QTest::newRow("saving as a data stream")
            << "a.txt:stream" << "save" << int(ERROR_INVALID_NAME)
            << badName + QStringLiteral("Windows では、ドライブ名のあとにコロン (:) を使えません");
    QTest::newRow("saving into a missing folder")
            << "missing/table.txt" << "save" << int(ERROR_PATH_NOT_FOUND) << missing;
    QTest::newRow("saving over a file held without sharing")
            << "held.txt" << "save" << int(ERROR_SHARING_VIOLATION)
            << QStringLiteral("別のプログラムが開いているため保存できません。そのプログラムでファイルを閉じてから、"
                              "もう一度保存してください。元のファイルはそのままです。");
    // Windows tells the two apart: a missing file in a folder that exists is ERROR_FILE_NOT_FOUND,
    // while a missing folder on the way is ERROR_PATH_NOT_FOUND. The message uses the same words
    // for both.
    QTest::newRow("loading a missing file") << "missing.txt" << "load" << int(ERROR_FILE_NOT_FOUND) << missing;
    QTest::newRow("loading from a missing folder")
            << "missing/table.txt" << "load" << int(ERROR_PATH_NOT_FOUND) << missing;
    QTest::newRow("loading a folder") << "folder" << "load" << int(ERROR_ACCESS_DENIED)
                                      << QStringLiteral("\" はフォルダーです。\n読み込むには、ファイルを選んでください。");
    QTest::newRow("loading a file held without sharing")
            << "held.txt" << "load" << int(ERROR_SHARING_VIOLATION)
            << QStringLiteral("別のプログラムが開いているため読み込めません");
}

void TestTextFileWindows::failuresKeepTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(QString, said);
    QTemporaryDir dir;
    // All the fixtures are made for every row, whether it uses them or not, so the checks at the
    // end also show that a failure did not touch the neighbours.
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(writeFile(dir.filePath("read-only.txt"), Previous));
    QVERIFY(SetFileAttributesW(nativePath(dir.filePath("read-only.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    // A read-only file could keep QTemporaryDir from removing its folder. The guard is declared
    // after dir and so runs before dir is destroyed.
    const auto writable = qScopeGuard(
            [&] { SetFileAttributesW(nativePath(dir.filePath("read-only.txt")).c_str(), FILE_ATTRIBUTE_NORMAL); });
    QVERIFY(writeFile(dir.filePath("held.txt"), Previous));
    // Another program has the file open and shares it with nobody.
    const HANDLE held = CreateFileW(nativePath(dir.filePath("held.txt")).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    // Closes the handle if a check returns early. On the normal way it is dismissed and the handle
    // closed by hand.
    auto release = qScopeGuard([held] { CloseHandle(held); });
    // Taken after the last fixture is in place, so any difference later is something the failed
    // operation left or removed.
    const QStringList before = namesIn(dir.path());
    const QString path = dir.filePath(name);

    try {
        if (operation == "save")
            save(path, "new");
        else
            load(path);
        // Reached only if the operation threw nothing.
        QFAIL("nothing failed");
    } catch (const EInOutError &failure) {
        QCOMPARE(failure.ErrorCode, error);
        // The name as Windows writes it, with backslashes.
        QVERIFY2(failure.Message.contains('"' + QDir::toNativeSeparators(path) + '"'), qPrintable(failure.Message));
        QVERIFY2(failure.Message.contains(said), qPrintable(failure.Message));
    }
    // Neither a new file nor a temporary one may remain after the failure.
    QCOMPARE(namesIn(dir.path()), before);
    // Dismissed before the explicit close, or the handle would be closed twice. The close itself
    // has to come before readFile(), which cannot open a file that another handle shares with
    // nobody.
    release.dismiss();
    CloseHandle(held);
    QCOMPARE(readFile(dir.filePath("held.txt")), Previous);
    QCOMPARE(readFile(dir.filePath("read-only.txt")), Previous);
}

void TestTextFileWindows::savesAndLoadsAnyName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    QTest::newRow("japanese names") << QStringLiteral(u"売上") << QStringLiteral(u"落札表①.txt");
    QTest::newRow("names outside every ansi code page") << QStringLiteral(u"Ελληνικά") << QStringLiteral(u"表😀.txt");
    // Below the temporary folder this is 120 + 1 + 120 + 1 + 104 = 346 characters, past the 260 of
    // MAX_PATH, while each single part stays under the 255 that NTFS allows.
    QTest::newRow("path longer than MAX_PATH") << QString(120, u'd') + '/' + QString(120, u'e')
                                              << QString(100, u'f') + ".txt";
}

void TestTextFileWindows::savesAndLoadsAnyName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString parent = dir.path();
    // CreateDirectoryW makes one level at a time, so the parents are created from the top down.
    for (const QString &part : folder.split('/')) {
        parent += '/' + part;
        QVERIFY(CreateDirectoryW(longNativePath(parent).c_str(), nullptr));
    }
    const QString path = parent + '/' + name;

    // The first save makes a new file and the second replaces an existing one, so the name goes
    // through both ways of saving.
    save(path, "first");
    save(path, "second");

    QCOMPARE(load(path), QByteArrayList { "second" });
    QCOMPARE(readFile(path), QByteArray("second\r\n"));
    // The name has come back unchanged, and no temporary file stands beside it.
    QCOMPARE(namesIn(parent), QStringList { name });
}

void TestTextFileWindows::temporaryFileIsHiddenAndTheOwnersAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, Previous));
    TextFile file(path);
    file.rewrite();
    // One byte more than a piece, and no close() yet: the checks below look at a save that is
    // still going on.
    file.write(QByteArray(Piece + 1, 'x'));

    const QStringList names = namesIn(dir.path());
    QCOMPARE(names.size(), 2);
    // The temporary name may sort before or after the table's, so the one that is not table.txt is
    // taken.
    const QString temp = dir.filePath(names.first() == "table.txt" ? names.last() : names.first());
    QVERIFY(attributesOf(temp) & FILE_ATTRIBUTE_HIDDEN);
    const QStringList trustees = trusteesOf(temp);
    QVERIFY2(areTheUserAlone(trustees), qPrintable(trustees.join(' ')));
    // Until close() the old file stays complete under its own name.
    QCOMPARE(readFile(path), Previous);

    file.close();
    QCOMPARE(namesIn(dir.path()), QStringList { "table.txt" });
    // The hidden attribute belongs to the temporary file and must not pass to the table that takes
    // its place.
    QVERIFY(!(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN));
}

void TestTextFileWindows::replacedFileKeepsItsAccessList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, Previous));
    // The owner and everyone else may read it; only the owner may change it.
    const QString sddl = QStringLiteral("D:P(A;;FA;;;%1)(A;;FR;;;WD)").arg(currentUser());
    QVERIFY(setDacl(path, reinterpret_cast<const wchar_t *>(sddl.utf16())));
    // Read back from the file, so that both sides of the later comparison come from the same
    // function. It compares who is let in, in the order of the entries, and not which rights they
    // have.
    const QStringList before = trusteesOf(path);

    save(path, "new");

    QCOMPARE(readFile(path), QByteArray("new\r\n"));
    // With Continue the expected failure does not end the test, so the hidden attribute is still
    // checked under Wine.
    if (runsUnderWine())
        QEXPECT_FAIL("", "Wine's ReplaceFileW does not carry the replaced file's DACL over", Continue);
    QCOMPARE(trusteesOf(path), before);
    QVERIFY(!(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN));
}

void TestTextFileWindows::newFileGetsWhatTheFolderGives()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    // Created without a security descriptor, so it has the access list the folder gives to new
    // files. It serves as the measure for the saved one, which must not keep the narrower list of
    // a temporary file.
    QVERIFY(writeFile(dir.filePath("made by another program.txt"), Previous));

    save(path, "new");

    if (runsUnderWine())
        QEXPECT_FAIL("", "Wine gives a file created without a descriptor the DACL of the Unix mode, not the "
                         "folder's inheritable entries", Continue);
    QCOMPARE(trusteesOf(path), trusteesOf(dir.filePath("made by another program.txt")));
    QVERIFY(!(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN));
}

void TestTextFileWindows::savesThroughASymbolicLink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("data"));
    QVERIFY(writeFile(dir.filePath("data/table.txt"), Previous));
    // Windows lets only administrators and developer mode make links.
    if (!CreateSymbolicLinkW(nativePath(dir.filePath("link.txt")).c_str(), L"data\\table.txt",
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        QSKIP(qPrintable(QStringLiteral("cannot make a symbolic link here: error %1").arg(GetLastError())));
    // Wine 8 makes the link but does not show it as one.
    const DWORD linkAttributes = attributesOf(dir.filePath("link.txt"));
    // The invalid value has to be ruled out first: it has every bit set, the reparse point bit
    // among them.
    if (linkAttributes == INVALID_FILE_ATTRIBUTES || !(linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        QSKIP("the link made here is not a reparse point");

    save(dir.filePath("link.txt"), "new");

    // A save that replaced the name it was given would leave a plain file here and the target with
    // its old contents.
    QVERIFY(attributesOf(dir.filePath("link.txt")) & FILE_ATTRIBUTE_REPARSE_POINT);
    QCOMPARE(readFile(dir.filePath("data/table.txt")), QByteArray("new\r\n"));
    QCOMPARE(namesIn(dir.filePath("data")), QStringList { "table.txt" });
}

// A new file would split the links: the file itself is written, which every name shows.
void TestTextFileWindows::savesAHardLinkedFileInPlace()
{
    const LinkedTable table;
    QVERIFY(table.made);
    const QString &path = table.path;

    save(path, "new");

    QCOMPARE(readFile(path), QByteArray("new\r\n"));
    // Had a new file taken the place of table.txt, the second name would still show the old
    // contents.
    QCOMPARE(readFile(table.secondName), QByteArray("new\r\n"));
    QCOMPARE(namesIn(table.dir.path()), QStringList({ "second name.txt", "table.txt" }));
    // After a save that succeeded, the copy of the old contents is gone again.
    QCOMPARE(recoveryFolderEntries(), QStringList());
}

void TestTextFileWindows::saveInPlaceKeepsTheOldContentsMeanwhile()
{
    const LinkedTable table;
    QVERIFY(table.made);
    const QString &path = table.path;
    TextFile file(path);

    file.rewrite();
    // More than one piece and not yet closed, so the copy is examined while the save goes on.
    file.write(QByteArray(Piece + 1, 'x'));

    // The copy and its record, which the running save holds: nobody is offered the copy meanwhile.
    QCOMPARE(FindRecoveryCopies(path).copies.size(), 0);
    const QStringList entries = recoveryFolderEntries();
    QCOMPARE(entries.size(), 2);
    const QString copy = QDir(recoveryFolder()).filePath(entries.first());
    // The record is named like the copy with ".path" added, so in sorted order the copy comes
    // first.
    QVERIFY2(entries.first().startsWith("table.txt.") && entries.last() == entries.first() + ".path",
             qPrintable(entries.join(' ')));
    QCOMPARE(readFile(copy), Previous);
    // The user's alone, as the file holds the whole table; the folder too, and what it will hold.
    for (const QString &kept : { copy, recoveryFolder() }) {
        const QStringList trustees = trusteesOf(kept);
        QVERIFY2(areTheUserAlone(trustees), qPrintable(kept + ": " + trustees.join(' ')));
    }
    file.close();
    QCOMPARE(recoveryFolderEntries(), QStringList());
    // Read by the second name to show that the file itself was written. The test asks for no line
    // end, so there is none.
    QCOMPARE(readFile(table.secondName), QByteArray(Piece + 1, 'x'));
}

void TestTextFileWindows::waitsForAnotherProgramAtTheFile_data()
{
    QTest::addColumn<QString>("operation");  // "load", or "save" of a hard-linked file, in place
    QTest::addColumn<QString>("other");      // "locks" the whole file, "loads" or "saves" (in place) it
    QTest::addColumn<QByteArray>("contents"); // what the file holds in the end

    QTest::newRow("load while another program locks the file") << "load" << "locks" << Previous;
    // The load has to wait for the other save to finish, so it gets that save's line and neither
    // the old contents nor a half-written file.
    QTest::newRow("load while another kelmora saves in place") << "load" << "saves" << QByteArray("other\r\n");
    QTest::newRow("save in place while another program locks the file")
            << "save" << "locks" << QByteArray("new\r\n");
    QTest::newRow("save in place while another kelmora loads") << "save" << "loads" << QByteArray("new\r\n");
    // The waiting save goes second, so its line is the one that stays.
    QTest::newRow("save in place while another kelmora saves in place")
            << "save" << "saves" << QByteArray("new\r\n");
}

// The operation waits, saying so, until the other lets go of the file: the first step of the
// operation's progress while it waits is when that happens.
void TestTextFileWindows::waitsForAnotherProgramAtTheFile()
{
    QFETCH(QString, operation);
    QFETCH(QString, other);
    QFETCH(QByteArray, contents);
    const LinkedTable table;
    QVERIFY(table.made);
    const QString &path = table.path;

    // Only one of the two is set. The hook below tells by lock which one has to let go.
    std::unique_ptr<LockingHandle> lock;
    std::unique_ptr<TextFile> otherFile;
    if (other == "locks") {
        lock = std::make_unique<LockingHandle>(path);
        QVERIFY(lock->locked);
    } else {
        otherFile = std::make_unique<TextFile>(path);
        if (other == "loads") {
            otherFile->openForReading();
        } else {
            otherFile->rewrite();
            otherFile->write("other");
            otherFile->writeLineEnd();
        }
    }
    // True while the other side has the file. It drops at the first step, so labels set after the
    // wait are not collected.
    bool held = true;
    QStringList labelsWhileHeld;
    HookProgress hook(
            [&](const QString &label) {
                if (held)
                    labelsWhileHeld << label;
            },
            [&] {
                // std::exchange returns the old value and stores false, so the first step releases
                // the file and later ones do nothing. Nothing else lets go of it during the
                // operation: one that waited without calling step() would have nothing to end its
                // wait.
                if (!std::exchange(held, false))
                    return;
                if (lock)
                    lock->release();
                else
                    otherFile->close();
            });

    // chopped(2) takes off the CR LF, as load() gives lines without their ends: "previous\r\n"
    // becomes "previous".
    if (operation == "load")
        QCOMPARE(load(path, { .progress = &hook }), QByteArrayList { contents.chopped(2) });
    else
        save(path, "new", { .progress = &hook });

    // The wait is announced once, however many times the operation tries again, and the label
    // names the file.
    QCOMPARE(labelsWhileHeld.size(), 1);
    QVERIFY2(labelsWhileHeld.first().contains(QDir::toNativeSeparators(path)), qPrintable(labelsWhileHeld.first()));
    QCOMPARE(readFile(table.secondName), contents);
}

// What a save in place does when its writing fails, in the calls of Windows' side itself.
void TestTextFileWindows::inPlaceCallsGiveTheOldContentsBack()
{
    const LinkedTable table;
    QVERIFY(table.made);
    const QString copy = table.dir.filePath("copy");
    const std::unique_ptr<SystemFile> system = SystemFile::forName(table.path);
    // Filled in by examine(). The second name is what makes sharedLinks true, the case in which a
    // save writes in place.
    SystemFile::Target target;
    QCOMPARE(system->examine(target).problem, FileProblem::None);
    QVERIFY(target.sharedLinks);
    QCOMPARE(system->openExisting().problem, FileProblem::None);
    QCOMPARE(system->tryLock(true).problem, FileProblem::None);

    // A name already taken is left as it was.
    ContentCheck notCopied;
    // The copy must not overwrite anything, and here the name taken is even the table's own second
    // name.
    QCOMPARE(system->copyTo(table.secondName, notCopied).problem, FileProblem::Exists);
    ContentCheck copied;
    QCOMPARE(system->copyTo(copy, copied).problem, FileProblem::None);
    ContentCheck previous;
    previous.add(Previous);
    // copyTo() reports a check of what it copied, which has to equal one made directly from the
    // old contents.
    QVERIFY(copied == previous);
    // From here on the file is damaged as by a save that broke off: emptied, then given 4 bytes.
    // The restore has to start from the beginning again, or the 10 old bytes would not come back
    // exactly.
    QCOMPARE(system->truncate().problem, FileProblem::None);
    const Transfer put = system->write("half", 4);
    QCOMPARE(put.error.problem, FileProblem::None);
    QCOMPARE(put.count, 4);
    QCOMPARE(system->restoreFrom(copy).problem, FileProblem::None);
    // The copy lies in the table's own folder, so it has to go before the names are compared
    // below.
    QVERIFY(QFile::remove(copy));
    QCOMPARE(system->close().problem, FileProblem::None);

    QCOMPARE(readFile(table.secondName), Previous);
    QCOMPARE(namesIn(table.dir.path()), QStringList({ "second name.txt", "table.txt" }));
}

// What replacing a file does, in the calls of Windows' side itself: the old file waits under the
// backup name, and should the new one not take its place, it gets its name back.
void TestTextFileWindows::replacingCallsKeepTheOldFileAside()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, Previous));
    const std::unique_ptr<SystemFile> system = SystemFile::forName(path);
    SystemFile::Target target;
    QCOMPARE(system->examine(target).problem, FileProblem::None);
    QCOMPARE(system->openExisting().problem, FileProblem::None);
    // From this call on, write() goes to new.tmp, while the old file stays as it is under its own
    // name.
    QCOMPARE(system->createNamed("new.tmp").problem, FileProblem::None);
    QCOMPARE(system->write("new", 3).count, 3);
    // The new file is closed before it takes the target's place.
    QCOMPARE(system->close().problem, FileProblem::None);

    QCOMPARE(system->replaceTarget("new.bak").problem, FileProblem::None);
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(readFile(dir.filePath("new.bak")), Previous);
    QCOMPARE(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Nothing is returned to check, so the list of names shows whether the backup is gone.
    system->removeBackup("new.bak");
    QCOMPARE(namesIn(dir.path()), QStringList { "table.txt" });

    // As a replace that stopped half-way leaves the old file.
    QVERIFY(MoveFileExW(nativePath(path).c_str(), nativePath(dir.filePath("aside.bak")).c_str(), 0));
    QCOMPARE(system->restoreTarget("aside.bak").problem, FileProblem::None);
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(namesIn(dir.path()), QStringList { "table.txt" });
}

void TestTextFileWindows::savesAndLoadsThroughANamedPipe_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("pauses");  // the other end, longer than a write or read waits at a time

    QTest::newRow("save") << "save" << false;
    QTest::newRow("load") << "load" << false;
    QTest::newRow("save to a reader that pauses") << "save" << true;
    QTest::newRow("load from a writer that pauses") << "load" << true;
}

// A pipe, named in the system's device space, takes the bytes as they come and gives them so,
// each once, however often the other end keeps the operation waiting.
void TestTextFileWindows::savesAndLoadsThroughANamedPipe()
{
    QFETCH(QString, operation);
    QFETCH(bool, pauses);
    // Pauses come at every 256 KiB passed. The largest possible value stands for no pause: no
    // amount of data reaches it.
    const qsizetype pauseEvery = pauses ? 256 * 1024 : std::numeric_limits<qsizetype>::max();
    // The process id keeps two runs of the test at the same time from meeting at one pipe.
    const QString name = QStringLiteral("\\\\.\\pipe\\kelmora-test-%1").arg(GetCurrentProcessId());
    const QByteArray line(Piece * 3 + 1, 'p');
    const bool saving = operation == "save";
    // The direction is seen from this end, so a save needs an inbound pipe. The small buffers of
    // 4096 bytes make the writing side depend on the reading one.
    const HANDLE pipe = CreateNamedPipeW(nativePath(name).c_str(), saving ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    QVERIFY(pipe != INVALID_HANDLE_VALUE);
    QByteArray received;
    // The other end, until this one closes.
    std::thread other([&] {
        // Waits until the operation opens the pipe. If that happened earlier, the call returns at
        // once, so its result is not looked at.
        ConnectNamedPipe(pipe, nullptr);
        if (saving) {
            char piece[4096];
            DWORD count = 0;
            // Ends when the operation closes its end, as ReadFile then fails.
            while (ReadFile(pipe, piece, sizeof piece, &count, nullptr)) {
                // True when this piece crosses a multiple of pauseEvery: with 260000 bytes
                // received and 4096 more, the quotients by 262144 are 0 and 1, so the reader
                // sleeps once.
                if (received.size() / pauseEvery != (received.size() + count) / pauseEvery)
                    Sleep(SystemFile::WaitMs * 3);
                received.append(piece, count);
            }
        } else {
            const QByteArray sent = line + "\r\n";
            DWORD count = 0;
            // Without pauses the first step sets from to the largest value, which ends the loop
            // after one write of everything. Starting from 0, the addition cannot overflow.
            for (qsizetype from = 0; from < sent.size(); from += pauseEvery) {
                if (from > 0)
                    Sleep(SystemFile::WaitMs * 3);
                const qsizetype size = qMin(pauseEvery, sent.size() - from);
                WriteFile(pipe, sent.data() + from, DWORD(size), &count, nullptr);
            }
            // Waits until the other side has read it all; closing this end right away would throw
            // away what is still in the pipe.
            FlushFileBuffers(pipe);
        }
        CloseHandle(pipe);
    });
    QString failure;
    QByteArrayList loaded;
    try {
        if (saving)
            save(name, line);
        else
            loaded = load(name);
    } catch (const EInOutError &error) {
        // If the operation failed before it opened the pipe, the thread still waits in
        // ConnectNamedPipe and join() would hang. Opening the pipe once and closing it ends that
        // wait.
        failure = error.Message;
        // Lets the other end go on.
        CloseHandle(CreateFileW(nativePath(name).c_str(), saving ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    // Joined before any check: the thread writes to received, and a check that returned early
    // would destroy a running std::thread, which ends the program.
    other.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (saving)
        QCOMPARE(received, line + "\r\n");
    else
        QCOMPARE(loaded, QByteArrayList { line });
}

// A device, named in the system's device space, takes the bytes directly, as a pipe does.
void TestTextFileWindows::savesToADevice()
{
    // The device keeps nothing that could be read back, so the test is that no step throws. Unlike
    // the bare name NUL, which a save refuses, this path names the device outright.
    save(QStringLiteral("\\\\.\\NUL"), QByteArray(Piece * 2 + 1, 'n'));
}

void TestTextFileWindows::stalledPipeCanBeCancelled_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("save to a pipe whose reader never reads") << "save";
    QTest::newRow("load from a pipe whose writer stops after the start of a line") << "load";
}

// Cancel reaches an operation that waits on the other end of a pipe, which then finds the pipe
// let go: there is nothing to give back. Bounded: if Cancel never reaches it, the other end gives
// up after a while, and the operation ends another way.
void TestTextFileWindows::stalledPipeCanBeCancelled()
{
    QFETCH(QString, operation);
    const bool saving = operation == "save";
    const QString name = QStringLiteral("\\\\.\\pipe\\kelmora-stalled-%1").arg(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeW(nativePath(name).c_str(), saving ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    QVERIFY(pipe != INVALID_HANDLE_VALUE);
    // Tells the other end that the operation is over, whichever way it ended.
    std::promise<void> ended;
    // This flag and letGo are written by the other thread and read only after it has been joined,
    // so they need no lock.
    bool gaveUp = false;
    bool letGo = false;
    std::thread other([&, finished = ended.get_future()] {
        ConnectNamedPipe(pipe, nullptr);
        DWORD count = 0;
        // Without a line end, so the load has the start of a line and waits for the rest.
        if (!saving)
            WriteFile(pipe, "a,b", 3, &count, nullptr);
        // After ten seconds the thread goes on and closes the pipe, so that an operation Cancel
        // did not reach ends with an error instead of hanging the test.
        gaveUp = finished.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
        if (!gaveUp) {
            // Without waiting: what the save wrote, then the end of the pipe; or a write refused.
            BOOL open = FALSE;
            if (saving) {
                char piece[4096];
                DWORD available = 0;
                // Bytes still in the pipe have to be read first, as the broken pipe shows only
                // once it is empty. If the pipe is empty and the call still succeeds, the
                // operation has kept its end open.
                while ((open = PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) && available > 0)
                    ReadFile(pipe, piece, sizeof piece, &count, nullptr);
            } else {
                open = WriteFile(pipe, "c", 1, &count, nullptr);
            }
            // When open is false, the failed call was the last one made, so GetLastError() still
            // belongs to it. Only these two codes mean that the far end was closed.
            letGo = !open && (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_NO_DATA);
        }
        CloseHandle(pipe);
    });
    CancelledProgress progress;
    std::thread canceller([&progress] {
        // Gives the operation time to get stuck on the pipe before the cancel comes.
        Sleep(300);
        progress.cancel();
    });
    // The three ways to end are kept as text, so a failing comparison shows what happened instead.
    // No check may return early while the two threads run.
    QString outcome;
    try {
        if (saving)
            save(name, QByteArray(Piece, 'p'), { .progress = &progress });
        else
            load(name, { .progress = &progress });
        outcome = QStringLiteral("done");
    } catch (const EAbort &) {
        outcome = QStringLiteral("cancelled");
    } catch (const EInOutError &error) {
        outcome = error.Message;
    }
    // Has to come before the join, or the other end would sit out its ten seconds and report that
    // it gave up.
    ended.set_value();
    other.join();
    // The canceller uses progress, so it has to be finished before progress goes out of scope.
    canceller.join();
    // Checked first, since a wrong outcome and a false letGo would only follow from it.
    QVERIFY2(!gaveUp, "the other end gave up waiting for the cancel");
    QCOMPARE(outcome, QStringLiteral("cancelled"));
    QVERIFY(letGo);
}

// Runs the tests with a QCoreApplication, so no display is needed. The generated file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTextFileWindows)
#include "tst_textfile_windows.moc"

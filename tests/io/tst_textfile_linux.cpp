/*
 * Checks saving and loading through TextFile against the real Linux file system: permissions,
 * links, fifos, devices, full disks, and names that are not UTF-8. Most tests build a temporary
 * folder, run one save and compare a snapshot of the folder with the one expected, which also
 * catches stray temporary files. Saves that must be killed, act as another user, or run under
 * resource limits or filtered system calls happen in a child process, so that nothing of this
 * sticks to the test itself. Tests of saves in place also look into the recovery folder, which
 * lies below a data folder set up once before the first test.
 */
#include "LinuxFiles.h"

#include <QTest>

// Tests that use outcomeInChild compare its result with 0 for a save that worked, with an errno
// value for one that failed, and with -1 for one that was killed. CannotFilter means the child
// could not install its system call filter, and the test is skipped.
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
    void unconfirmedSaveSaysItSaved();
    void failedSaveInPlaceSaysWhatBecameOfTheOldContents_data();
    void failedSaveInPlaceSaysWhatBecameOfTheOldContents();
    void messageNamesTheFileAsItIs_data();
    void messageNamesTheFileAsItIs();
    void fileLargerThanMemoryIsRefusedUnread();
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

private:
    // Holds the recovery folder for the whole run. Tests that leave copies there on purpose clear
    // them away themselves, because others expect to find it empty.
    QTemporaryDir dataHome;
};

void TestTextFileLinux::initTestCase()
{
    // Messages must not depend on the locale: the window is Japanese in every one.
    std::setlocale(LC_ALL, "C");
    // Copies of files written in place go to a folder of the test's own, where the user
    // nobody may write, too.
    QVERIFY(dataHome.isValid());
    // Open to all users, with the sticky bit that keeps them from removing each other's entries,
    // like /tmp.
    QCOMPARE(::chmod(QFile::encodeName(dataHome.path()).constData(), 01777), 0);
    // Set in the test's own process, so the children forked later inherit it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
}

void TestTextFileLinux::unfinishedRewriteLeavesTargetAlone_data()
{
    QTest::addColumn<bool>("exists");

    QTest::newRow("existing file") << true;
    QTest::newRow("new file") << false;
}

// A TextFile destroyed without close() must undo its save: the target stays as it was, or stays
// absent, and nothing else remains in the folder.
void TestTextFileLinux::unfinishedRewriteLeavesTargetAlone()
{
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    if (exists)
        QVERIFY(writeFile(path, "old\r\n"));
    const QByteArrayList before = snapshot(dir.path());
    {
        // The inner block ends the file's life before the last comparison; no close() is called.
        TextFile file(path);
        file.rewrite();
        // More than the buffer holds, so part of it has really been written when the checks below
        // run.
        file.write(longText(Piece * 2));
        file.writeLineEnd();
        // The name must not change before close(): a new file is not yet visible, an existing one
        // still shows its old contents.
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

    // 0604 is a mode that no default would give: a new file under umask 022 gets 0644, so finding
    // 0604 proves that the bits were carried over.
    QTest::newRow("existing file keeps its bits") << true << 022 << 0604 << true;
    // 0666 without the bits of 027 is 0640.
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
        // The mode is set explicitly below because the one writeFile leaves depends on the umask.
        QVERIFY(writeFile(path, "old"));
        QCOMPARE(::chmod(nativePath.constData(), mode_t(mode)), 0);
    }
    // The umask belongs to the whole process: the child inherits it, and the guard puts the old
    // one back even if a check returns early.
    const mode_t previousMask = ::umask(mode_t(mask));
    const auto restoreMask = qScopeGuard([previousMask] { ::umask(previousMask); });

    // The filter goes into a child because a process can never shed one. It loads the call's
    // number and lets everything but openat through; for openat it tests the flags, the third
    // argument. O_TMPFILE includes O_DIRECTORY, which is taken out of the tested bits, as
    // otherwise opening any folder would fail too.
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
    // 07777 drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    QCOMPARE(int(status.st_mode & 07777), mode);
    QCOMPARE(snapshot(dir.path()), QByteArrayList { "table.txt: new\r\n" });
}

// Saving through a link must change the file it leads to and leave the link a link. links[i] is
// created with the text linkTexts[i], and the save goes through links[0].
void TestTextFileLinux::writesThroughSymlinks_data()
{
    // Link texts starting with '/' are taken below the test's folder.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("linkTexts");
    QTest::addColumn<bool>("exists");

    QTest::newRow("absolute link") << QStringList { "link" } << QStringList { "/data/table.txt" } << true;
    QTest::newRow("relative link in another folder")
            << QStringList { "links/link" } << QStringList { "../data/table.txt" } << true;
    // The second text is relative to the folder "links" in which that link lies, not to the folder
    // of the first link. Resolving it from the wrong place would miss data/table.txt.
    QTest::newRow("chain of links") << QStringList { "link", "links/second" }
                                    << QStringList { "links/second", "../data/table.txt" } << true;
    // The file must appear at the link's destination, rather than replace the link.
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
    // The form a snapshot has: folders end in a slash, files show their contents and links their
    // text. The saved line has gained a line end.
    QByteArrayList expected { "data/", "data/table.txt: new\r\n", "links/" };
    for (qsizetype i = 0; i < links.size(); ++i) {
        // An absolute text can only be completed here, since the temporary folder's path is not
        // known when the table is built.
        const QByteArray text = QFile::encodeName(linkTexts[i].startsWith('/') ? dir.path() + linkTexts[i]
                                                                                : linkTexts[i]);
        QCOMPARE(::symlink(text.constData(), QFile::encodeName(dir.filePath(links[i])).constData()), 0);
        expected << QFile::encodeName(links[i]) + " -> " + text;
    }
    // The links were appended in table order, while the snapshot is compared as a sorted list.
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
    // A regular file stands where the path needs a folder, which the system reports as ENOTDIR and
    // not as a missing name.
    QTest::newRow("path through a regular file")
            << "table.txt/table.txt" << "rewrite" << ENOTDIR << "フォルダーではありません";
    QTest::newRow("target is a folder") << "folder" << "rewrite" << EISDIR << "はフォルダーです。\n保存するには";
    QTest::newRow("target is a link to a folder") << "folder-link" << "rewrite" << EISDIR << "はフォルダーです。";
    // The link "loop" has its own name as its text, so following it ends in ELOOP.
    QTest::newRow("link that points to itself") << "loop" << "rewrite" << ELOOP << "シンボリックリンク";
    QTest::newRow("reading a folder") << "folder" << "read" << EISDIR << "はフォルダーです。\n読み込むには";
    QTest::newRow("reading from a folder that does not exist")
            << "missing/table.txt" << "read" << ENOENT << "見つかりません";
    QTest::newRow("reading through a regular file")
            << "table.txt/table.txt" << "read" << ENOTDIR << "フォルダーではありません";
}

// Each row must fail with the right code, path and words, and leave the folder exactly as it was,
// for reading as well as for writing.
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

    // Depending on the row the failure may come from opening or from the first read; both lie
    // inside, so either is caught.
    const auto failure = failureOf([&] {
        TextFile file(path);
        if (operation == "rewrite") {
            file.rewrite();
        } else {
            file.openForReading();
            file.readLine(',', 1);
        }
    });

    // Empty when the error has the code and path expected; otherwise it says what differs, and the
    // test prints that.
    const QString problem = failureProblem(failure, error, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(failure->Message.contains(reason), qPrintable(failure->Message));
    QCOMPARE(snapshot(dir.path()), before);
}

// The name was free when the save began, and a folder takes it before the end. Only the last step,
// moving the new file into place, can notice.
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
        // The system refuses to rename a file over a folder, here with EISDIR. The save then has
        // to remove its finished new file, which the snapshot below confirms.
        file.close();
    });

    const QString problem = failureProblem(failure, EISDIR, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(snapshot(dir.path()), QByteArrayList { "table.txt/" });
}

// /dev/full refuses each write with ENOSPC. A save to it must be a plain write: run as root, a
// save by replacement could put a regular file where the device was.
void TestTextFileLinux::writesDevicesDirectly_data()
{
    QTest::addColumn<QByteArray>("text");

    // One byte stays in the buffer, so the error can only come when close() writes it out.
    QTest::newRow("small write fails on close") << QByteArray("x");
    // This does not fit in the buffer, so the error comes from the write itself.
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
    // Taken before and after, so that a temporary file left in /dev would show.
    const QStringList devicesBefore = QDir("/dev").entryList(all);

    const auto failure = failureOf([&] { save(path, { text }); });

    const QString problem = failureProblem(failure, ENOSPC, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    struct stat after;
    QCOMPARE(::stat("/dev/full", &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
    // The same device number, besides still being a character device, shows that the node was not
    // replaced.
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(QDir("/dev").entryList(all), devicesBefore);
}

// 2000 lines of 100 bytes are over 200,000 bytes, which go out in many buffers; the other row is a
// single write just past the buffer's size. The disk fills up in both.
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
    // Declared after mountPoint and so destroyed before it: the file system is done with before
    // the folder it sits on is removed.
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
    // The old table survives complete and is the only entry: the part of the new file that fitted
    // is gone, so its room is free again.
    QCOMPARE(snapshot(fileSystem.path), QByteArrayList { "table.txt: " + previous });
}

// In the first row the folder's mode would allow swapping the file for a new one. The file's own
// mode 0444 has to count all the same.
void TestTextFileLinux::refusesWithoutPermission_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");

    QTest::newRow("read-only file in a writable folder") << 0777 << 0444;
    QTest::newRow("read-only file in a read-only folder") << 0555 << 0444;
}

// The save runs in a child as the user nobody, because mode bits do not hold root back.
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
    // Made after dir and so run before its destructor, which could not empty a folder of mode 0555
    // unless run as root.
    const auto restoreFolder = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    const QByteArrayList before = snapshot(dir.path());

    // The message says why, and that the old file is as it was.
    const int status = outcomeInChild([&] { save(path, { "new" }); }, true,
                                      QStringLiteral("は読み取り専用のため、保存できません。\n元のファイルはそのままです。"));

    QCOMPARE(status, EACCES);
    QCOMPARE(snapshot(dir.path()), before);
}

// One row for each property that a save must carry over or each kind of target it must refuse.
// error is what the save ends with, 0 for success; inPlace says whether the file must still be the
// same inode afterwards.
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
    // A file created in a folder with a default ACL inherits that ACL. The replacement must shed
    // it, or user 65534 would gain access that the old file did not give.
    QTest::newRow("file without an acl gets none from the folder's default one")
            << "file" << 0640 << "" << "u:65534:rw-" << false << false << false << 0755 << false << 0 << false;
    QTest::newRow("extended attribute kept")
            << "file" << 0644 << "" << "" << true << false << false << 0755 << false << 0 << false;
    QTest::newRow("owner and group kept when root saves another user's file")
            << "file" << 0644 << "" << "" << false << true << false << 0755 << false << 0 << false;
    // The mode 0777 lets nobody create a new file, but an ordinary user cannot give it to the old
    // owner. Only writing in place keeps the owner.
    QTest::newRow("another user's file in a folder the saver may write is written in place")
            << "file" << 0666 << "" << "" << false << false << false << 0777 << true << 0 << true;
    QTest::newRow("hard-linked target written in place")
            << "file" << 0644 << "" << "" << false << false << true << 0755 << false << 0 << true;
    // The folder refuses a new file, but nobody owns the table and may write it, so the save can
    // still succeed.
    QTest::newRow("writable file in an unwritable folder written in place")
            << "file" << 0666 << "" << "" << false << true << false << 0555 << true << 0 << true;
    QTest::newRow("new file in an unwritable folder fails naming the folder")
            << "new file" << 0 << "" << "" << false << false << false << 0555 << true << EACCES << false;
    // Opening a fifo for writing normally waits for a reader. ENXIO is what the system answers
    // when the open is told not to wait, so the program does not hang.
    QTest::newRow("fifo without a reader fails at once")
            << "fifo" << 0666 << "" << "" << false << false << false << 0755 << false << ENXIO << false;
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. The
    // child must live to report EPIPE instead.
    QTest::newRow("fifo whose reader quits fails and the process lives")
            << "fifo whose reader quits" << 0666 << "" << "" << false << false << false << 0755 << false << EPIPE
            << false;
    // With fs.protected_symlinks set, Linux does not follow a link in a sticky folder open to all
    // when its owner is neither the user following it nor the folder's owner.
    QTest::newRow("link planted by another user in a shared folder refused")
            << "planted link" << 0644 << "" << "" << false << false << false << 01777 << false << EACCES << false;
    QTest::newRow("link to nothing yet planted by another user in a shared folder refused")
            << "planted link to nothing" << 0644 << "" << "" << false << false << false << 01777 << false << EACCES
            << false;
}

// Planted links, fifos and new files each have their own set-up and return early. What follows
// them handles an existing regular file: set its properties, record them, save, and compare.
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
        // For a link to nothing this is what readFile gives for a file that is not there, so the
        // comparison below checks that the save did not create one.
        const QByteArray victimBytes = target == "planted link" ? "victim's own\r\n" : "<unreadable>";
        if (target == "planted link")
            QVERIFY(writeFile(victim, victimBytes));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        const QByteArray linkText = QFile::encodeName(victim);
        // Another user's process has to make the link, since the kernel's rule looks at who owns
        // it. The folder was opened to all just before for that reason.
        QCOMPARE(outcomeInChild([&] {
                     if (::symlink(linkText.constData(), nativePath.constData()) != 0)
                         throw EInOutError(errno, QString());
                 }),
                 0);
        // Run as the test's own user, root, who owns neither the link nor a way round the kernel's
        // rule.
        QCOMPARE(outcomeInChild([&] { save(path, { "new" }); }, false), error);
        QCOMPARE(readFile(victim), victimBytes);
        return;
    }

    if (target.startsWith("fifo")) {
        QCOMPARE(::mkfifo(nativePath.constData(), 0666), 0);
        pid_t reader = -1;
        // The reader sends a byte through this pipe once it has tried to open the fifo. Without
        // that signal the save might start first and fail with ENXIO instead of EPIPE.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        if (target == "fifo whose reader quits") {
            reader = ::fork();
            if (reader == 0) {
                // Open without waiting for the writer, take one byte, quit.
                const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK);
                ::write(ready[1], "r", 1);
                // Waits at most ten seconds for the writer, so a save that never writes cannot
                // leave the reader hanging.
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
            // Collects the reader, so no finished child stays behind for later tests.
            int status = 0;
            QCOMPARE(::waitpid(reader, &status, 0), reader);
        }
        return;
    }

    if (target == "new file") {
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        // The message must name the folder, in quotes, since it is the folder and not the file
        // that refuses.
        QCOMPARE(outcomeInChild([&] { save(path, { "new" }); }, asNobody, '"' + folder + '"'), error);
        QCOMPARE(snapshot(folder), QByteArrayList());
        return;
    }

    QVERIFY(writeFile(path, "old\r\n"));
    QCOMPARE(::chmod(nativePath.constData(), mode_t(fileMode)), 0);
    // Runs setfacl for the file's own ACL and for the folder's default one, whichever the row
    // gives.
    for (const auto &[aclText, arguments] : { std::pair { acl, QStringList { "-m", acl, path } },
                                              std::pair { folderAcl, QStringList { "-d", "-m", folderAcl, folder } } }) {
        if (aclText.isEmpty())
            continue;
        const int status = QProcess::execute("setfacl", arguments);
        // QProcess::execute gives a negative value when the program could not be started, as
        // distinct from setfacl's own exit status.
        if (status < 0)
            QSKIP("setfacl is not installed");
        QCOMPARE(status, 0);
    }
    // 7 is the length of the value without its terminating zero.
    if (xattr)
        QCOMPARE(::setxattr(nativePath.constData(), "user.origin", "auction", 7, 0), 0);
    if (ownedByNobody)
        QCOMPARE(::chown(nativePath.constData(), Nobody, Nobody), 0);
    // The second name makes the link count 2, which sends the save in place.
    if (hardLink)
        QCOMPARE(::link(nativePath.constData(), QFile::encodeName(folder + "/second.txt").constData()), 0);
    // Comes after the steps that add entries to the folder, which a mode such as 0555 may forbid.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    struct stat before;
    // Read after the whole set-up rather than taken from the table, because an ACL also changes
    // the group bits that st_mode shows.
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
    // A replacement is a new inode under the old name; a file written in place keeps its own. This
    // is what tells the two ways apart from outside.
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    // Hidden names are listed too, so a temporary file or a backup left behind would fail here.
    const QStringList names = hardLink ? QStringList { "second.txt", "table.txt" } : QStringList { "table.txt" };
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), names);
}

// Looks at a save from outside while it is half done, then kills it. The child stops in pause()
// with part of the text written, and the pipe tells the test when it has got there.
void TestTextFileLinux::unfinishedSaveIsNeitherVisibleNorLeftBehind()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QVERIFY(writeFile(path, "old\r\n"));
    // The loop below also meets the table itself, which must pass the same check.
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
    // Blocks until the child has written its pieces; looking earlier might find nothing to check.
    QCOMPARE(::read(written[0], &byte, 1), 1);
    ::close(written[0]);
    ::close(written[1]);
    // Mid-save, nobody but the owner may read what is being written.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System);
    // Where the new file has no name yet, only the table is found. Where it has one, its
    // permissions are tested here.
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QVERIFY2(!(info.permissions() & (QFile::ReadGroup | QFile::ReadOther)), qPrintable(info.fileName()));
    }
    // A save killed in the middle leaves the folder as it was.
    QCOMPARE(::kill(saver, SIGKILL), 0);
    // Once waitpid returns the child is gone and the system has closed its files, so the folder is
    // in its final state.
    QCOMPARE(::waitpid(saver, nullptr, 0), saver);
    QCOMPARE(snapshot(dir.path()), before);
}

// The folder's sync fails after the new file is already in place. The error must be reported, but
// with words that say the table was saved.
void TestTextFileLinux::unconfirmedSaveSaysItSaved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");

    const pid_t saver = ::fork();
    if (saver == 0) {
        // The folder is opened first, into the lowest free descriptor; syncing it fails.
        const int folder = ::dup(0);
        ::close(folder);
        // Only fsync on that one descriptor gives EIO. The new file is synced through another
        // descriptor, which must succeed, or the save would fail earlier and with a different
        // message.
        if (!failSystemCalls({
                    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 3),
                    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(folder), 0, 1),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            }))
            ::_exit(CannotFilter);
        // The child ends with _exit on each path, so that it never returns into the test framework
        // it was forked from.
        try {
            save(path, { "new" });
        } catch (const EInOutError &error) {
            ::_exit(error.ErrorCode == EIO && error.Message.contains("保存しました") ? 0 : 1);
        }
        ::_exit(3);
    }
    int status = 0;
    QCOMPARE(::waitpid(saver, &status, 0), saver);
    // A child killed by a signal has no exit status to judge.
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == CannotFilter)
        QSKIP("cannot filter system calls here");
    // 1: the message did not say the table was saved; 3: nothing failed.
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readFile(path), QByteArray("new\r\n"));
}

// Three places at which a save in place can stop: while writing, while copying, and at the
// truncation. A limit of 4096 bytes per file brings about the first two, depending on how long the
// old contents are.
void TestTextFileLinux::failedSaveInPlaceSaysWhatBecameOfTheOldContents_data()
{
    QTest::addColumn<QString>("stop");  // "file size limit" or "no truncation"
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("said");

    // The copy of 5 bytes fits the limit. The 10,000 new bytes do not, so the file has been
    // emptied and partly written when the save fails, and has to be restored.
    QTest::newRow("stopped part-way: the old contents are written back")
            << "file size limit" << QByteArray("old\r\n") << EFBIG << "元の内容に戻しました";
    // The copy itself would be 10,000 bytes, over the limit, so the save gives up before it
    // touches the file.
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
    // A table with a second hard link, so its saves go in place.
    const LinkedTable table(old);
    QVERIFY(table.made);
    const QString &path = table.path;

    const int outcome = outcomeInChild(
            [&] {
                // Exceeding the limit raises SIGXFSZ, which would kill the child. With the signal
                // ignored, the write fails with EFBIG and the program can react.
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
    // In the second row the new text equals the old one but for the line end that a save adds, so
    // even there an overwritten file would be noticed.
    QCOMPARE(readFile(path), old);
    // Neither the copy nor its record may remain, since the file still holds its old contents.
    QCOMPARE(recoveryFolderEntries(), QStringList());
}

// Messages are filled in at places marked %1, %2 and so on. If that were done one place at a time,
// a "%2" inside a file name already inserted would be taken for the next place and replaced.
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
    // The folder must be one that the user nobody does not own and cannot write.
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

// A file larger than the machine's memory must be refused from its size alone.
void TestTextFileLinux::fileLargerThanMemoryIsRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sparse: it takes no room on the disk.
    QVERIFY(file.resize(qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) + 1));
    file.close();

    // Every read in the child fails with EIO, so the ENOMEM expected below can only come from a
    // check made before reading.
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

// The names are up to 255 bytes long, the most that common Linux file systems take, so the copy's
// name cannot simply be the file's with something added. One of them is not valid UTF-8.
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
    // These copies are left on purpose; clearing them here keeps the later tests, which count
    // entries, from finding them.
    const auto clean = qScopeGuard([] { QDir(recoveryFolder()).removeRecursively(); });
    // A file whose long name differs only at its end has a copy of its own.
    const LinkedTable alike("other\r\n", QByteArray(250, 'n') + "2.txt");
    QVERIFY(alike.made);
    // The system kills the saver once the file reaches 1000 bytes: a kill part-way, at a known place.
    const auto killedSave = [](const QString &file) {
        // Here SIGXFSZ keeps its default action and kills the child. The old contents, 5 or 7
        // bytes, are copied well below the limit, so the kill falls in the writing of the new
        // ones.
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

    // The file really was cut off part-way: neither the old 5 bytes nor the new 10,000.
    QCOMPARE(readBytes(path).size(), 1000);
    const QList<RecoveryCopy> copies = FindRecoveryCopies(path).copies;
    // Just one, although the table with the similar name was killed in the same way before it.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().file, path);
    QCOMPARE(readFile(copies.first().copy), QByteArray("old\r\n"));
    QVERIFY2(copies.first().description().contains('"' + path + '"'), qPrintable(copies.first().description()));
    // Every name fits the shortest limit a home's file system is likely to have (eCryptfs: 143 bytes).
    for (const QString &entry : recoveryFolderEntries())
        QVERIFY2(fileNameToBytes(entry).size() <= 143 - qsizetype(std::strlen(PartialCopySuffix)), qPrintable(entry));

    // An empty name finds the copies of both tables.
    QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 2);

    // Saved whole afterwards, the file needs its copy no more; the other file's stays.
    save(path, { "new" });
    QCOMPARE(FindRecoveryCopies(path).copies.size(), 0);
    QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 1);
    // The copy of the other table and its record.
    QCOMPARE(recoveryFolderEntries().size(), 2);
}

// Killed while the old contents are copied, a save leaves the file as it was and nothing that
// could be taken for a whole copy of it.
void TestTextFileLinux::saveKilledWhileCopyingLeavesNoCopyToOffer()
{
    // The old contents are longer than the 1000 bytes allowed below, so the child dies while
    // making the copy, before the file is emptied.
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
    // The part copied must not be offered: restoring from it would replace a complete file by its
    // first 1000 bytes.
    QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 0);
    // Nothing left is named as a whole copy is: only the record and the part copied.
    const QStringList left = recoveryFolderEntries();
    // The listing is in order of name, so ".partial" comes before ".path".
    QCOMPARE(left.size(), 2);
    QVERIFY2(left[0].endsWith(".partial") && left[1].endsWith(".path"), qPrintable(left.join(' ')));
    // The next complete save also clears away what the killed one left.
    save(path, { "new" });
    QCOMPARE(recoveryFolderEntries(), QStringList());
}

// The copies hold the users' tables, so both folders must end up as 0700: whatever the umask, and
// also when they already existed with wider permissions.
void TestTextFileLinux::recoveryFolderIsTheUsersAlone_data()
{
    QTest::addColumn<int>("mask");     // the umask
    QTest::addColumn<int>("before");   // the folders' mode before; 0 where there are none
    QTest::addColumn<bool>("saving");  // else only looking for copies, as every start does
    QTest::newRow("umask 000") << 0 << 0 << true;
    QTest::newRow("umask 022") << 022 << 0 << true;
    QTest::newRow("umask 077") << 077 << 0 << true;
    QTest::newRow("made open to all by an earlier version") << 022 << 0777 << true;
    // Nothing is saved here. Looking for copies must be enough to close the folders to others.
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
    // The folder above the recovery folder, cut off at the last slash.
    const QByteArray program = folder.left(folder.lastIndexOf('/'));
    const auto clean = qScopeGuard([&program] { QDir(QFile::decodeName(program)).removeRecursively(); });
    if (before) {
        // mkpath applies the umask, so the modes wanted are set afterwards. The inner folder comes
        // first, while the path to it is still as it was made.
        QVERIFY(QDir().mkpath(recoveryFolder()));
        QCOMPARE(::chmod(folder.constData(), mode_t(before)), 0);
        QCOMPARE(::chmod(program.constData(), mode_t(before)), 0);
    }

    // The umask is changed in the child only, so it does not reach the tests that follow.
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
        // Compared with the exact mode: a 0755 left over from before must have been narrowed, and
        // an umask must not have taken away the user's own access.
        struct stat status;
        QCOMPARE(::stat(made.constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
    }
    QCOMPARE(readFile(table.path), saving ? QByteArray("new\r\n") : QByteArray("old\r\n"));
}

// A save in place with no place for its copy must not begin, whatever the reason: no usable home,
// a home that refuses, or a data folder given as a relative path.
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
    // A relative path would depend on where the program was started, so the copy could not be
    // found again. It is refused, although HOME here is a usable folder.
    QTest::newRow("relative XDG_DATA_HOME") << "folder" << QByteArray("data") << EINVAL
                                            << QStringLiteral("XDG_DATA_HOME が絶対パスではありません");
}

void TestTextFileLinux::saveInPlaceNeedsAFolderForTheCopy()
{
    QFETCH(QString, home);
    // In this test the name hides the member dataHome: it is the value for the child's
    // XDG_DATA_HOME.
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
    // The table and its folder are opened to all, so that in the row run as nobody only the home
    // folder can stop the save.
    QCOMPARE(::chmod(QFile::encodeName(table.dir.path()).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(table.path).constData(), 0666), 0);
    QVERIFY(writeFile(place.filePath("file"), "not a folder"));
    QVERIFY(QDir(place.path()).mkdir("folder"));
    QVERIFY(QDir(place.path()).mkdir("read-only"));

    const int outcome = outcomeInChild(
            [&] {
                // The child moves into this folder first, so that a relative path used by mistake
                // would create something there, and the snapshot at the end would show it.
                if (::chdir(QFile::encodeName(place.path()).constData()) != 0)
                    ::_exit(OtherException);
                if (home == "unset")
                    ::unsetenv("HOME");
                else
                    ::setenv("HOME", QFile::encodeName(place.filePath(home)).constData(), 1);
                // XDG_DATA_HOME comes before HOME, and the test process has set it for the run, so
                // the child must unset it for HOME to count.
                if (dataHome.isEmpty())
                    ::unsetenv("XDG_DATA_HOME");
                else
                    ::setenv("XDG_DATA_HOME", dataHome.constData(), 1);
                save(table.path, { "new" });
            },
            home == "read-only", says);

    QCOMPARE(outcome, error);
    QCOMPARE(readFile(table.path), QByteArray("old\r\n"));
    // Nothing was made in the current folder or in any of the homes tried.
    QCOMPARE(snapshot(place.path()), QByteArrayList({ "file: not a folder", "folder/", "read-only/" }));
}

// Linux file names are bytes with no set encoding. Each of these must come through the conversion
// to QString and back unchanged, valid UTF-8 or not.
void TestTextFileLinux::keepsNamesByTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("utf-8 name") << QByteArray("\xe5\xa3\xb2\xe4\xb8\x8a.txt");
    QTest::newRow("shift_jis name, as a zip made on Windows leaves it")
            << QByteArray("\x94\x84\x82\xe8\x8f\xe3\x82\xb0.txt");
    QTest::newRow("latin-1 name") << QByteArray("caf\xe9.txt");
    // The literal is in two parts because a hex escape takes in as many hex digits as follow, and
    // the "b" would become part of it.
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80" "b.txt");
    QTest::newRow("an encoded surrogate, which is not utf-8") << QByteArray("\xed\xb2\x80.txt");
}

void TestTextFileLinux::keepsNamesByTheirBytes()
{
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    // Only the last part goes through the conversion under test; the folder's own path is
    // ordinary.
    const QString path = dir.path() + '/' + fileNameFromBytes(name);

    save(path, { "new" });

    // If two different names gave the same QString, or the way back changed a byte, a save would
    // go to another file than the one chosen.
    QCOMPARE(fileNameToBytes(fileNameFromBytes(name)), name);
    const QByteArray nativePath = QFile::encodeName(dir.path()) + '/' + name;
    // One file, under exactly that name (Qt's own listing leaves out names it cannot decode).
    QCOMPARE(std::distance(std::filesystem::directory_iterator(QFile::encodeName(dir.path()).toStdString()),
                           std::filesystem::directory_iterator()),
             1);
    // Opened with the raw bytes and without Qt, so an error in the conversion cannot hide by being
    // made twice.
    std::FILE *file = std::fopen(nativePath.constData(), "rb");
    QVERIFY(file);
    char bytes[16] = {};
    const size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    QCOMPARE(QByteArray(bytes, qsizetype(count)), QByteArray("new\r\n"));
    // Loading through the same QString must find the file again.
    TextFile loaded(path);
    loaded.openForReading();
    QCOMPARE(loaded.readLine(',', 7), QByteArrayList({ "new" }));
}

// A name with U+FFFD is how Qt shows a name it could not decode: not the file the user chose.
void TestTextFileLinux::refusesANameItCouldNotDecode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sales\uFFFD.txt"_qs);

    // A save that went ahead would create a second file with U+FFFD in its name, beside the one
    // the user meant.
    const auto failure = failureOf([&] { save(path, { "new" }); });

    QVERIFY(failure);
    QCOMPARE(failure->ErrorCode, EILSEQ);
    QVERIFY2(failure->Message.contains(u"使えない文字"_qs), qPrintable(failure->Message));
    // It is refused before anything is created.
    QCOMPARE(snapshot(dir.path()), QByteArrayList());
}

QTEST_GUILESS_MAIN(TestTextFileLinux)
#include "tst_textfile_linux.moc"

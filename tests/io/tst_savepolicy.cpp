// Which way a save goes, what a failure or a Cancel at each step leaves of the user's file, and
// what the user is told: decided once for every system, so tested once against a fake system.

#include "FakeSystemFile.h"
#include "RecoveryFolderContents.h"

#include "base/Exceptions.h"
#include "io/RecoveryCopies.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using Kind = SystemFile::Kind;
using State = FakeSystemFile::State;

// State and FileProblem are used as column types in the data tables below. QTest keeps its cells
// by metatype, so both are declared to it here.
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(FileProblem)

namespace {

// The name is relative, so the recovery copies are the place where it matters what the current
// folder is: copiesAreOfferedUntilTheFileIsSaved expects the copy's record to hold it made
// absolute.
const QString FileName = QStringLiteral("tables/sales.txt");
// The file as the messages name it.
const QString ShownFile = "ファイル \"" + QDir::toNativeSeparators(FileName) + "\"";
// What a save written in place that failed part-way and was undone adds to its message.
const QString Restored = QStringLiteral("\n\n元の内容に戻しました。別の場所に保存してください。");

// What became of a save or a load: the error box's text, or that the user stopped it.
struct Outcome
{
    // Empty when no error was raised. A save the user stopped also leaves it empty, so a test that
    // cares about Cancel has to look at stopped as well.
    QString message;
    bool stopped = false;
    QByteArrayList lines;
};

// Runs one piece of work on a TextFile over the fake system and turns how it ended into an
// Outcome. The progress window logs into state.calls, the same list the fake's calls are compared
// from, so labels and system calls come out in one order. The state is taken by reference: callers
// read calls, names and contents from it after the TextFile is destroyed, so what its destructor
// cleans up is judged too.
template <typename Work>
Outcome run(State &state, int stopAfterSteps, const QString &fileName, Work work)
{
    // Declared before the file, which holds a pointer to it, so that it is destroyed after the
    // file.
    LoggedProgress progress(state.calls, stopAfterSteps);
    const auto file = std::make_unique<TextFile>(fileName, std::make_unique<FakeSystemFile>(state),
                                                 TextFileOptions { .progress = &progress });
    Outcome outcome;
    // Only these two exceptions are expected ends. Any other one leaves run() and fails the test
    // that called it.
    try {
        work(*file, outcome);
    } catch (const EInOutError &error) {
        outcome.message = error.Message;
    } catch (const EAbort &) {
        outcome.stopped = true;
    }
    return outcome;
}

// Replaces the file's contents by "new". A test that expects no Cancel leaves stopAfterSteps at
// -1; the Cancel test passes 0.
Outcome save(State &state, int stopAfterSteps = -1, const QString &fileName = FileName)
{
    // close() is part of the work, not left to the destructor: the new contents take the target's
    // place there, and its failures have to reach the handlers in run().
    return run(state, stopAfterSteps, fileName, [](TextFile &file, Outcome &) {
        file.rewrite();
        file.write("new");
        file.close();
    });
}

// Reads just the first line, split at the commas: "a,b\r\nc" gives the two fields "a" and "b" in
// outcome.lines.
Outcome load(State &state)
{
    return run(state, -1, FileName, [](TextFile &file, Outcome &outcome) {
        file.openForReading();
        outcome.lines = file.readLine(',', 9);
    });
}

// The state before a save. An existing target keeps the contents a State starts with, which the
// tables expect to be "old"; one that does not exist must have none, or a failed save would seem
// to leave something behind.
State target(bool exists, Kind kind = Kind::Regular, bool sharedLinks = false)
{
    State state;
    state.target.exists = exists;
    state.target.kind = kind;
    state.target.sharedLinks = sharedLinks;
    if (!exists)
        state.contents.clear();
    return state;
}

// A save in place that could give the file neither its new contents nor its old ones back: it
// stops as a killed one would, with the old contents only in the copy.
State cutShort()
{
    // The target is hard-linked, which sends the save the in-place way, where a copy is made
    // before the file is emptied.
    State state = target(true, Kind::Regular, true);
    // Both faults are needed. With the failed write alone the old contents would be written back
    // from the copy and the copy removed, as the row "in place: writing" shows.
    state.faults.insert(QStringLiteral("write"), { FileProblem::NoSpace, 28 });
    state.faults.insert(QStringLiteral("restoreFrom"), { FileProblem::IOError, 5 });
    return state;
}

// Gives a marker rather than nothing when the file cannot be opened, so a missing copy cannot pass
// for an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What the progress window says while a call that cannot report progress runs.
const QString Syncing = "label " + ShownFile + " がディスクに書き込まれるのを待っています…";
const QString Copying = "label " + ShownFile + " を書き換える前に、元の内容の控えを作っています…";
// Shown again once the copy is made, so the window stops speaking of the copy before the file
// itself is rewritten.
const QString Saving = "label " + ShownFile + " を保存しています";

// The new file, complete; then into the target's place.
const QString Completed = "write " + Syncing + " sync copyAttributes nameUnnamed close cancel off";
// These two endings follow Completed, whose last entry turns Cancel off: from here on the target's
// name changes hands, and a stop could no longer leave things as they were. The folder is synced
// last, because the change of name is recorded there.
const QString Moved = " moveIntoPlace syncFolder";
const QString Replaced = " replaceTarget removeBackup syncFolder";
// The order is what protects the old contents. The file is locked before it is copied, so that the
// copy matches what is overwritten; the copy is made before truncate, which destroys the original;
// and Cancel is turned off between the two. The new contents are synced before the close.
const QString InPlace = "lockExclusive " + Copying + " copyTo " + Saving + " cancel off truncate write " + Syncing
        + " sync close";

} // namespace

// Each test prepares a State, often with faults keyed by the name of the call that is to fail,
// runs save() or load() once and compares the message, the logged calls and the contents left. The
// target is faked, but recovery copies are real files below dataHome.
class TestSavePolicy : public QObject
{
    Q_OBJECT

private slots:
    // Without this the copies would go to the real recovery folder of whoever runs the tests.
    void initTestCase() { keepRecoveryCopiesUnder(dataHome.path()); }
    // QTest calls this after each data row. The rows count the entries in the recovery folder, so
    // copies left by one row would spoil the next.
    void cleanup() { QDir(recoveryFolder()).removeRecursively(); }

    // Lists the complete sequence of calls for each way a save can take. A target that does not
    // exist is created and moved into place; an existing regular file is replaced by a new one;
    // one that cannot be replaced without losing something is rewritten in place; pipes and
    // devices are just written to.
    void savesGoTheirWay_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QByteArray>("contents");
        // Takes the state by value and returns the changed copy, so the fault is added to this
        // row's state only.
        const auto refused = [](State state, const QString &call) {
            state.faults.insert(call, { FileProblem::AccessDenied, 13 });
            return state;
        };
        // Without unnamed files the new file has a name from the start, so the sequence has
        // createNamed in front and no nameUnnamed after copyAttributes.
        State named = target(false);
        named.unnamedFiles = false;

        QTest::newRow("new file, made without a name") << target(false) << "examine createUnnamed " + Completed + Moved
                                                       << QByteArray("new");
        QTest::newRow("new file, named at once") << named
                                                 << "examine createNamed write " + Syncing
                                                    + " sync copyAttributes close cancel off" + Moved
                                                 << QByteArray("new");
        // The existing file is opened first, which finds out whether the user may write it at all.
        // The owner is given before any contents are written.
        QTest::newRow("file replaced") << target(true) << "examine openExisting createUnnamed giveOwner " + Completed + Replaced
                                       << QByteArray("new");
        State namedReplacing = target(true);
        namedReplacing.unnamedFiles = false;
        QTest::newRow("file replaced by a file named at once")
                << namedReplacing
                << "examine openExisting createNamed giveOwner write " + Syncing + " sync copyAttributes close cancel off"
                        + Replaced
                << QByteArray("new");
        // The target vanishes between examine and replaceTarget. NotFound there is no failure: the
        // new file is moved into place as for a new name, and since nothing was put aside there is
        // no removeBackup.
        State gone = target(true);
        gone.faults.insert(QStringLiteral("replaceTarget"), { FileProblem::NotFound, 2 });
        QTest::newRow("file gone while it was saved")
                << gone << "examine openExisting createUnnamed giveOwner " + Completed + " replaceTarget" + Moved
                << QByteArray("new");
        // Replacing would give this name a new file and leave the other links with the old
        // contents, so no new file is even tried.
        QTest::newRow("hard-linked file written in place")
                << target(true, Kind::Regular, true) << "examine openExisting " + InPlace << QByteArray("new");
        // The refusal to create a file is survivable here because the target itself can be opened
        // for writing. For a new name the same refusal ends the save; see "folder refusing a new
        // file for a new name".
        QTest::newRow("folder refusing new files: written in place")
                << refused(target(true), "createUnnamed") << "examine openExisting createUnnamed " + InPlace
                << QByteArray("new");
        // By now the new file exists, so it is dropped before the save starts again in place.
        QTest::newRow("owner that cannot be kept: written in place")
                << refused(target(true), "giveOwner") << "examine openExisting createUnnamed giveOwner dropNew " + InPlace
                << QByteArray("new");
        // A stream has no old contents to protect: no lock, copy, truncate or sync. The fake keeps
        // what was there and adds to it, hence "oldnew".
        QTest::newRow("pipe") << target(true, Kind::Pipe) << "examine openStream write close" << QByteArray("oldnew");
        QTest::newRow("device") << target(true, Kind::Device) << "examine openStream write close" << QByteArray("oldnew");
    }
    void savesGoTheirWay()
    {
        QFETCH(State, state);
        QFETCH(QString, calls);
        QFETCH(QByteArray, contents);

        // This line runs the save; the comparisons after it read what it left in state.
        QCOMPARE(save(state).message, QString());
        QCOMPARE(state.calls.join(u' '), calls);
        QCOMPARE(state.contents, contents);
        // Holds for the in-place rows too: their copy is removed once the new contents are
        // written.
        QCOMPARE(recoveryFolderEntries(), QStringList());
        // The old file is put aside under the new one's name, and goes once the save is complete.
        if (state.calls.contains(u"replaceTarget"))
            QCOMPARE(state.backup, state.names.last().chopped(4) + ".bak");
        QCOMPARE(state.aside, QByteArray());
    }

    // Each row makes one call fail and says what the user reads and what the file then holds.
    // %copy and %backup in a message stand for paths known only after the save; the test fills
    // them in. copyKept says whether a recovery copy must remain.
    void failuresLeaveWhatTheySay_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<FileProblem>("problem");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("copyKept");

        const State replaced = target(true);
        const State inPlace = target(true, Kind::Regular, true);
        const QString unwritable = ShownFile + " に書き込めません: ";
        const QString unsaved = ShownFile + " を保存できません: ";
        // For failures that come when the new contents are already in the file. Calling those "not
        // saved" would be untrue, so their rows expect "new" as the contents.
        const QString unconfirmed = ShownFile + " は保存しましたが、ディスクに書き込まれたことをシステムが確認できませんでした: ";
        const QString full = QStringLiteral("ディスクに空きがありません");
        const QString denied = QStringLiteral("アクセスが拒否されました");

        // The same words for two findings: the system refusing to open the file for writing, and
        // examine reporting it as read-only.
        const QString readOnlyFile = ShownFile + " は読み取り専用のため、保存できません。\n元のファイルはそのままです。\n"
                "別の名前で保存するか、ファイルの読み取り専用を解除してから、もう一度保存してください。";
        QTest::newRow("name not reachable") << replaced << "examine" << FileProblem::NotFound
                                            << ShownFile + " を作成できません: ファイルまたはフォルダーが見つかりません"
                                            << QByteArray("old") << false;
        // The save ends here although the folder might well allow a replacement: a file the user
        // may not write is not to be swapped for another.
        QTest::newRow("file not writable") << replaced << "openExisting" << FileProblem::AccessDenied << readOnlyFile
                                           << QByteArray("old") << false;
        QTest::newRow("file read-only, as the system finds it")
                << replaced << "examine" << FileProblem::ReadOnlyFile << readOnlyFile << QByteArray("old") << false;
        QTest::newRow("name of a folder") << replaced << "examine" << FileProblem::IsFolder
                                          << "\"" + QDir::toNativeSeparators(FileName)
                                                     + "\" はフォルダーです。\n保存するには、ファイルの名前を付けてください。"
                                          << QByteArray("old") << false;
        QTest::newRow("name of a device on Windows")
                << target(false) << "examine" << FileProblem::ReservedName
                << ShownFile + " は保存できません。\n「sales」は Windows が装置に使う名前のため、ファイル名にできません"
                               " (CON、PRN、AUX、NUL、COM1～COM9、LPT1～LPT9 は、拡張子を付けても使えません)。\n"
                               "別の名前を付けて保存してください。"
                << QByteArray() << false;
        QTest::newRow("name ending in a dot or a space")
                << target(false) << "examine" << FileProblem::TrailingSpaceOrDot
                << ShownFile + " は保存できません。\nWindows では、ファイル名の最後に空白やピリオド (.) を付けられません。\n"
                               "別の名前を付けて保存してください。"
                << QByteArray() << false;
        QTest::newRow("file held by another program")
                << replaced << "openExisting" << FileProblem::Busy
                << ShownFile + " は別のプログラムが開いているため保存できません。"
                   "そのプログラムでファイルを閉じてから、もう一度保存してください。元のファイルはそのままです。"
                << QByteArray("old") << false;
        // The folder is shown as "folder", while FileName lies in "tables": the message's folder
        // is not cut out of the file name.
        QTest::newRow("no room for a new file") << target(false) << "createUnnamed" << FileProblem::NoSpace
                                                << "フォルダー \"folder\" に" + ShownFile + " を作成できません: " + full
                                                << QByteArray() << false;
        const QString readOnlyFolder = "フォルダー \"folder\" は読み取り専用 (書き込みが許可されていません) のため、"
                + ShownFile + " を保存できません。\n別のフォルダーに保存してください。";
        QTest::newRow("folder refusing a new file for a new name")
                << target(false) << "createUnnamed" << FileProblem::AccessDenied << readOnlyFolder << QByteArray() << false;
        QTest::newRow("read-only file system refusing a new file")
                << target(false) << "createUnnamed" << FileProblem::ReadOnly << readOnlyFolder << QByteArray() << false;
        QTest::newRow("writing the new file") << replaced << "write" << FileProblem::NoSpace << unwritable + full
                                              << QByteArray("old") << false;
        QTest::newRow("syncing the new file") << replaced << "sync" << FileProblem::IOError
                                              << unwritable + "入出力エラーが起きました" << QByteArray("old") << false;
        QTest::newRow("copying attributes") << replaced << "copyAttributes" << FileProblem::AccessDenied << unsaved + denied
                                            << QByteArray("old") << false;
        QTest::newRow("naming the new file") << replaced << "nameUnnamed" << FileProblem::NoSpace << unsaved + full
                                             << QByteArray("old") << false;
        QTest::newRow("closing the new file") << replaced << "close" << FileProblem::IOError
                                              << unsaved + "入出力エラーが起きました" << QByteArray("old") << false;
        // Problems without words of their own are told in the system's, looked up by the error
        // code. The test gives each fault the code 5, hence the 5 in the text.
        QTest::newRow("replacing") << replaced << "replaceTarget" << FileProblem::Other
                                   << unsaved + "system's words for 5" << QByteArray("old") << false;
        // MovedAside means the old file had already left its name when the replacement failed. It
        // is moved back, so the user reads the same as if it had never moved.
        QTest::newRow("replacing, the old file moved aside and back")
                << replaced << "replaceTarget" << FileProblem::MovedAside << unsaved + "system's words for 5"
                << QByteArray("old") << false;
        // Here moving it back fails as well. Nothing is left under the target's name, so the
        // message has to tell where the old contents are.
        State unreturned = replaced;
        unreturned.faults.insert(QStringLiteral("restoreTarget"), { FileProblem::AccessDenied, 13 });
        QTest::newRow("replacing, the old file moved aside for good")
                << unreturned << "replaceTarget" << FileProblem::MovedAside
                << unsaved + "system's words for 5\n\n元の内容はファイル \"%backup\" に移されたままです。"
                             "別の場所に保存してください。"
                << QByteArray() << false;
        QTest::newRow("new file taking its name") << target(false) << "moveIntoPlace" << FileProblem::AccessDenied
                                                  << unsaved + denied << QByteArray() << false;
        // The last step of a replacement: the file already has its new contents, and only their
        // reaching the disk is in doubt.
        QTest::newRow("syncing the folder") << replaced << "syncFolder" << FileProblem::IOError
                                            << unconfirmed + "入出力エラーが起きました" << QByteArray("new") << false;

        // Without a copy the file is not touched, so a full disk at this point costs nothing.
        QTest::newRow("in place: copying the old contents")
                << inPlace << "copyTo" << FileProblem::NoSpace
                << ShownFile + " を直接書き換える前に、元の内容の控えを作れませんでした: " + full
                   + "\n\n元の内容はそのままです。"
                << QByteArray("old") << false;
        // The copy exists by now, but the file was not emptied, so the copy is not needed and
        // goes.
        QTest::newRow("in place: truncating") << inPlace << "truncate" << FileProblem::IOError
                                            << ShownFile + " を書き換えられません: 入出力エラーが起きました\n\n元の内容はそのままです。"
                                            << QByteArray("old") << false;
        // The file was emptied before this failed, so the old contents come back out of the copy,
        // and the message says so.
        QTest::newRow("in place: writing") << inPlace << "write" << FileProblem::NoSpace << unwritable + full + Restored
                                           << QByteArray("old") << false;
        QTest::newRow("in place: syncing") << inPlace << "sync" << FileProblem::IOError
                                           << unwritable + "入出力エラーが起きました" + Restored << QByteArray("old") << false;
        // The one row in which a copy must stay: the file is empty and the copy holds the only old
        // contents.
        State unrestorable = inPlace;
        unrestorable.faults.insert(QStringLiteral("restoreFrom"), { FileProblem::IOError, 5 });
        QTest::newRow("in place: writing, and writing back") << unrestorable << "write" << FileProblem::NoSpace
                                                             << unwritable + full + "\n\n元の内容はファイル \"%copy\" に残してあります。"
                                                                "別の場所に保存してください。"
                                                             << QByteArray() << true;
        // Unlike "closing the new file", which leaves the target alone and is reported as unsaved,
        // this close comes after the contents were written to the file itself and synced.
        QTest::newRow("in place: closing") << inPlace << "close" << FileProblem::IOError
                                           << unconfirmed + "入出力エラーが起きました" << QByteArray("new") << false;
    }
    void failuresLeaveWhatTheySay()
    {
        QFETCH(State, state);
        QFETCH(QString, failing);
        QFETCH(FileProblem, problem);
        QFETCH(QString, message);
        QFETCH(QByteArray, contents);
        QFETCH(bool, copyKept);

        // Added to the faults the row already has, so "restoreFrom" or "restoreTarget" can fail
        // after the call named here.
        state.faults.insert(failing, { problem, 5 });
        const Outcome outcome = save(state);
        // The name used last is the copy's in the rows that mention %copy. Rows that failed before
        // choosing a name have an empty list, for which value(-1) gives an empty string instead of
        // reading out of bounds.
        const QString copy = QDir::toNativeSeparators(state.names.value(state.names.size() - 1));
        // The fake records the backup as a bare name; it lies in the target's own folder.
        const QString backup = QDir::toNativeSeparators(QFileInfo(FileName).dir().filePath(state.backup));
        QCOMPARE(outcome.message,
                 QString(message).replace(QStringLiteral("%copy"), copy).replace(QStringLiteral("%backup"), backup));
        QCOMPARE(state.contents, contents);
        QCOMPARE(FindRecoveryCopies(FileName).copies.size(), copyKept ? 1 : 0);
        // A kept copy is two files: the copy and the record of which file it belongs to.
        QCOMPARE(recoveryFolderEntries().size(), copyKept ? 2 : 0);
        // A new file that never took the target's place is gone.
        QVERIFY(!state.newFileLeft);
    }

    // A write that takes nothing would be tried for ever.
    void writeTakingNothingMeansNoSpace_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("device") << target(true, Kind::Device) << QString() << QByteArray("old");
        QTest::newRow("new file") << target(true) << QString() << QByteArray("old");
        // This way alone has emptied the file before the write takes nothing, so it alone adds
        // that the old contents are back.
        QTest::newRow("in place") << target(true, Kind::Regular, true)
                                  << Restored
                                  << QByteArray("old");
    }
    void writeTakingNothingMeansNoSpace()
    {
        QFETCH(State, state);
        QFETCH(QString, after);
        QFETCH(QByteArray, contents);

        // Makes the fake's writes accept no bytes without reporting an error.
        state.full = true;
        QCOMPARE(save(state).message,
                 ShownFile + " に書き込めません: ディスクに空きがありません" + after);
        QCOMPARE(state.contents, contents);
    }

    // Cancel stops a save only while stopping loses nothing: before a file written in place is
    // emptied, and any time before a new file takes the target's place.
    void cancelStopsOnlyWhileNothingIsLost_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QByteArray>("contents");
        // Another program holds the file for three tries, which gives Cancel a moment before the
        // copy is made.
        State waiting = target(true, Kind::Regular, true);
        waiting.busyTries = 3;

        QTest::newRow("replacing") << target(true) << true << QByteArray("old");
        QTest::newRow("waiting for another program") << waiting << true << QByteArray("old");
        // Cancel is asked for from the start, yet this save runs to its end: once the file is
        // emptied, stopping would lose both versions.
        QTest::newRow("writing in place") << target(true, Kind::Regular, true) << false << QByteArray("new");
        // What went down a pipe cannot be taken back. The save counts as stopped even though "new"
        // has already arrived.
        QTest::newRow("pipe") << target(true, Kind::Pipe) << true << QByteArray("oldnew");
    }
    void cancelStopsOnlyWhileNothingIsLost()
    {
        QFETCH(State, state);
        QFETCH(bool, stopped);
        QFETCH(QByteArray, contents);

        const Outcome outcome = save(state, 0);
        QCOMPARE(outcome.stopped, stopped);
        QCOMPARE(outcome.message, QString());
        QCOMPARE(state.contents, contents);
        QCOMPARE(recoveryFolderEntries(), QStringList());
        // The wait for the other program comes before the copy, so the save cancelled there must
        // not have made one. Of these rows only the one written in place gets as far as copyTo.
        QCOMPARE(state.calls.contains(u"copyTo"), !stopped && state.target.sharedLinks);
    }

    // What a save cut short leaves is offered, as the copy of its file, until the file is saved whole.
    void copiesAreOfferedUntilTheFileIsSaved_data()
    {
        QTest::addColumn<State>("later");  // the next save of the file
        QTest::addColumn<int>("left");
        // A save that fails leaves the earlier copy on offer, since the file still does not hold a
        // whole version.
        State failing = target(true);
        failing.faults.insert(QStringLiteral("replaceTarget"), { FileProblem::AccessDenied, 13 });
        QTest::newRow("saved by replacing it") << target(true) << 0;
        QTest::newRow("saved in place") << target(true, Kind::Regular, true) << 0;
        QTest::newRow("a save that fails") << failing << 1;
        // The second save makes a copy of its own rather than overwriting the first, which may
        // hold the better contents.
        QTest::newRow("cut short again") << cutShort() << 2;
    }
    void copiesAreOfferedUntilTheFileIsSaved()
    {
        QFETCH(State, later);
        QFETCH(int, left);
        // Two files are cut short, so that each later check can tell a search for one file's
        // copies from a search for those of both.
        State state = cutShort();
        save(state);
        State other = cutShort();
        const QString otherName = QStringLiteral("tables/other.txt");
        save(other, -1, otherName);

        const QList<RecoveryCopy> copies = FindRecoveryCopies(FileName).copies;
        QCOMPARE(copies.size(), 1);
        // The save was given a relative name, but the record holds the absolute one; otherwise the
        // copy could not be matched after a start from another folder.
        QCOMPARE(copies.first().file, QDir::cleanPath(QDir::current().absoluteFilePath(FileName)));
        QCOMPARE(readFile(copies.first().copy), QByteArray("old"));
        const QString description = copies.first().description();
        QVERIFY2(description.contains('"' + QDir::toNativeSeparators(copies.first().file) + '"')
                         && description.contains('"' + QDir::toNativeSeparators(copies.first().copy) + '"'),
                 qPrintable(description));
        // An empty name asks for the copies of whatever file.
        QCOMPARE(FindRecoveryCopies(QString()).copies.size(), 2);

        save(later);

        QCOMPARE(FindRecoveryCopies(FileName).copies.size(), left);
        // Saving one file whole must not clear away the copy of another.
        QCOMPARE(FindRecoveryCopies(otherName).copies.size(), 1);
    }

    // The copy's name keeps the start of the file's and fits a file system's shortest limit
    // for a name (eCryptfs: 143 bytes), whatever name the user saved under.
    void copyNamesFit_data()
    {
        // The lengths count differently: 251 letters and ".txt" are 255 bytes, 85 kanji of three
        // UTF-8 bytes are also 255, but 255 kanji are 765. A cut by characters alone would not fit
        // the byte limit.
        QTest::addColumn<QString>("name");
        QTest::newRow("short name") << "sales.txt";
        QTest::newRow("255 letters") << QString(251, u'n') + ".txt";
        QTest::newRow("255 bytes of kanji") << QString(85, u'表');
        QTest::newRow("255 kanji, as Windows allows") << QString(255, u'表');
    }
    void copyNamesFit()
    {
        QFETCH(QString, name);
        State state = cutShort();
        save(state, -1, "tables/" + name);
        // One whose name differs only at its end.
        State alike = cutShort();
        // "sales.txt" becomes "sales.tx2". With the long names the two agree for 254 or 84
        // characters or more, so a copy name made only from their beginning would be the same for
        // both.
        save(alike, -1, "tables/" + name.chopped(1) + u'2');

        const QList<RecoveryCopy> copies = FindRecoveryCopies("tables/" + name).copies;
        QCOMPARE(copies.size(), 1);
        const QString copy = QFileInfo(copies.first().copy).fileName();
        QVERIFY2(copy.startsWith(name.left(20)), qPrintable(copy));
        // While the old contents are being copied the name also carries this suffix, so the limit
        // has to hold with it added.
        for (const QString &entry : recoveryFolderEntries())
            QVERIFY2(entry.toUtf8().size() + qsizetype(std::strlen(PartialCopySuffix)) <= 143, qPrintable(entry));
        // Two files with a copy and a record each: none overwrote another.
        QCOMPARE(recoveryFolderEntries().size(), 4);
    }

    void waitingForAnotherProgramIsShown()
    {
        State state = target(true, Kind::Regular, true);
        state.busyTries = 2;
        QCOMPARE(save(state).message, QString());
        // Skips examine and openExisting. Two busy tries give two pauses before the lock succeeds,
        // and then the label goes back from waiting to saving.
        QCOMPARE(state.calls.mid(2, 5),
                 QStringList({ "label " + ShownFile + " は別のプログラムが使用中です。使い終わるのを待っています…",
                               "pause", "pause", "lockExclusive", "label " + ShownFile + " を保存しています" }));
    }

    void takenNamesAreTriedAgain_data()
    {
        // A save tries up to 100 names for its new file: with 99 taken the last try succeeds, with
        // 100 it gives up.
        QTest::addColumn<bool>("unnamedFiles");
        QTest::addColumn<int>("takenNames");
        QTest::addColumn<QString>("message");
        const QString taken = QStringLiteral("同じ名前のファイルがあります");

        QTest::newRow("named at once, free") << false << 0 << QString();
        QTest::newRow("named at once, 99 taken") << false << 99 << QString();
        QTest::newRow("named at once, every name taken")
                << false << 100 << "フォルダー \"folder\" に" + ShownFile + " を作成できません: " + taken;
        QTest::newRow("named once complete, 99 taken") << true << 99 << QString();
        // Here the clash shows only after the contents were written, when the file gets its name,
        // so the message speaks of saving and not of creating.
        QTest::newRow("named once complete, every name taken")
                << true << 100 << ShownFile + " を保存できません: " + taken;
    }
    void takenNamesAreTriedAgain()
    {
        QFETCH(bool, unnamedFiles);
        QFETCH(int, takenNames);
        QFETCH(QString, message);

        State state = target(true);
        state.unnamedFiles = unnamedFiles;
        state.takenNames = takenNames;
        QCOMPARE(save(state).message, message);
        QCOMPARE(state.contents, message.isEmpty() ? QByteArray("new") : QByteArray("old"));
        // One try more than there are taken names, but never over 100: 0 taken gives 1, 99 gives
        // 100, and 100 gives 100.
        QCOMPARE(state.names.size(), qMin(takenNames + 1, 100));
        // Trying a taken name a second time would waste one of the tries, so the names must all
        // differ.
        QCOMPARE(QSet<QString>(state.names.cbegin(), state.names.cend()).size(), state.names.size());
        for (const QString &name : std::as_const(state.names))
            QVERIFY2(name.startsWith(u".kelmora-") && name.endsWith(u".tmp"), qPrintable(name));
    }

    // A regular file is locked and its size asked before reading; a pipe or device is read
    // straight away. The sequence of calls shows how far a refused load got.
    void loads_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("calls");
        const QString tooLarge = ShownFile + " は大きすぎて読み込めません: メモリが不足しています";

        State regular = target(true);
        regular.contents = "a,b\r\nc";
        QTest::newRow("file") << regular << QString() << "openForReading lockShared size read";
        State held = regular;
        held.faults.insert(QStringLiteral("openForReading"), { FileProblem::Busy, 32 });
        QTest::newRow("file held by another program")
                << held
                << ShownFile + " は別のプログラムが開いているため読み込めません。"
                   "そのプログラムでファイルを閉じてから、もう一度読み込んでください。"
                << "openForReading";
        State folder = regular;
        folder.faults.insert(QStringLiteral("openForReading"), { FileProblem::IsFolder, 21 });
        QTest::newRow("folder") << folder
                                << "\"" + QDir::toNativeSeparators(FileName)
                                           + "\" はフォルダーです。\n読み込むには、ファイルを選んでください。"
                                << "openForReading";
        // The contents are 6 bytes and memory holds 3. The size alone decides, so no read may
        // follow.
        State large = regular;
        large.memory = 3;
        QTest::newRow("file larger than memory: refused unread") << large << tooLarge << "openForReading lockShared size";
        // A device tells no size, so being too large shows only while it is read: 64 bytes against
        // room for 10.
        State endless = target(true, Kind::Device);
        endless.contents = QByteArray(64, 'x');
        endless.memory = 10;
        QTest::newRow("device beyond memory") << endless << tooLarge << "openForReading read";
        // A sales table is kilobytes: an input without a size that has not ended after 128 MiB never will.
        State zeros = target(true, Kind::Device);
        zeros.contents.clear();
        // 512 MiB are on offer with memory for a tebibyte, so only the fixed limit on inputs
        // without a size can end this load.
        zeros.endless = 512 * 1024 * 1024;
        zeros.memory = qint64(1) << 40;
        QTest::newRow("device that never ends, with memory to spare") << zeros << tooLarge << "openForReading read";
        // A pipe that ends without a byte is an error, while an empty regular file, in the last
        // row, is a valid table with nothing in it.
        State silent = target(true, Kind::Pipe);
        silent.contents.clear();
        QTest::newRow("pipe nobody writes to")
                << silent << ShownFile + " を開けません: パイプの相手がいません" << "openForReading read";
        State emptyFile = target(true);
        emptyFile.contents.clear();
        QTest::newRow("empty file") << emptyFile << QString() << "openForReading lockShared size read";
    }
    void loads()
    {
        QFETCH(State, state);
        QFETCH(QString, message);
        QFETCH(QString, calls);

        const Outcome outcome = load(state);
        QCOMPARE(outcome.message, message);
        // How many reads a load takes depends on the size of the pieces, so a run of them counts
        // as one.
        QCOMPARE(state.calls.join(u' ').replace(QRegularExpression(QStringLiteral("( read)+")), QStringLiteral(" read")),
                 calls);
        // An empty file gives one empty field, not an empty list.
        if (message.isEmpty())
            QCOMPARE(outcome.lines, state.contents.isEmpty() ? QByteArrayList { "" } : QByteArrayList({ "a", "b" }));
    }

private:
    // Removes itself and any copies left in it when the test object is destroyed.
    const QTemporaryDir dataHome;
};

QTEST_GUILESS_MAIN(TestSavePolicy)
#include "tst_savepolicy.moc"

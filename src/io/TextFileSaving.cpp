// Which way a save goes, and what each failure leaves of the user's file: the same on every system.

#include "io/TextFile.h"

#include "io/RecoveryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <utility>

namespace {

// A taken name is tried again under another; a folder that refuses every name must not keep us
// looping.
constexpr int MaxNameAttempts = 100;

const QString TemporarySuffix = QStringLiteral(".tmp");
const QString BackupSuffix = QStringLiteral(".bak");

QString temporaryName(const QString &prefix)
{
    return prefix + QString::number(QRandomGenerator::system()->generate64(), 16) + TemporarySuffix;
}

// Gives give the name of each attempt in turn while the last one was taken.
template <typename Name, typename Give>
FileError firstFreeName(Name name, Give give)
{
    FileError error;
    for (int attempt = 1; attempt <= MaxNameAttempts; ++attempt) {
        error = give(name(attempt));
        if (error.problem != FileProblem::Exists)
            break;
    }
    return error;
}

// As firstFreeName(), under a fresh random temporary name each time.
template <typename Give>
FileError giveFreshName(const QString &prefix, Give give)
{
    return firstFreeName([&prefix](int) { return temporaryName(prefix); }, give);
}

} // namespace

void TextFile::rewrite()
{
    abandon();
    progress->start(workingText(Mode::Writing), 0);
    openForWriting();
    mode = Mode::Writing;
    prepareBuffer();
}

void TextFile::openForWriting()
{
    SystemFile::Target target;
    if (const FileError error = system->examine(target))
        fail(Failure::Create, error);
    targetExists = target.exists;
    written = {};
    if (target.exists && target.kind != SystemFile::Kind::Regular) {
        // Nothing stored is lost should the user stop a pipe or a device part-way; a reader that
        // holds back must not hold the window, so Cancel stays.
        if (const FileError error = system->openStream())
            fail(Failure::Create, error);
        writing = Writing::Stream;
        return;
    }
    // Its copies go once the save is complete, by whatever name they were kept.
    identity = target.exists ? fileIdentity(fileName) : std::nullopt;
    if (target.exists) {
        if (FileError error = system->openExisting()) {
            // The system keeps the user from writing this very file.
            if (error.problem == FileProblem::AccessDenied)
                error.problem = FileProblem::ReadOnlyFile;
            fail(Failure::Create, error);
        }
    }
    if (writesInPlace(target))
        startInPlace();
    else
        writing = Writing::Replace;
}

bool TextFile::writesInPlace(const SystemFile::Target &target)
{
    // A new file would split the hard links.
    if (target.sharedLinks)
        return true;
    if (const FileError error = createNew()) {
        // A folder that refuses a new file leaves writing the old one in place.
        if (target.exists && error.problem == FileProblem::AccessDenied)
            return true;
        fail(Failure::CreateInFolder, error, target.folder);
    }
    // A new file that cannot have the old one's owner and group would take them from the file.
    if (target.exists && system->giveOwner()) {
        system->dropNew();
        return true;
    }
    return false;
}

// Without a name where the system can make one so: nobody else reaches it, and a killed save leaves nothing.
FileError TextFile::createNew()
{
    const FileError error = system->createUnnamed();
    unnamed = !error;
    if (error.problem != FileProblem::NotSupported)
        return error;
    return giveFreshName(options.temporaryPrefix, [this](const QString &name) {
        newName = name;
        return system->createNamed(name);
    });
}

void TextFile::startInPlace()
{
    // Nothing has changed while another Kelmora's reading or writing is waited for, nor while
    // the old contents are copied, so Cancel may still stop the save.
    if (const FileError error = lock(true, Mode::Writing))
        fail(Failure::Create, error);
    progress->setLabel(copyingText());
    keepRecoveryCopy();
    progress->setLabel(workingText(Mode::Writing));
    // From here on only the copy holds the old contents: stopping would leave the file cut off.
    // A Cancel pressed while the copy was made still stops the save here.
    progress->setCancellable(false);
    writing = Writing::InPlace;
    if (const FileError error = system->truncate()) {
        std::exchange(recovery, nullptr)->remove();
        fail(Failure::EmptyInPlace, error);
    }
}

// In the user's recovery folder, on disk and recorded as whole before the file is emptied;
// removed once the file is complete again. Without a folder for it nothing changes.
void TextFile::keepRecoveryCopy()
{
    QString folder;
    if (const FileError error = makeRecoveryFolder(folder))
        fail(Failure::RecoveryFolder, error, folder);
    const QString stem = recoveryCopyStem(folder, fileName);
    auto record = std::make_unique<RecoveryRecord>();
    const FileError error = firstFreeName(
            [&stem](int attempt) { return attempt == 1 ? stem : stem + u'-' + QString::number(attempt); },
            [&](const QString &copy) {
                if (const FileError taken = record->begin(copy, fileName, identity))
                    return taken;
                ContentCheck copied;
                FileError failed = system->copyTo(copy, copied);
                if (!failed)
                    failed = record->copied(copied);
                if (failed)
                    record->remove();
                return failed;
            });
    if (error)
        fail(Failure::KeepCopy, error);
    recovery = std::move(record);
}

// Before the last bytes go, the record says what the file holds once they have: a save killed
// after them leaves a whole file, whose copy is then removed instead of offered.
void TextFile::recordWhatIsWritten()
{
    ContentCheck whole = written;
    whole.add(QByteArrayView(buffer.get(), end));
    // Unrecorded, a kill after the last byte would only have the copy offered needlessly.
    recovery->writing(whole);
}

void TextFile::writeAll(const char *data, qsizetype size)
{
    while (size > 0) {
        const Transfer put = system->write(data, size);
        if (put.error)
            failWriting(put.error);
        if (put.waiting) {
            // The window stays responsive, and Cancel works, while a pipe's reader catches up.
            progress->step(done);
            continue;
        }
        // A write that takes nothing would loop for ever; a full device is what causes it.
        if (put.count == 0)
            failWriting(found(FileProblem::NoSpace));
        data += put.count;
        size -= put.count;
    }
}

[[noreturn]] void TextFile::failWriting(FileError error)
{
    if (writing != Writing::InPlace)
        fail(Failure::Write, error);
    // Named by value: failing lets go of the record.
    if (const QString copy = recovery->copy(); system->restoreFrom(copy))
        fail(Failure::WriteInPlaceKept, error, copy);
    std::exchange(recovery, nullptr)->remove();
    fail(Failure::WriteInPlace, error);
}

void TextFile::commit()
{
    switch (writing) {
    case Writing::Stream:
        if (const FileError error = system->close())
            fail(Failure::Save, error);
        return;
    case Writing::InPlace:
        progress->setLabel(syncingText());
        if (const FileError error = system->sync())
            failWriting(error);
        std::exchange(recovery, nullptr)->remove();
        // Copies that earlier saves cut short left of this file are of no more use either.
        removeRecoveryCopiesOf(fileName, identity);
        // The contents are on disk; closing also lets other Kelmora processes at the file.
        if (const FileError error = system->close())
            fail(Failure::Unconfirmed, error);
        return;
    case Writing::Replace:
        replaceTarget();
        return;
    }
}

void TextFile::replaceTarget()
{
    // The sync cannot be stopped; a Cancel pressed meanwhile stops the save right after it.
    progress->setLabel(syncingText());
    if (const FileError error = system->sync())
        fail(Failure::Write, error);
    if (const FileError error = system->copyAttributes())
        fail(Failure::Save, error);
    // The unnamed file gets a name only now, complete; a kill before this leaves nothing.
    if (unnamed) {
        if (const FileError error = giveFreshName(options.temporaryPrefix, [this](const QString &name) {
                newName = name;
                return system->nameUnnamed(name);
            }))
            fail(Failure::Save, error);
    }
    if (const FileError error = system->close())
        fail(Failure::Save, error);
    progress->setCancellable(false);
    if (targetExists)
        takeTargetsPlace();
    else if (const FileError error = system->moveIntoPlace())
        fail(Failure::Save, error);
    if (const FileError error = system->syncFolder())
        fail(Failure::Unconfirmed, error);
    removeRecoveryCopiesOf(fileName, identity);
}

// Where the system moves the old file aside to replace it, the old file is never lost: should
// the new one not take its place, it takes its name back, or the user is told where it is.
void TextFile::takeTargetsPlace()
{
    const QString backup = newName.chopped(TemporarySuffix.size()) + BackupSuffix;
    const FileError error = system->replaceTarget(backup);
    switch (error.problem) {
    case FileProblem::None:
        // The save is complete, whether or not the old table can go now.
        system->removeBackup(backup);
        return;
    case FileProblem::NotFound:
        // Gone since the save began: the new file simply takes the name.
        if (const FileError moving = system->moveIntoPlace())
            fail(Failure::Save, moving);
        return;
    case FileProblem::MovedAside:
        if (system->restoreTarget(backup))
            fail(Failure::SaveMovedAside, error, QFileInfo(fileName).dir().filePath(backup));
        fail(Failure::Save, error);
    default:
        fail(Failure::Save, error);
    }
}

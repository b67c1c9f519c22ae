#pragma once

#include "base/Exceptions.h"
#include "io/FileProgress.h"
#include "io/SystemFile.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

// A system side that keeps the target in memory, logs each call by name, and fails the calls a
// test names: faults the real systems make only rarely, or not at all on demand.
class FakeSystemFile : public SystemFile
{
public:
    struct State
    {
        // The target as examine() finds it, and its contents.
        Target target { true, Kind::Regular, false, QStringLiteral("folder") };
        QByteArray contents = "old";
        bool unnamedFiles = true;     // createUnnamed() works
        int busyTries = 0;            // tryLock() says Busy this many times first
        int takenNames = 0;           // createNamed() and nameUnnamed() find this many names taken first
        qint64 memory = 1 << 20;      // availableMemory()
        bool full = false;            // writes take nothing, as on a full device
        qint64 endless = 0;           // reads give this many bytes of 'x' more than contents, then fail
        QHash<QString, FileError> faults;  // by call name, once a call is made
        // Runs in each call named by the fake, on the thread that makes it: a call that takes its time.
        std::function<void(const QString &call)> during;

        QStringList calls;
        QStringList names;            // the new file's and the copy's names, as given
        QByteArray fresh;             // the new file's contents
        QString backup;               // the name replaceTarget() was given for the old file
        QByteArray aside;             // the old file's contents under that name
        qsizetype readAt = 0;
        bool newFileLeft = false;     // a new file was there when the TextFile went
    };

    explicit FakeSystemFile(State &state) : state(state) { }
    ~FakeSystemFile() override { state.newFileLeft = fresh; }

    FileError openForReading(Kind &kind) override
    {
        kind = state.target.kind;
        return call(QStringLiteral("openForReading"));
    }
    FileError size(qint64 &bytes) override
    {
        bytes = state.contents.size();
        return call(QStringLiteral("size"));
    }
    qint64 availableMemory() override { return state.memory; }
    Transfer read(char *data, qsizetype size) override
    {
        qsizetype count = qMin(size, state.contents.size() - state.readAt);
        std::copy_n(state.contents.constData() + state.readAt, count, data);
        state.readAt += count;
        if (count == 0 && state.endless > 0) {
            count = qMin<qint64>(size, state.endless);
            std::fill_n(data, count, 'x');
            state.endless -= count;
            if (state.endless == 0)
                return { .error = { FileProblem::IOError, 5 } };
        }
        if (const FileError error = call(QStringLiteral("read")))
            return { .error = error };
        return { .count = count };
    }

    FileError examine(Target &target) override
    {
        target = state.target;
        return call(QStringLiteral("examine"));
    }
    FileError openStream() override { return call(QStringLiteral("openStream")); }
    FileError openExisting() override { return call(QStringLiteral("openExisting")); }
    FileError createUnnamed() override
    {
        if (!state.unnamedFiles)
            return { FileProblem::NotSupported, -1 };
        return created(call(QStringLiteral("createUnnamed")));
    }
    FileError createNamed(const QString &name) override
    {
        if (const FileError error = giveName(name))
            return error;
        return created(call(QStringLiteral("createNamed")));
    }
    FileError giveOwner() override { return call(QStringLiteral("giveOwner")); }
    void dropNew() noexcept override
    {
        state.calls.append(QStringLiteral("dropNew"));
        fresh = false;
    }
    Transfer write(const char *data, qsizetype size) override
    {
        const qsizetype count = state.full ? 0 : size;
        if (const FileError error = call(QStringLiteral("write")))
            return { .error = error };
        written().append(data, count);
        return { .count = count };
    }
    FileError sync() override { return call(QStringLiteral("sync")); }
    FileError copyAttributes() override { return call(QStringLiteral("copyAttributes")); }
    FileError nameUnnamed(const QString &name) override
    {
        if (const FileError error = giveName(name))
            return error;
        return call(QStringLiteral("nameUnnamed"));
    }
    FileError close() override { return call(QStringLiteral("close")); }
    // The old file goes aside under backup first, as on Windows.
    FileError replaceTarget(const QString &backup) override
    {
        state.backup = backup;
        const FileError error = call(QStringLiteral("replaceTarget"));
        if (error.problem == FileProblem::MovedAside)
            state.aside = std::exchange(state.contents, QByteArray());
        if (error)
            return error;
        state.aside = std::exchange(state.contents, state.fresh);
        fresh = false;
        return {};
    }
    void removeBackup(const QString &) noexcept override
    {
        state.calls.append(QStringLiteral("removeBackup"));
        state.aside.clear();
    }
    FileError restoreTarget(const QString &) override
    {
        if (const FileError error = call(QStringLiteral("restoreTarget")))
            return error;
        state.contents = std::exchange(state.aside, QByteArray());
        return {};
    }
    FileError moveIntoPlace() override
    {
        if (const FileError error = call(QStringLiteral("moveIntoPlace")))
            return error;
        state.contents = state.fresh;
        fresh = false;
        return {};
    }
    FileError syncFolder() override { return call(QStringLiteral("syncFolder")); }

    FileError tryLock(bool exclusive) override
    {
        if (useOne(state.busyTries))
            return { FileProblem::Busy, 11 };
        return call(exclusive ? QStringLiteral("lockExclusive") : QStringLiteral("lockShared"));
    }
    void pause() override { state.calls.append(QStringLiteral("pause")); }
    // Copies are real files, in the recovery folder that the save rules find and prune.
    FileError copyTo(const QString &copy, ContentCheck &copied) override
    {
        state.names.append(copy);
        if (const FileError error = call(QStringLiteral("copyTo")))
            return error;
        QFile file(copy);
        if (!file.open(QIODevice::NewOnly) || file.write(state.contents) != state.contents.size())
            return { FileProblem::IOError, 5 };
        copied.add(state.contents);
        return {};
    }
    FileError truncate() override
    {
        if (const FileError error = call(QStringLiteral("truncate")))
            return error;
        state.contents.clear();
        return {};
    }
    FileError restoreFrom(const QString &copy) override
    {
        if (const FileError error = call(QStringLiteral("restoreFrom")))
            return error;
        QFile file(copy);
        if (!file.open(QIODevice::ReadOnly))
            return { FileProblem::NotFound, 2 };
        state.contents = file.readAll();
        return {};
    }

    void discard() noexcept override { fresh = false; }
    QString describe(int code) override { return QStringLiteral("system's words for %1").arg(code); }
    int codeOf(FileProblem problem) override { return 1000 + int(problem); }

private:
    FileError call(const QString &name)
    {
        state.calls.append(name);
        if (state.during)
            state.during(name);
        return state.faults.value(name);
    }
    // Takes one from count, if any are left.
    static bool useOne(int &count)
    {
        if (count <= 0)
            return false;
        --count;
        return true;
    }
    // A name for the new file, found taken while the test has taken names left.
    FileError giveName(const QString &name)
    {
        state.names.append(name);
        if (useOne(state.takenNames))
            return { FileProblem::Exists, 17 };
        return {};
    }
    FileError created(FileError error)
    {
        fresh = !error;
        if (fresh)
            state.fresh.clear();
        return error;
    }
    QByteArray &written() { return fresh ? state.fresh : state.contents; }

    State &state;
    bool fresh = false;    // a new file is open, and writes go to it
};

// Progress that logs into the same list as the fake's calls, and may stop the operation.
class LoggedProgress : public FileProgress
{
public:
    explicit LoggedProgress(QStringList &calls, int stopAfterSteps = -1) : calls(calls), stopAfter(stopAfterSteps) { }

    void setLabel(const QString &label) override { calls.append(QStringLiteral("label ") + label); }
    void setCancellable(bool cancellable) override
    {
        this->cancellable = cancellable;
        calls.append(cancellable ? QStringLiteral("cancel on") : QStringLiteral("cancel off"));
    }
    // Stops the operation once it has stepped stopAfter times, if it may then be stopped.
    void step(qint64) override
    {
        if (stopAfter >= 0 && stopAfter-- == 0 && cancellable)
            throw EAbort();
    }

private:
    QStringList &calls;
    int stopAfter;
    bool cancellable = true;
};

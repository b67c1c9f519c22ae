// What is offered of the copies saves in place keep, on every system: a save is cut short at
// a known point (as a kill there would leave it), then the copy, its record or the file is put
// in the state a row names, and the recovery folder is looked through.

#include "FileContents.h"
#include "RecoveryFolderContents.h"

#include "io/RecoveryCopies.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace {

const QByteArray Old = QByteArray("old,b,c,d,e,f,g\r\n").repeated(20);
const QByteArray New = QByteArray("new,b,c,d,e,f,g\r\n").repeated(20);

// What a kill leaves: the save stops there, running none of its own clean-up steps.
struct Killed
{
};

// Kills the save at a point: the given step of its writing, or as it waits for the disk.
class KillingProgress : public FileProgress
{
public:
    KillingProgress(int killAtStep, std::function<void()> atEachStep = {})
        : killAtStep(killAtStep), atEachStep(std::move(atEachStep))
    {
    }

    void setLabel(const QString &label) override
    {
        if (killAtStep < 0 && label.contains(QStringLiteral("ディスクに書き込まれるのを待っています")))
            throw Killed();
    }
    void step(qint64) override
    {
        if (atEachStep)
            atEachStep();
        if (++steps == killAtStep)
            throw Killed();
    }

private:
    const int killAtStep;  // less than 0: once every byte is written
    const std::function<void()> atEachStep;
    int steps = 0;
};

// Saves New over the file in place, in small pieces, and kills the save where progress says.
void saveKilled(const QString &path, KillingProgress &progress)
{
    try {
        TextFile file(path, { .bufferSize = 64, .progress = &progress });
        file.rewrite();
        file.write(New);
        file.close();
    } catch (const Killed &) {
        return;
    }
    QFAIL("the save was not killed");
}

// A second name for the file, as another hard link; the name as UTF-8, whatever the system's code page.
bool linkAgain(const QString &path, const QString &secondName)
{
    const auto fileSystemPath = [](const QString &name) {
        const QByteArray utf8 = name.toUtf8();
        return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t *>(utf8.constData()), size_t(utf8.size())));
    };
    std::error_code error;
    std::filesystem::create_hard_link(fileSystemPath(path), fileSystemPath(secondName), error);
    return !error;
}

// A table file with a second name, which makes every save write it in place.
struct LinkedTable
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("sales.txt");
    const QString secondName = dir.filePath("second name.txt");
    const bool made = writeFile(path, Old) && linkAgain(path, secondName);
};

// The one record in the recovery folder, or nothing.
QString recordInFolder()
{
    const QStringList entries = recoveryFolderEntries().filter(QStringLiteral(".path"));
    return entries.size() == 1 ? QDir(recoveryFolder()).filePath(entries.first()) : QString();
}

} // namespace

class TestRecoveryCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { keepRecoveryCopiesUnder(dataHome.path()); }
    void cleanup() { QDir(recoveryFolder()).removeRecursively(); }

    void whatIsOffered_data()
    {
        QTest::addColumn<int>("killAtStep");  // less than 0: once every byte is written
        QTest::addColumn<QString>("then");    // what becomes of the file, the copy or its record
        QTest::addColumn<QString>("asking");  // by which name the copies are looked for
        QTest::addColumn<QString>("offered");  // "whole", "damaged" or nothing
        QTest::addColumn<bool>("setAside");   // the user is told once of a record that could not be read
        QTest::addColumn<int>("left");        // entries in the recovery folder afterwards

        QTest::newRow("cut off: offered") << 2 << "" << "file" << "whole" << false << 2;
        QTest::newRow("cut off: offered at start") << 2 << "" << "" << "whole" << false << 2;
        QTest::newRow("every byte written: whole, the copy removed") << -1 << "" << "file" << "" << false << 0;
        QTest::newRow("every byte written: removed at start too") << -1 << "" << "" << "" << false << 0;
        QTest::newRow("cut off, then its old contents put back: whole, the copy removed")
                << 2 << "old contents back" << "file" << "" << false << 0;
        QTest::newRow("copy cut short: offered as damaged") << 2 << "copy cut" << "file" << "damaged" << false << 2;
        QTest::newRow("copy changed, its size kept: offered as damaged")
                << 2 << "copy changed" << "file" << "damaged" << false << 2;
        QTest::newRow("copy removed by hand: its record goes too") << 2 << "copy removed" << "file" << "" << false << 0;
        QTest::newRow("record replaced by noise: set aside, the copy kept")
                << 2 << "record noise" << "" << "" << true << 2;
        QTest::newRow("record grown past any record: set aside") << 2 << "record long" << "" << "" << true << 2;
        QTest::newRow("record empty, as a kill while it was begun leaves it: passed over")
                << 2 << "record empty" << "" << "" << false << 2;
        QTest::newRow("asked by another hard link's name") << 2 << "" << "second name" << "whole" << false << 2;
        QTest::newRow("asked after the file was moved") << 2 << "file moved" << "moved" << "whole" << false << 2;
        QTest::newRow("another file asked: nothing") << 2 << "" << "other" << "" << false << 2;
    }
    void whatIsOffered()
    {
        QFETCH(int, killAtStep);
        QFETCH(QString, then);
        QFETCH(QString, asking);
        QFETCH(QString, offered);
        QFETCH(bool, setAside);
        QFETCH(int, left);
        const LinkedTable table;
        QVERIFY(table.made);
        KillingProgress progress(killAtStep);
        saveKilled(table.path, progress);
        QCOMPARE(readFile(table.path) == New, killAtStep < 0);
        const QString record = recordInFolder();
        QVERIFY(!record.isEmpty());
        const QString kept = record.chopped(QStringLiteral(".path").size());

        const QString moved = table.dir.filePath("moved.txt");
        if (then == "old contents back")
            QVERIFY(writeFile(table.path, Old));
        else if (then == "copy cut")
            QVERIFY(QFile::resize(kept, 10));
        else if (then == "copy changed")
            QVERIFY(writeFile(kept, QByteArray(Old).replace("old", "odd")));
        else if (then == "copy removed")
            QVERIFY(QFile::remove(kept));
        else if (then == "record noise")
            QVERIFY(writeFile(record, QByteArray(4096, '\x7f')));
        else if (then == "record long")
            QVERIFY(writeFile(record, readFile(record) + QByteArray(1024 * 1024, '\n')));
        else if (then == "record empty")
            QVERIFY(writeFile(record, QByteArray()));
        else if (then == "file moved")
            QVERIFY(QFile::rename(table.path, moved));
        const QString name = asking == "file"          ? table.path
                : asking == "second name"              ? table.secondName
                : asking == "moved"                    ? moved
                : asking == "other"                    ? table.dir.filePath("other.txt")
                                                       : QString();
        if (asking == "other")
            QVERIFY(writeFile(name, Old));

        const FoundRecoveryCopies found = FindRecoveryCopies(name);

        QCOMPARE(found.copies.size(), offered.isEmpty() ? 0 : 1);
        if (!offered.isEmpty()) {
            const RecoveryCopy &copy = found.copies.first();
            QCOMPARE(copy.file, QDir::cleanPath(table.path));
            QCOMPARE(copy.damaged, offered == "damaged");
            QCOMPARE(copy.description().contains(QStringLiteral("壊れている")), offered == "damaged");
            if (offered == "whole")
                QCOMPARE(readFile(copy.copy), Old);
        }
        QCOMPARE(!found.setAside.isEmpty(), setAside);
        QCOMPARE(recoveryFolderEntries().size(), left);
        // Said once: the record is put aside, under a name no look takes for a record.
        QCOMPARE(FindRecoveryCopies(name).setAside, QString());
    }

    // Another window looking while a save runs neither offers nor removes its copy; once the
    // save has been killed, the copy is offered.
    void aRunningSavesCopyIsLeftAlone()
    {
        const LinkedTable table;
        QVERIFY(table.made);
        QList<qsizetype> offeredMeanwhile;
        QList<qsizetype> entriesMeanwhile;
        KillingProgress progress(3, [&] {
            offeredMeanwhile.append(FindRecoveryCopies(table.path).copies.size());
            offeredMeanwhile.append(FindRecoveryCopies(QString()).copies.size());
            entriesMeanwhile.append(recoveryFolderEntries().size());
        });

        saveKilled(table.path, progress);

        QCOMPARE(offeredMeanwhile, QList<qsizetype>(6, 0));
        QCOMPARE(entriesMeanwhile, QList<qsizetype>(3, 2));
        const QList<RecoveryCopy> copies = FindRecoveryCopies(table.path).copies;
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(copies.first().copy), Old);
    }

    // What the record keeps of a name is the name, whatever it holds.
    void recordsKeepAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("percent signs") << "sales %41%.txt";
        QTest::newRow("japanese") << QStringLiteral(u"売上表.txt");
        QTest::newRow("a line end, as only some systems allow") << "a\nb";
    }
    void recordsKeepAnyName()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (!writeFile(path, Old))
            QSKIP("the system allows no such name");
        QVERIFY(linkAgain(path, dir.filePath("link")));
        KillingProgress progress(2);
        saveKilled(path, progress);

        const QList<RecoveryCopy> copies = FindRecoveryCopies(QString()).copies;

        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().file, QDir::cleanPath(path));
    }

private:
    const QTemporaryDir dataHome;
};

QTEST_GUILESS_MAIN(TestRecoveryCopies)
#include "tst_recoverycopies.moc"

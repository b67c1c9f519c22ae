// File work on a worker thread: the progress window shows for any step that takes its time, even
// one that reports nothing, and offers Cancel exactly while stopping loses nothing.

#include "ProgressShown.h"
#include "TestMain.h"
#include "io/FakeSystemFile.h"

#include "base/Exceptions.h"
#include "io/RecoveryCopies.h"
#include "io/TextFile.h"
#include "widgets/filework/FileWork.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

using Kind = SystemFile::Kind;
using State = FakeSystemFile::State;

Q_DECLARE_METATYPE(State)

namespace {

const QString FileName = QStringLiteral("tables/sales.txt");
const QString ShownFile = "ファイル \"" + QDir::toNativeSeparators(FileName) + "\"";

State target(bool sharedLinks)
{
    State state;
    state.target.sharedLinks = sharedLinks;
    return state;
}

// What the progress window showed while a call was held, and how the save ended.
struct Seen
{
    bool shown = false;
    QString label;
    bool cancelOffered = false;
    bool stillShown = false;  // after what the test did to the window
    bool stopped = false;
};

// Saves through the fake, holding the named call until the progress window has shown and the
// test has done with it what it would (bounded, should the window never show); through files
// when given.
Seen saveHolding(State &state, const QString &held, const std::function<void(ProgressWindow &)> &meanwhile = {},
                 FileWork *files = nullptr)
{
    FileWork own(nullptr);
    std::atomic<bool> released = false;
    state.during = [&released, held](const QString &call) {
        const QDeadlineTimer deadline(10000);
        while (call == held && !released && !deadline.hasExpired())
            QThread::msleep(10);
    };
    Seen seen;
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, [&] {
        ProgressWindow *window = shownProgress();
        if (!window || released)
            return;
        seen.shown = true;
        seen.label = progressText(*window);
        seen.cancelOffered = offeredCancel(*window);
        if (meanwhile)
            meanwhile(*window);
        seen.stillShown = window->isVisible();
        released = true;
    });
    looking.start(50);
    try {
        (files ? *files : own).run([&](FileProgress &progress) {
            TextFile file(FileName, std::make_unique<FakeSystemFile>(state), { .progress = &progress });
            file.rewrite();
            file.write("new");
            file.close();
        });
    } catch (const EAbort &) {
        seen.stopped = true;
    }
    return seen;
}

} // namespace

class TestFileWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void slowStepsShowProgress_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("cancelOffered");
        const QString syncing = ShownFile + " がディスクに書き込まれるのを待っています…";

        QTest::newRow("syncing a new file") << false << "sync" << syncing << true;
        QTest::newRow("syncing a file written in place") << true << "sync" << syncing << false;
        QTest::newRow("copying the old contents before writing in place")
                << true << "copyTo" << ShownFile + " を書き換える前に、元の内容の控えを作っています…" << true;
        QTest::newRow("writing in place") << true << "write" << ShownFile + " を保存しています" << false;
    }
    void slowStepsShowProgress()
    {
        QFETCH(bool, inPlace);
        QFETCH(QString, held);
        QFETCH(QString, label);
        QFETCH(bool, cancelOffered);
        State state = target(inPlace);

        const Seen seen = saveHolding(state, held);

        QVERIFY(seen.shown);
        QCOMPARE(seen.label, label);
        QCOMPARE(seen.cancelOffered, cancelOffered);
        QCOMPARE(state.contents, QByteArray("new"));
        QVERIFY(!shownProgress());
    }

    // Once a file written in place is emptied, nothing may stop the save: not Escape, not the
    // close box.
    void progressWithoutCancelCannotBeDismissed()
    {
        State state = target(true);

        const Seen seen = saveHolding(state, "write", [](ProgressWindow &window) {
            QTest::keyClick(&window, Qt::Key_Escape);
            window.close();
        });

        QVERIFY(seen.shown);
        QVERIFY(!seen.cancelOffered);
        QVERIFY(seen.stillShown);
        QVERIFY(!seen.stopped);
        QCOMPARE(state.contents, QByteArray("new"));
    }

    // A Cancel pressed during a call that cannot be stopped takes effect as soon as it returns,
    // while stopping still loses nothing.
    void cancelDuringASlowCallStopsAfterIt_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("held");
        QTest::newRow("syncing a new file") << false << "sync";
        QTest::newRow("copying the old contents") << true << "copyTo";
    }
    void cancelDuringASlowCallStopsAfterIt()
    {
        QFETCH(bool, inPlace);
        QFETCH(QString, held);
        State state = target(inPlace);

        const Seen seen = saveHolding(state, held, [](ProgressWindow &window) { offeredCancel(window)->click(); });

        QVERIFY(seen.cancelOffered);
        QVERIFY(seen.stopped);
        QCOMPARE(state.contents, QByteArray("old"));
        QVERIFY(FindRecoveryCopies(FileName).copies.isEmpty());
        QVERIFY(!state.newFileLeft);
    }

    // Asked to end meanwhile, the program ends once the work has: a save that can no longer stop
    // finishes first, one that can stops as Cancel would stop it.
    void endingWaitsForWhatCannotStop_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("writing in place") << true << "write" << QByteArray("new");
        QTest::newRow("syncing a file written in place") << true << "sync" << QByteArray("new");
        QTest::newRow("copying the old contents before writing in place") << true << "copyTo" << QByteArray("old");
        QTest::newRow("syncing a new file") << false << "sync" << QByteArray("old");
    }
    void endingWaitsForWhatCannotStop()
    {
        QFETCH(bool, inPlace);
        QFETCH(QString, held);
        QFETCH(QByteArray, contents);
        State state = target(inPlace);
        FileWork files(nullptr);
        int ended = 0;
        QByteArray contentsAtTheEnd;

        const Seen seen = saveHolding(state, held, [&](ProgressWindow &) {
            files.endAfter([&] {
                ++ended;
                contentsAtTheEnd = state.contents;
            });
        }, &files);

        QVERIFY(seen.shown);
        QCOMPARE(ended, 1);
        QCOMPARE(contentsAtTheEnd, contents);
        QCOMPARE(seen.stopped, contents == "old");
    }
};

KELMORA_TEST_MAIN(TestFileWork)
#include "tst_filework.moc"

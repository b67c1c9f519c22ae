// The in-process figures, each beside its baseline: loading and saving the
// table file, showing a huge cell in the entry box and storing it back, and
// repainting the window. Run as: kelmora_bench [benchmark options] DATA_DIR
#include "widgets/Application.h"
#include "BenchData.h"
#include "text/CodePage.h"
#include "text/LooseMatch.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using BenchData::MiB;
using BenchData::Table;

namespace {

struct Case
{
    const char *name;
    Table table;
    QString path;
};

void setTable(const Table &table)
{
    Form1->Table.replace(table, QString());
}

void clearTable()
{
    setTable(Table(99, QByteArrayList(7)));
}

bool tableIs(const Table &table)
{
    for (int row = 1; row <= 99; ++row)
        for (int col = 1; col <= 7; ++col)
            if (Form1->Table.cell(col, row) != table[row - 1][col - 1])
                return false;
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void check(bool ok, const char *what)
{
    if (!ok)
        qFatal("%s", what);
}

// Every load then starts from fresh pages, as the first load of a session does,
// rather than from the warm ones the previous iteration freed.
void releaseFreedMemory()
{
    malloc_trim(0);
}

// The load a program without Kelmora's line splitting would do: the whole
// file into one fresh buffer.
std::unique_ptr<char[]> plainRead(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot open a table file");
    struct stat status;
    check(::fstat(fd, &status) == 0, "cannot stat a table file");
    auto buffer = std::make_unique_for_overwrite<char[]>(size_t(status.st_size));
    for (off_t done = 0; done < status.st_size;) {
        const ssize_t count = ::read(fd, buffer.get() + done, size_t(status.st_size - done));
        check(count > 0, "cannot read a table file");
        done += count;
    }
    ::close(fd);
    return buffer;
}

void plainWrite(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    check(fd >= 0, "cannot create a file");
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        check(count > 0, "cannot write a file");
        done += count;
    }
    check(::fsync(fd) == 0, "cannot sync a file");
    ::close(fd);
}

void load(benchmark::State &state, const Case &c)
{
    Form1->DoLoad(c.path);
    check(tableIs(c.table), "DoLoad did not load the table");
    clearTable();
    for (auto _ : state) {
        Form1->DoLoad(c.path);
        state.PauseTiming();
        clearTable();
        releaseFreedMemory();
        state.ResumeTiming();
    }
}

void loadBaseline(benchmark::State &state, const Case &c)
{
    const QByteArray path = QFile::encodeName(c.path);
    for (auto _ : state) {
        auto bytes = plainRead(path);
        state.PauseTiming();
        bytes.reset();
        releaseFreedMemory();
        state.ResumeTiming();
    }
}

void save(benchmark::State &state, const Case &c, const QString &target)
{
    setTable(c.table);
    for (auto _ : state)
        Form1->DoSave(target);
    check(readAll(target) == readAll(c.path), "DoSave did not write the table file");
    clearTable();
}

void saveBaseline(benchmark::State &state, const Case &c, const QString &target)
{
    const QByteArray bytes = readAll(c.path);
    const QByteArray path = QFile::encodeName(target);
    for (auto _ : state)
        plainWrite(path, bytes);
}

void selectCell(benchmark::State &state, const QByteArray &text)
{
    Form1->Table.changeCells(QRect(1, 1, 1, 1), {text});
    for (auto _ : state) {
        bool canSelect = true;
        Form1->hyouSelectCell(1, 1, canSelect);
        state.PauseTiming();
        Form1->Edit->setAnsiText({});
        state.ResumeTiming();
    }
    Form1->Table.changeCells(QRect(1, 1, 1, 1), {{}});
}

void decodeBaseline(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        QString decoded = CodePage932::toUnicode(text);
        state.PauseTiming();
        decoded = QString();
        state.ResumeTiming();
    }
}

// Storing reads the entry box and never changes it, so every repetition uses
// the text shown once: the cell with one character added, as after typing.
void storeFromEdit(benchmark::State &state, const QByteArray &text)
{
    static const bool shown = [&] {
        Form1->Table.changeCells(QRect(1, 1, 1, 1), {text});
        bool canSelect = true;
        Form1->hyouSelectCell(1, 1, canSelect);
        Form1->Edit->setCursorPosition(int(Form1->Edit->text().size()));
        Form1->Edit->insert(QStringLiteral("。"));
        return true;
    }();
    Q_UNUSED(shown);
    for (auto _ : state) {
        QByteArray stored = Form1->Edit->ansiText();
        state.PauseTiming();
        stored = QByteArray();
        state.ResumeTiming();
    }
}

void encodeBaseline(benchmark::State &state, const QByteArray &text)
{
    const QString shown = CodePage932::toUnicode(text) + QStringLiteral("。");
    for (auto _ : state) {
        QByteArray encoded = CodePage932::fromUnicode(shown);
        state.PauseTiming();
        encoded = QByteArray();
        state.ResumeTiming();
    }
}

void repaint(benchmark::State &state, const QByteArray &topLeftCell)
{
    Form1->Table.changeCells(QRect(1, 1, 1, 1), {topLeftCell});
    for (auto _ : state)
        Form1->repaint();
    Form1->Table.changeCells(QRect(1, 1, 1, 1), {{}});
}

// The frame after a load has changed every cell in view.
void firstPaint(benchmark::State &state, const Case &c)
{
    for (auto _ : state) {
        state.PauseTiming();
        clearTable();
        Form1->repaint();
        setTable(c.table);
        state.ResumeTiming();
        Form1->repaint();
    }
    clearTable();
}

// Page Up from the second page: a page scroll replaces nearly every row in
// view, so the grid paints all of it, and the first row of (c) comes into view.
void pageScroll(benchmark::State &state, const Case &c)
{
    setTable(c.table);
    QScrollBar *rows = Form1->hyou->verticalScrollBar();
    for (auto _ : state) {
        state.PauseTiming();
        rows->setValue(rows->pageStep());
        Form1->hyou->repaint();
        state.ResumeTiming();
        rows->setValue(0);
        Form1->hyou->repaint();
    }
    clearTable();
}

// Every data cell.
const QRect WholeTable(1, 1, 7, 99);

// Copying the whole table to the clipboard, as tab-separated text with the cells' own bytes beside it.
void copyCells(benchmark::State &state, const Case &c)
{
    setTable(c.table);
    Form1->hyou->select(WholeTable);
    for (auto _ : state)
        Form1->C1Click();
    clearTable();
}

// Pasting it back over an empty table, every cell checked first.
void pasteCells(benchmark::State &state, const Case &c)
{
    setTable(c.table);
    Form1->hyou->select(WholeTable);
    Form1->C1Click();
    for (auto _ : state) {
        state.PauseTiming();
        clearTable();
        Form1->hyou->select(QRect(1, 1, 1, 1));
        state.ResumeTiming();
        Form1->P1Click();
    }
    check(tableIs(c.table), "pasting did not give the copied table back");
    clearTable();
}

// A program that holds the cells as Unicode already and checks nothing: it joins them with tabs and
// line ends for the clipboard, and splits the clipboard's text at them.
void clipboardBaseline(benchmark::State &state, const Case &c, bool paste)
{
    QList<QStringList> shown;
    for (const QByteArrayList &row : c.table) {
        QStringList texts;
        for (const QByteArray &cell : row)
            texts.append(CodePage932::toUnicode(cell));
        shown.append(texts);
    }
    const auto join = [&shown] {
        QStringList rows;
        for (const QStringList &row : shown)
            rows.append(row.join(u'\t'));
        return rows.join(QStringLiteral("\r\n"));
    };
    QGuiApplication::clipboard()->setText(join());
    for (auto _ : state) {
        if (paste) {
            QList<QStringList> cells;
            for (const QString &row : QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n")))
                cells.append(row.split(u'\t'));
            benchmark::DoNotOptimize(cells);
        } else {
            QGuiApplication::clipboard()->setText(join());
        }
    }
}

// A text no cell holds, so that a find goes through the whole table.
const QString Nowhere = QStringLiteral("どこにもない文字列");

// F3 with nothing to find: the search runs on the file work's thread while the window's thread
// answers a timer every 5 ms; window_wait_ms is the longest the window's thread went unanswered.
void findNothing(benchmark::State &state, const Case &c)
{
    setTable(c.table);
    Form1->DFind->Execute();
    Form1->DFind->findChild<QLineEdit *>()->setText(Nowhere);
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
    for (auto _ : state) {
        since.start();
        ticks.start();
        Form1->N4Click();
        longest = std::max(longest, since.elapsed());
        ticks.stop();
    }
    state.counters["window_wait_ms"] = double(longest);
    Form1->DFind->CloseDialog();
    clearTable();
}

// The same search on the calling thread, cell after cell, as a find that holds the window's
// thread would make it wait.
void findBaseline(benchmark::State &state, const Case &c)
{
    const LooseMatch sought(Nowhere);
    for (auto _ : state) {
        bool found = false;
        for (const QByteArrayList &row : c.table)
            found = found || std::ranges::any_of(row, [&](const QByteArray &cell) { return sought.foundIn(cell); });
        benchmark::DoNotOptimize(found);
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
          "cannot write the benchmark data");
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] DATA_DIR\n", argv[0]);
        return 2;
    }
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The data folder is not a file for the window to open when it shows.
    int appArgc = 1;
    TApplication app(appArgc, argv);
    Application->Title = QStringLiteral("Kelmora");
    Application->CreateForm(Form1);
    Form1->show();
    while (!Form1->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    QDir().mkpath(dataDir);
    Case cases[] = {
        {"a_typical", BenchData::typicalRows(), {}},
        {"b_spread64MiB", BenchData::spreadOverCells(64 * MiB), {}},
        {"c_line64MiB", BenchData::oneLongLine(64 * MiB), {}},
    };
    for (Case &c : cases) {
        c.path = QDir(dataDir).filePath(QLatin1String(c.name) + QLatin1String(".txt"));
        writeFile(c.path, BenchData::fileBytes(c.table));
    }
    const QString saved = QDir(dataDir).filePath(QStringLiteral("saved.txt"));

    const auto add = [](const std::string &name, auto function, auto... args) {
        return benchmark::RegisterBenchmark(name.c_str(), function, args...)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    };
    for (const Case &c : cases) {
        add(std::string("load/") + c.name, load, std::cref(c))->Repetitions(5);
        add(std::string("load_baseline/") + c.name, loadBaseline, std::cref(c))->Repetitions(5);
    }
    for (const Case &c : cases) {
        add(std::string("save/") + c.name, save, std::cref(c), saved)->Repetitions(5);
        add(std::string("save_baseline/") + c.name, saveBaseline, std::cref(c), saved)->Repetitions(5);
    }
    for (const Case &c : cases)
        add(std::string("firstpaint/") + c.name, firstPaint, std::cref(c))->Repetitions(5);
    for (const Case &c : cases)
        add(std::string("pagescroll/") + c.name, pageScroll, std::cref(c))->Repetitions(5);
    for (const Case &c : cases) {
        add(std::string("find/") + c.name, findNothing, std::cref(c))->Repetitions(5);
        add(std::string("find_baseline/") + c.name, findBaseline, std::cref(c))->Repetitions(5);
    }
    const Case clipboardTable {"spread8MiB", BenchData::spreadOverCells(8 * MiB), {}};
    add("copy/spread8MiB", copyCells, std::cref(clipboardTable))->Repetitions(5);
    add("copy_baseline/spread8MiB", clipboardBaseline, std::cref(clipboardTable), false)->Repetitions(5);
    add("paste/spread8MiB", pasteCells, std::cref(clipboardTable))->Repetitions(5);
    add("paste_baseline/spread8MiB", clipboardBaseline, std::cref(clipboardTable), true)->Repetitions(5);
    const QByteArray bigCell = BenchData::japaneseText(64 * MiB);
    add("repaint/cell64MiB", repaint, bigCell)->Repetitions(5);
    add("repaint_baseline/empty", repaint, QByteArray())->Repetitions(5);
    const QByteArray editCell = BenchData::japaneseText(32 * MiB);
    add("select/cell32MiB", selectCell, editCell)->Repetitions(5);
    add("select_baseline/decode32MiB", decodeBaseline, editCell)->Repetitions(5);
    add("store_baseline/encode32MiB", encodeBaseline, editCell)->Repetitions(5);
    // Last: it leaves the text in the entry box.
    add("store/cell32MiB", storeFromEdit, editCell)->Repetitions(5);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Which names Windows can hold, and which name its devices: the rules are plain text work, so
// they are checked on every system.

#include "io/FileNames.h"

#include <QTest>

// Checks two functions on path strings alone: WindowsNameProblem, which gives a FileProblem, and
// IsDevicePath, which gives a bool. Qt Test runs each slot's _data partner first, then the slot
// once per row, so a new case needs only a new row. QFETCH finds a column by name and type, so
// both must match its addColumn. FileProblem is declared as a metatype because the rows carry it
// in a QVariant.
Q_DECLARE_METATYPE(FileProblem)

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void windowsNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileProblem>("problem");

        const FileProblem fine = FileProblem::None;
        const FileProblem device = FileProblem::ReservedName;
        const FileProblem cut = FileProblem::TrailingSpaceOrDot;
        // Values go in column order, the path and then the expected problem; C++ escaping doubles
        // each backslash.
        QTest::newRow("table") << "C:\\Users\\seller\\Documents\\売上.txt" << fine;
        QTest::newRow("NUL") << "C:\\Users\\seller\\Documents\\NUL" << device;
        QTest::newRow("nul in lower case") << "C:/Users/seller/nul" << device;
        QTest::newRow("NUL with an extension") << "C:\\t\\NUL.txt" << device;
        QTest::newRow("NUL with two extensions") << "C:\\t\\nul.tar.gz" << device;
        QTest::newRow("CON") << "C:\\t\\CON.txt" << device;
        QTest::newRow("PRN") << "C:\\t\\prn" << device;
        QTest::newRow("AUX") << "C:\\t\\Aux.csv" << device;
        QTest::newRow("COM1") << "C:\\t\\COM1" << device;
        QTest::newRow("COM9 with an extension") << "C:\\t\\com9.txt" << device;
        QTest::newRow("LPT1") << "C:\\t\\LPT1.txt" << device;
        QTest::newRow("LPT9") << "C:\\t\\lpt9" << device;
        // The space does not free the name: what stands before the dot, less its trailing space,
        // is still NUL.
        QTest::newRow("space before the extension") << "C:\\t\\NUL .txt" << device;
        // With COM1 and COM9 above, this row and the next pin the range: one digit, 1 to 9.
        QTest::newRow("COM0 is a name") << "C:\\t\\COM0.txt" << fine;
        QTest::newRow("COM10 is a name") << "C:\\t\\COM10" << fine;
        QTest::newRow("a device's name inside a longer one") << "C:\\t\\CONSOLE.txt" << fine;
        QTest::newRow("a device's name after a prefix") << "C:\\t\\my NUL.txt" << fine;
        // Device names count only in the last part of the path, here table.txt.
        QTest::newRow("a device's name as a folder") << "C:\\NUL\\table.txt" << fine;
        QTest::newRow("ending in a dot") << "C:\\t\\a.txt." << cut;
        QTest::newRow("ending in a space") << "C:\\t\\b.txt " << cut;
        QTest::newRow("ending in dots and spaces") << "C:\\t\\c. ." << cut;
        // U+3002 is not the ASCII dot, so the trailing dot rule must not catch it.
        QTest::newRow("a Japanese full stop is a character") << "C:\\t\\売上。" << fine;
        QTest::newRow("a dot inside") << "C:\\t\\.hidden.txt" << fine;
        // On NTFS a hidden part of a.txt, which no folder lists.
        const FileProblem stream = FileProblem::DataStream;
        QTest::newRow("a data stream") << "C:\\t\\a.txt:stream" << stream;
        QTest::newRow("a data stream with its type") << "C:\\t\\a.txt:stream:$DATA" << stream;
        // Unlike a device name, a stray colon counts in a folder too.
        QTest::newRow("a colon in a folder's name") << "C:\\t:x\\a.txt" << stream;
        QTest::newRow("a data stream on a share") << "\\\\server\\share\\a.txt:s" << stream;
        QTest::newRow("the drive's own colon") << "D:/売上.txt" << fine;
    }

    void windowsNames()
    {
        QFETCH(QString, name);
        QFETCH(FileProblem, problem);
        QCOMPARE(WindowsNameProblem(name), problem);
    }

    void devicePaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("device");
        QTest::newRow("named pipe") << "\\\\.\\pipe\\kt" << true;
        QTest::newRow("named pipe with forward slashes") << "//./pipe/kt" << true;
        QTest::newRow("serial port") << "\\\\.\\COM1" << true;
        QTest::newRow("the null device") << "\\\\.\\NUL" << true;
        QTest::newRow("a long file name") << "\\\\?\\C:\\t\\a" << false;
        QTest::newRow("a share") << "\\\\server\\share\\a" << false;
        QTest::newRow("a file") << "C:\\t\\NUL" << false;
        QTest::newRow("a POSIX device") << "/dev/null" << false;
    }

    void devicePaths()
    {
        QFETCH(QString, name);
        QFETCH(bool, device);
        QCOMPARE(IsDevicePath(name), device);
    }
};

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"

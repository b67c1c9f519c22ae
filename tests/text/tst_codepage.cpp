/*
 * Tests CodePage932::toUnicode and fromUnicode against Python's codec and against hand-written
 * rows, and tests the checked-in tables against a fresh run of their generator. initTestCase runs
 * Python once and stores its answers in the class's lists and hash; Qt Test calls it before the
 * other slots, which then only read that data. Without python3 the exhaustive tests skip, and the
 * look-alike rows shrink to the ones written by hand. The remaining tests need no oracle: each
 * _data slot supplies rows for the slot of the same name, covering round trips, bad input,
 * duplicate codes and refusals.
 */
#include "text/CodePage.h"
#include "base/Exceptions.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <utility>

namespace {

// Python's cp932 codec is an independent copy of Microsoft's table. It prints
// every one- and two-byte input decoded with errors="replace", and for every BMP
// character the bytes Windows writes ("-" if none). Python's plain Shift_JIS codec
// supplies the look-alikes its cp932 codec refuses: the characters JIS gives to a
// code where Microsoft's table has a sibling.
const char oracleScript[] = R"(
import sys
out = []
codes = {}
inputs = [bytes([b]) for b in range(256)] + [bytes([a, b]) for a in range(256) for b in range(256)]
for s in inputs:
    out.append('D %s %s' % (s.hex(), ' '.join('%04x' % ord(c) for c in s.decode('cp932', 'replace'))))
    try:
        c = s.decode('cp932')
    except UnicodeDecodeError:
        continue
    if len(c) == 1:
        codes.setdefault(c, []).append(s)
for cp in range(0x10000):
    if 0xd800 <= cp < 0xe000:
        continue
    try:
        e = chr(cp).encode('cp932')
    except UnicodeEncodeError:
        try:
            e = chr(cp).encode('shift_jis')
            e.decode('cp932')
        except UnicodeError:
            out.append('E %04x -' % cp)
            continue
    # Python writes the NEC-selected IBM copy (ED, EE) where Windows writes the IBM one (FA-FC).
    if e[0] in (0xed, 0xee):
        e = min((s for s in codes[chr(cp)] if s[0] not in (0xed, 0xee)), default=e)
    out.append('E %04x %s' % (cp, e.hex()))
sys.stdout.write('\n'.join(out) + '\n')
)";

// Where the program deliberately differs from the oracle: every Python codec maps
// JIS's code 81 5C to HORIZONTAL BAR, but JIS X 0213 and the fonts and input methods
// that follow it give it EM DASH, so EM DASH is written there too.
constexpr char16_t emDash = u'\u2014';
// Writing and reading are not symmetrical here: the em dash is saved as 81 5C, but 81 5C is loaded
// as U+2015, so an em dash comes back as a horizontal bar.
const QByteArray emDashBytes("\x81\x5c");

// Gives bytes as spaced hex, such as "81 5c". An empty array gives an empty string, so callers
// that use empty bytes for a refusal must put their own word in its place.
QString describe(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Works on UTF-16 units, so a surrogate pair shows as two entries. Naming the code points tells
// apart characters that look the same on screen: U+301C and U+FF5E are both waves.
QString describe(QStringView text)
{
    QStringList units;
    for (QChar c : text)
        units << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return units.join(u' ');
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test must be declared there, and its
// _data slot must have the same name plus the suffix.
class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void decodesEveryShortInputLikePython();
    void everyDefinedSequenceRoundTripsInOneBuffer();
    void encodesEveryBmpCharacterLikeWindows();
    void tablesAreWhatIconvWrites();

    void roundTrips_data();
    void roundTrips();
    void badBytes_data();
    void badBytes();
    void sliceEndsBeforeTrailByte();
    void preferredDuplicates_data();
    void preferredDuplicates();
    void lookAlikes_data();
    void lookAlikes();
    void refusals_data();
    void refusals();

private:
    // Set as the last step of initTestCase, so it is true only when the whole output was read and
    // both lists hold something.
    bool haveOracle = false;
    QString noOracleReason;
    // Kept in the script's order, single bytes first and then the pairs; the one-buffer test joins
    // the entries in this order.
    QList<std::pair<QByteArray, QString>> decoded; // every 1- and 2-byte input
    QHash<QByteArray, QString> oracleDecoding;     // the same, looked up by bytes
    // The script leaves out U+D800 to U+DFFF, so lone surrogates are covered by rows in
    // refusals_data instead.
    QList<std::pair<char16_t, QByteArray>> encoded; // empty bytes: refused
};

// Parses two kinds of line: "D" with the input bytes and the units they decode to, and "E" with a
// character and its bytes or "-". A missing python3 is not a failure: the slot returns early and
// leaves the reason for the tests that must skip.
void TestCodePage::initTestCase()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        noOracleReason = QStringLiteral("python3 is not installed; it is the reference cp932 codec");
        return;
    }
    // The script goes to Python as a single argument with no shell between, so its quotes and line
    // breaks need no escaping.
    QProcess process;
    process.start(python, { QStringLiteral("-c"), QString::fromUtf8(oracleScript) });
    // Also false when the process could not start, in which case errorString gives the cause.
    QVERIFY2(process.waitForFinished(120000), qPrintable(process.errorString()));
    QCOMPARE(process.exitCode(), 0);

    // The output ends in a line break, so the last piece is empty. Splitting it still gives one
    // empty field, which makes first() valid and matches neither branch below.
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.first() == "D") {
            QString text;
            // The units start at the third field, and there may be several: "D 8540 fffd 0040" is
            // a replacement character followed by "@".
            for (qsizetype i = 2; i < fields.size(); ++i)
                text += QChar(fields[i].toUShort(nullptr, 16));
            decoded.append({ QByteArray::fromHex(fields[1]), text });
            oracleDecoding.insert(decoded.last().first, text);
        } else if (fields.first() == "E") {
            const auto c = char16_t(fields[1].toUShort(nullptr, 16));
            // An empty array can stand for a refusal because even NUL is written as one byte, 00,
            // and so is never empty.
            encoded.append({ c, fields[2] == "-" ? QByteArray() : QByteArray::fromHex(fields[2]) });
        }
    }
    // Python could exit with 0 and print nothing useful; the loops over these lists would then
    // pass without comparing anything.
    QVERIFY(!decoded.isEmpty() && !encoded.isEmpty());
    haveOracle = true;
}

// Covers 256 single bytes and 65,536 pairs, valid or not, each decoded by itself. Pairs that form
// no character must match too, down to the replacement character and what follows it.
void TestCodePage::decodesEveryShortInputLikePython()
{
    if (!haveOracle)
        QSKIP(qPrintable(noOracleReason));
    // Mismatches are gathered rather than failing at the first, because several together show
    // whether one code or a whole row is wrong. The list stops at ten to keep the message
    // readable.
    QStringList mismatches;
    for (const auto &[bytes, expected] : std::as_const(decoded)) {
        const QString actual = CodePage932::toUnicode(bytes);
        if (actual != expected && mismatches.size() < 10)
            mismatches << QStringLiteral("%1: got %2, expected %3")
                                  .arg(describe(bytes), describe(actual), describe(expected));
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
}

// Decoding each code by itself cannot show a decoder that loses its place, so here all defined
// codes stand in one run, where one wrong step shifts everything after it.
void TestCodePage::everyDefinedSequenceRoundTripsInOneBuffer()
{
    if (!haveOracle)
        QSKIP(qPrintable(noOracleReason));
    // Turns the list into a lookup from a character to its preferred bytes.
    QHash<char16_t, QByteArray> windowsBytes;
    for (const auto &[c, bytes] : std::as_const(encoded))
        windowsBytes.insert(c, bytes);

    // One buffer mixes single and double bytes, so the decoder must keep step;
    // duplicates come back as the code Windows prefers.
    QByteArray all;
    // Three buffers grow together: the bytes to decode, the text they must give, and the bytes
    // that text must be written as.
    QString text;
    QByteArray reencoded;
    for (const auto &[bytes, expected] : std::as_const(decoded)) {
        // Keeps inputs that are exactly one character. The pair 41 42 is dropped because it
        // decodes to the two characters "AB", and a lone lead byte because it decodes to U+FFFD.
        const bool defined = expected.size() == 1 && expected != QChar(QChar::ReplacementCharacter);
        if (!defined)
            continue;
        all += bytes;
        text += expected;
        // Not the input bytes: 87 90 decodes to ≒, which is written as 81 E0, so this buffer
        // differs from the first wherever a character has several codes.
        reencoded += windowsBytes.value(expected[0].unicode());
    }
    QCOMPARE(CodePage932::toUnicode(all), text);
    QCOMPARE(CodePage932::fromUnicode(text), reencoded);
}

// Encodes each character separately, since a single refused one would throw for a whole string.
void TestCodePage::encodesEveryBmpCharacterLikeWindows()
{
    if (!haveOracle)
        QSKIP(qPrintable(noOracleReason));
    // Looked up first, with the oracle's bytes as the fallback. Another deliberate difference from
    // Python belongs in this table.
    const QHash<char16_t, QByteArray> overrides {{emDash, emDashBytes}};

    QStringList mismatches;
    for (const auto &[c, oracleBytes] : std::as_const(encoded)) {
        const QByteArray expected = overrides.value(c, oracleBytes);
        // A view of the loop's own variable, valid only within this pass.
        const QStringView text(&c, 1);
        QString actual;
        // A refusal becomes the word "refused" on both sides, so that refusing a character Windows
        // writes, and writing one it refuses, both show up as plain string mismatches.
        try {
            actual = describe(CodePage932::fromUnicode(text));
        } catch (const EConvertError &) {
            actual = QStringLiteral("refused");
        }
        const QString wanted = expected.isEmpty() ? QStringLiteral("refused") : describe(expected);
        if (actual != wanted && mismatches.size() < 10)
            mismatches << QStringLiteral("%1: got %2, expected %3").arg(describe(text), actual, wanted);
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
}

// The tables are checked in; the generator that wrote them from the build
// machine's iconv must still write the same, or the two have drifted apart.
void TestCodePage::tablesAreWhatIconvWrites()
{
    // An empty generator path skips the test, with the text of NO_CODEPAGE_GENERATOR as the
    // reason.
    constexpr char generator[] = CODEPAGE_GENERATOR;
    if (generator[0] == '\0')
        QSKIP(NO_CODEPAGE_GENERATOR);
    QProcess process;
    process.start(QString::fromLocal8Bit(generator));
    QVERIFY2(process.waitForFinished(120000), qPrintable(process.errorString()));
    const QByteArray errors = process.readAllStandardError().trimmed();
    // Must come before the check for exit code 0, or a machine whose iconv lacks the code page
    // would fail instead of skipping.
    if (process.exitCode() == 2) // this iconv has no CP932
        QSKIP(errors.constData());
    // The exit status is checked as well because the exit code means nothing after a crash.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, errors.constData());

    QFile checkedIn(QStringLiteral(CODEPAGE_TABLES));
    QVERIFY2(checkedIn.open(QIODevice::ReadOnly), qPrintable(checkedIn.errorString()));
    const QList<QByteArray> expected = checkedIn.readAll().split('\n');
    const QList<QByteArray> written = process.readAllStandardOutput().split('\n');
    // Compares line by line so that a failure names the first line that differs, and stops at the
    // shorter of the two so that neither list is read past its end.
    for (qsizetype i = 0; i < std::min(expected.size(), written.size()); ++i)
        QVERIFY2(written[i] == expected[i],
                 qPrintable(QStringLiteral("line %1 differs:\n  checked in: %2\n  iconv gives: %3")
                                    .arg(QString::number(i + 1), QString::fromUtf8(expected[i]),
                                         QString::fromUtf8(written[i]))));
    // Catches the case the loop cannot see, where one output is the other with lines missing at
    // its end.
    QCOMPARE(written.size(), expected.size());
}

// Each row must hold in both directions, so its bytes have to be the code preferred for writing. A
// second code such as 87 90 belongs in preferredDuplicates_data.
void TestCodePage::roundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    // Built with a length, since a string literal would end at its first NUL and give an empty
    // array.
    QTest::newRow("NUL stays 00") << QByteArray(1, '\0') << QString(QChar(0));
    QTest::newRow("tab stays 09") << QByteArray("\t") << QStringLiteral("\t");
    QTest::newRow("SUB 1A stays 1A") << QByteArray("\x1a") << QStringLiteral("\x1a");
    QTest::newRow("FS 1C stays 1C") << QByteArray("\x1c") << QStringLiteral("\x1c");
    QTest::newRow("DEL 7F stays 7F") << QByteArray("\x7f") << QStringLiteral("\x7f");
    QTest::newRow("5C is backslash") << QByteArray("\\") << QStringLiteral("\\");
    QTest::newRow("7E is tilde") << QByteArray("~") << QStringLiteral("~");
    QTest::newRow("80 maps to U+0080") << QByteArray("\x80") << QString(QChar(0x0080));
    QTest::newRow("A0 maps to U+F8F0") << QByteArray("\xa0") << QString(QChar(0xF8F0));
    QTest::newRow("A1 is half-width full stop") << QByteArray("\xa1") << QString(QChar(0xFF61));
    QTest::newRow("DF is half-width semi-voiced mark") << QByteArray("\xdf") << QString(QChar(0xFF9F));
    QTest::newRow("FD maps to U+F8F1") << QByteArray("\xfd") << QString(QChar(0xF8F1));
    QTest::newRow("FF maps to U+F8F3") << QByteArray("\xff") << QString(QChar(0xF8F3));
    QTest::newRow("81 40 is ideographic space") << QByteArray("\x81\x40") << QStringLiteral(u"\u3000");
    QTest::newRow("81 60 is fullwidth tilde") << QByteArray("\x81\x60") << QStringLiteral(u"\uFF5E");
    // The horizontal bar keeps its code both ways; the em dash, which shares that code only when
    // written, is a row of lookAlikes_data.
    QTest::newRow("81 5C is horizontal bar") << QByteArray("\x81\x5c") << QStringLiteral(u"\u2015");
    QTest::newRow("81 7C is fullwidth hyphen-minus") << QByteArray("\x81\x7c") << QStringLiteral(u"\uFF0D");
    QTest::newRow("88 9F is first level-1 kanji") << QByteArray("\x88\x9f") << QStringLiteral(u"亜");
    QTest::newRow("87 40 is NEC circled one") << QByteArray("\x87\x40") << QStringLiteral(u"①");
    QTest::newRow("FA 40 is IBM small roman one") << QByteArray("\xfa\x40") << QStringLiteral(u"ⅰ");
    QTest::newRow("FC 4B is last IBM kanji") << QByteArray("\xfc\x4b") << QStringLiteral(u"黑");
    QTest::newRow("F0 40 is first user-defined") << QByteArray("\xf0\x40") << QStringLiteral(u"\uE000");
    QTest::newRow("F9 FC is last user-defined") << QByteArray("\xf9\xfc") << QStringLiteral(u"\uE757");
    // Twelve bytes for nine characters. The 69 in 95 69 is a second byte here, though alone it
    // would be the letter "i", and the kana B6 D2 D7 take one byte each.
    QTest::newRow("kanji, ASCII, half-width kana and NEC sign")
            << QByteArray("\x8f\xa4\x95\x69\x41\x20\xb6\xd2\xd7\x20\x87\x40") << QStringLiteral(u"商品A ｶﾒﾗ ①");
    // The 5C follows the complete pair 8A 69, so it is a real backslash and not a second byte.
    QTest::newRow("price with backslash and fullwidth brackets")
            << QByteArray("\x89\xbf\x8a\x69\x5c\x31\x2c\x30\x30\x30\x81\x69\x92\x86\x8c\xc3\x81\x6a")
            << QStringLiteral(u"価格\\1,000（中古）");
    // FC is the second byte of FB FC here, while the row for FC 4B has it as a lead byte.
    QTest::newRow("IBM kanji in a name") << QByteArray("\x81\x40\xfb\xfc\xfa\xb1") << QStringLiteral(u"\u3000髙﨑");
}

void TestCodePage::roundTrips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(CodePage932::toUnicode(bytes), text);
    QCOMPARE(CodePage932::fromUnicode(text), bytes);
}

// These rows are for decoding only: U+FFFD no longer tells which byte it replaced, so they cannot
// be turned back.
void TestCodePage::badBytes_data()
{
    // Like Python's errors="replace" and Windows: one U+FFFD for the bad byte, and
    // the byte after it is decoded afresh, whatever it is.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("lone lead byte alone") << QByteArray("\x81") << QStringLiteral(u"\uFFFD");
    QTest::newRow("lone lead byte at end") << QByteArray("A\x88") << QStringLiteral(u"A\uFFFD");
    QTest::newRow("lead before space keeps the space") << QByteArray("\x81 A") << QStringLiteral(u"\uFFFD A");
    QTest::newRow("lead before DEL keeps DEL") << QByteArray("\x81\x7f") << QStringLiteral(u"\uFFFD\x7f");
    QTest::newRow("undefined pair keeps half-width katakana") << QByteArray("\x81\xb1") << QStringLiteral(u"\uFFFDｱ");
    // FD cannot be a second byte, but alone it stands for U+F8F1 and must not be lost with the bad
    // lead.
    QTest::newRow("lead before FD keeps FD") << QByteArray("\x81\xfd") << QStringLiteral(u"\uFFFD\uF8F1");
    QTest::newRow("unused row 85 keeps trail") << QByteArray("\x85\x40") << QStringLiteral(u"\uFFFD@");
    QTest::newRow("unused row EB keeps trail") << QByteArray("\xeb\x40") << QStringLiteral(u"\uFFFD@");
    QTest::newRow("gap in NEC row 13 keeps trail") << QByteArray("\x87\x76") << QStringLiteral(u"\uFFFDv");
    // 85 81 is no character, so only 85 is replaced; 81 is then read again as a lead byte and
    // takes 40 with it, giving U+3000.
    QTest::newRow("bad lead before a pair keeps the pair") << QByteArray("\x85\x81\x40") << QStringLiteral(u"\uFFFD\u3000");
    QTest::newRow("two bad leads give two replacements") << QByteArray("\x85\x85") << QStringLiteral(u"\uFFFD\uFFFD");
}

void TestCodePage::badBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(CodePage932::toUnicode(bytes), text);
}

void TestCodePage::sliceEndsBeforeTrailByte()
{
    // Cell bytes may be a slice of a larger buffer; the byte beyond is not theirs.
    const QByteArray buffer("A\x81\x40");
    // The view holds 41 81. A decoder that looked past its end would find the 40 and return U+3000
    // instead of a replacement character.
    QCOMPARE(CodePage932::toUnicode(QByteArrayView(buffer).first(2)), QStringLiteral(u"A\uFFFD"));
}

// The preferred code follows no simple order of the bytes: 87 54 wins over FA 4A, but FA 40 wins
// over EE EF. Hence a row for each kind of duplicate.
void TestCodePage::preferredDuplicates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("preferred");
    QTest::addColumn<QByteArrayList>("others");

    QTest::newRow("nearly equal maps to 81 E0 not 87 90")
            << QStringLiteral(u"≒") << QByteArray("\x81\xe0") << QByteArrayList { "\x87\x90" };
    QTest::newRow("because maps to 81 E6 not 87 9A or FA 5B")
            << QStringLiteral(u"∵") << QByteArray("\x81\xe6") << QByteArrayList { "\x87\x9a", "\xfa\x5b" };
    QTest::newRow("fullwidth not sign maps to 81 CA not EE F9 or FA 54")
            << QStringLiteral(u"\uFFE2") << QByteArray("\x81\xca") << QByteArrayList { "\xee\xf9", "\xfa\x54" };
    QTest::newRow("roman numeral one maps to 87 54 not FA 4A")
            << QStringLiteral(u"Ⅰ") << QByteArray("\x87\x54") << QByteArrayList { "\xfa\x4a" };
    QTest::newRow("parenthesized stock maps to 87 8A not FA 58")
            << QStringLiteral(u"㈱") << QByteArray("\x87\x8a") << QByteArrayList { "\xfa\x58" };
    QTest::newRow("small roman one maps to FA 40 not EE EF")
            << QStringLiteral(u"ⅰ") << QByteArray("\xfa\x40") << QByteArrayList { "\xee\xef" };
    QTest::newRow("fullwidth broken bar maps to FA 55 not EE FA")
            << QStringLiteral(u"\uFFE4") << QByteArray("\xfa\x55") << QByteArrayList { "\xee\xfa" };
    QTest::newRow("kanji 纊 maps to FA 5C not ED 40")
            << QStringLiteral(u"纊") << QByteArray("\xfa\x5c") << QByteArrayList { "\xed\x40" };
    QTest::newRow("kanji 髙 maps to FB FC not EE E0")
            << QStringLiteral(u"髙") << QByteArray("\xfb\xfc") << QByteArrayList { "\xee\xe0" };
}

// Every code listed must load as the same character, but only the preferred one is written, so
// loading and saving may change the bytes without changing the text.
void TestCodePage::preferredDuplicates()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, preferred);
    QFETCH(QByteArrayList, others);
    QCOMPARE(CodePage932::fromUnicode(text), preferred);
    QCOMPARE(CodePage932::toUnicode(preferred), text);
    for (const QByteArray &other : std::as_const(others))
        QCOMPARE(CodePage932::toUnicode(other), text);
}

// Most rows come from the oracle's lists, which initTestCase has filled by the time this slot
// runs.
void TestCodePage::lookAlikes_data()
{
    // A look-alike is written as the code of its sibling, so a save and a load
    // turn it into the character Windows shows for that code.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("loadedAs");

    for (const auto &[c, bytes] : std::as_const(encoded)) {
        const QString sibling = oracleDecoding.value(bytes);
        // Drops refused characters and those that load as themselves. What remains is written as
        // the code of another character, as U+301C is written as 81 60, which loads as U+FF5E.
        if (bytes.isEmpty() || sibling == QChar(c))
            continue;
        const QString text {QChar(c)};
        QTest::addRow("%s is written as %s", qPrintable(describe(text)), qPrintable(describe(bytes)))
                << text << bytes << sibling;
    }
    // Added by hand because here the program departs from the oracle, so the loop cannot supply
    // it.
    QTest::newRow("em dash is written as 81 5C") << QString(QChar(emDash)) << emDashBytes << QStringLiteral(u"\u2015");
    QTest::newRow("1 wave dash 3 days") << QStringLiteral(u"1\u301C3日") << QByteArray("\x31\x81\x60\x33\x93\xfa")
                                        << QStringLiteral(u"1\uFF5E3日");
}

void TestCodePage::lookAlikes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, loadedAs);
    QCOMPARE(CodePage932::fromUnicode(text), bytes);
    QCOMPARE(CodePage932::toUnicode(bytes), loadedAs);
}

// "named" is how the message shows the character, and "codePoint" is its hexadecimal number
// without the "U+".
void TestCodePage::refusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("codePoint");

    // Two UTF-16 units, which the message must report as one code point and not as two surrogates.
    QTest::newRow("emoji") << QStringLiteral(u"😀") << QStringLiteral(u"😀") << QStringLiteral("1F600");
    QTest::newRow("Hangul") << QStringLiteral(u"한") << QStringLiteral(u"한") << QStringLiteral("D55C");
    QTest::newRow("euro sign") << QStringLiteral(u"価格€") << QStringLiteral(u"€") << QStringLiteral("20AC");
    QTest::newRow("roman numeral twelve") << QStringLiteral(u"Ⅻ") << QStringLiteral(u"Ⅻ") << QStringLiteral("216B");
    QTest::newRow("a with diaeresis") << QStringLiteral(u"ä") << QStringLiteral(u"ä") << QStringLiteral("00E4");
    QTest::newRow("first bad character is named") << QStringLiteral(u"abc한😀") << QStringLiteral(u"한")
                                                  << QStringLiteral("D55C");
    // Half a pair cannot be shown as text, so the message shows U+FFFD while the code point still
    // gives the real unit.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << QStringLiteral(u"\uFFFD")
                                         << QStringLiteral("D83D");
    // The escape ends before "x", which is no hexadecimal digit, so the text is D83D followed by
    // the letter.
    QTest::newRow("high surrogate before ASCII") << QStringLiteral(u"\xD83Dx") << QStringLiteral(u"\uFFFD")
                                                 << QStringLiteral("D83D");
    QTest::newRow("lone low surrogate") << QStringLiteral(u"x\xDE00") << QStringLiteral(u"\uFFFD")
                                        << QStringLiteral("DE00");
}

void TestCodePage::refusals()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    QFETCH(QString, codePoint);
    try {
        // Must throw; if it returns, QFAIL on the next line fails the row.
        CodePage932::fromUnicode(text);
        QFAIL("no EConvertError");
    } catch (const EConvertError &e) {
        // The first sentence names the character in plain words; its code point comes later.
        QCOMPARE(e.Message.section(u'。', 0, 0), QStringLiteral(u"「%1」は保存できない文字です").arg(named));
        QVERIFY2(e.Message.contains(QStringLiteral("U+") + codePoint), qPrintable(e.Message));
    }
}

// No test needs a window, so the program runs without a GUI application. The .moc file is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"

/*
 * Checks which differences LooseMatch ignores when it looks for a text inside a cell, such as
 * letter case and character width, and which it keeps. Cells reach foundIn as code page 932 bytes,
 * so the table's rows are encoded with CodePage932 first. A last test uses raw bytes to check that
 * matches respect character boundaries.
 */
#include "text/LooseMatch.h"
#include "text/CodePage.h"

#include <QtTest>

class TestLooseMatch : public QObject
{
    Q_OBJECT

private slots:
    void foundIn_data()
    {
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QString>("cell"); // as typed into the entry box
        QTest::addColumn<bool>("found");
        QTest::newRow("same text") << "abc" << "abc" << true;
        QTest::newRow("inside a longer text") << "bc" << "xabcx" << true;
        QTest::newRow("letter case") << "abc" << "ABC" << true;
        QTest::newRow("full-width letters in the cell") << "abc" << "ＡＢＣ" << true;
        QTest::newRow("full-width letters sought") << "ＡＢＣ" << "abc" << true;
        QTest::newRow("full-width lower and upper case") << "ａｂｃ" << "ＡＢＣ" << true;
        QTest::newRow("full-width digits") << "12" << "１２３" << true;
        QTest::newRow("half-width digits in the cell") << "１２" << "¥12,000" << true;
        QTest::newRow("half-width katakana sought") << "ｱｲｳ" << "アイウエオ" << true;
        QTest::newRow("half-width katakana in the cell") << "アイウ" << "ｱｲｳ" << true;
        // Four half-width characters against two full-width ones: each kana and its separate mark
        // must count as one voiced letter.
        QTest::newRow("half-width voiced sound mark") << "ガギ" << "ｶﾞｷﾞ" << true;
        QTest::newRow("full-width space") << "a b" << "a　b" << true;
        QTest::newRow("yen sign: backslash sought") << "\\1000" << "¥1000" << true;
        QTest::newRow("yen sign: full-width sought") << "￥1000" << "¥1000" << true;
        QTest::newRow("hiragana is not katakana") << "あ" << "ア" << false;
        QTest::newRow("voiced is not unvoiced") << "カ" << "ガ" << false;
        QTest::newRow("not there") << "xyz" << "abc" << false;
        // An empty text would otherwise be contained in every cell.
        QTest::newRow("empty text is found nowhere") << "" << "abc" << false;
        QTest::newRow("empty cell holds nothing") << "a" << "" << false;
    }

    void foundIn()
    {
        QFETCH(QString, sought);
        QFETCH(QString, cell);
        QFETCH(bool, found);
        // The cell must be encodable, since fromUnicode throws for a character the code page
        // lacks.
        QCOMPARE(LooseMatch(sought).foundIn(CodePage932::fromUnicode(cell)), found);
    }

    // The lead byte of a double-byte character and its second byte are one character.
    void neverMatchesAcrossACharacter()
    {
        // 表 is 95 5C: its second byte is no yen sign.
        QVERIFY(!LooseMatch(u"¥").foundIn("\x95\x5c"));
        // Shows that the same bytes can be matched, so the refusal above is not merely a failure
        // to read them.
        QVERIFY(LooseMatch(u"表").foundIn("\x95\x5c"));
    }
};

QTEST_GUILESS_MAIN(TestLooseMatch)
#include "tst_loosematch.moc"

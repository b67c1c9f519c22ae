/*
 * Builds repeatable benchmark input by drawing words, already encoded in code page 932, until a
 * cell has its exact byte size. Each public generator starts its own QRandomGenerator from a fixed
 * seed, so its result depends neither on earlier calls nor on the other generators. The tables
 * share one shape, 99 rows of 7 cells, which fileBytes turns into file contents.
 */
#include "BenchData.h"

#include "text/CodePage.h"

#include <QRandomGenerator>
#include <QStringList>

namespace BenchData {

namespace {

const QByteArrayList &words()
{
    static const QByteArrayList encoded = [] {
        static const char16_t *const texts[] = {
            u"【美品】", u"中古", u"送料無料", u"未使用", u"ジャンク", u"限定", u"カメラ", u"レンズ", u"腕時計",
            u"ゲームソフト", u"本体のみ", u"動作確認済み", u"箱・説明書付き", u"キヤノン", u"ニコン", u"ソニー",
            u"セイコー", u"初版", u"帯付き", u"全巻セット", u"（難あり）", u"EOS 5D Mark II", u"PS2", u"1/144",
            u"ＯＫ", u"① ② ③", u"～", u"＝", u"取扱説明書", u"東京都", u"発送", u"ご入金", u"ありがとうございました。",
            u" ", u"2009", u"No.", u"ABC-123",
        };
        QByteArrayList list;
        for (const char16_t *text : texts)
            list.append(CodePage932::fromUnicode(QStringView(text)));
        return list;
    }();
    return encoded;
}

// Appends words until `size` bytes; the gap a whole word would overrun is filled with ASCII.
QByteArray text(qsizetype size, QRandomGenerator &random, bool lineFeeds)
{
    const QByteArrayList &list = words();
    QByteArray result;
    result.reserve(size);
    while (result.size() < size) {
        // The flag is tested first, so text without line feeds spends no random draw here.
        if (lineFeeds && random.bounded(8) == 0) {
            result += '\n';
            continue;
        }
        const QByteArray &word = list[random.bounded(int(list.size()))];
        // A word is never cut, as that could split a two-byte character: with 18 of 20 bytes
        // filled, a 6-byte word gives way to "xx", which also ends the loop.
        if (result.size() + word.size() <= size)
            result += word;
        else
            result += QByteArray(size - result.size(), 'x');
    }
    return result;
}

// Splits `total` into `parts` sizes that differ by at most one.
qsizetype share(qsizetype total, int parts, int index)
{
    // Neighbouring shares use the same rounded boundary, so they add up to exactly `total`: 10 in
    // 3 parts gives 3, 3, 4.
    return total * (index + 1) / parts - total * index / parts;
}

} // namespace

Table typicalRows()
{
    QRandomGenerator random(1);
    const QByteArray marks[] = {{}, CodePage932::fromUnicode(u"済"), CodePage932::fromUnicode(u"○")};
    Table table;
    for (int row = 1; row <= 99; ++row) {
        const QByteArray id = "bidder_" + QByteArray::number(random.bounded(100000));
        // Braces evaluate their items left to right, which keeps the order of the random draws
        // fixed. Prices run from 100 to 499900.
        table.append({text(20 + random.bounded(40), random, false), QByteArray::number(100 * random.bounded(1, 5000)),
                      id, id + "@example.ne.jp", marks[random.bounded(3)], marks[random.bounded(3)],
                      marks[random.bounded(3)]});
    }
    return table;
}

Table spreadOverCells(qsizetype total)
{
    QRandomGenerator random(2);
    Table table;
    for (int row = 0; row < 99; ++row) {
        QByteArrayList fields;
        for (int col = 0; col < 7; ++col)
            fields.append(text(share(total, 99 * 7, row * 7 + col), random, false));
        table.append(fields);
    }
    return table;
}

Table oneLongLine(qsizetype total)
{
    QRandomGenerator random(3);
    Table table;
    QByteArrayList first;
    for (int col = 0; col < 7; ++col)
        first.append(text(share(total, 7, col), random, true));
    table.append(first);
    while (table.size() < 99)
        table.append(QByteArrayList(7));
    return table;
}

QByteArray japaneseText(qsizetype size)
{
    QRandomGenerator random(4);
    return text(size, random, false);
}

QByteArray fileBytes(const Table &table)
{
    QByteArray bytes;
    // Nothing is quoted, so a comma in any cell but the last would shift the cells after it.
    for (const QByteArrayList &fields : table)
        bytes += fields.join(',') + "\r\n";
    return bytes;
}

} // namespace BenchData

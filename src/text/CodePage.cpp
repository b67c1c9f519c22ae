#include "text/CodePage.h"

#include "base/Exceptions.h"

#include <QtGlobal>

#include <array>
#include <iterator>

namespace CodePage932 {

namespace {

#include "text/CodePageTables.inc"

constexpr char16_t Replacement = u'\uFFFD';
constexpr quint16 Unencodable = 0xFFFF; // FF is no lead byte, so no code is FFFF

constexpr size_t leadCount = std::size(leadBytes);
constexpr size_t trailCount = lastTrail - firstTrail + 1;
static_assert(std::size(pairRows) == leadCount * trailCount + 1, "a row for each lead byte, and the literal's end");

// 256 trail entries per lead byte, U+FFFD where code page 932 defines none, so
// that a pair is looked up without a range check.
constexpr std::array<char16_t, leadCount * 256> pairTable = [] {
    std::array<char16_t, leadCount * 256> table {};
    table.fill(Replacement);
    for (size_t row = 0; row < leadCount; ++row)
        for (size_t trail = firstTrail; trail <= lastTrail; ++trail)
            table[row * 256 + trail] = pairRows[row * trailCount + trail - firstTrail];
    return table;
}();

struct Tables
{
    std::array<quint8, 256> leadRow {}; // 1-based row in pairTable; 0 for a byte that leads nothing
    std::array<quint16, 0x10000> encode;

    Tables()
    {
        for (size_t row = 0; row < leadCount; ++row)
            leadRow[leadBytes[row]] = quint8(row + 1);

        // Where several codes decode to one character, Windows writes the lowest
        // code, except that the NEC-selected IBM rows (ED, EE) lose to any other.
        encode.fill(Unencodable);
        const auto take = [this](char16_t c, quint16 code) {
            if (c != Replacement && encode[c] == Unencodable)
                encode[c] = code;
        };
        for (int b = 0; b < 256; ++b)
            take(singleTable[b], quint16(b));
        const auto takeRow = [&](size_t row) {
            for (int trail = 0; trail < 256; ++trail)
                take(pairTable[row * 256 + trail], quint16(leadBytes[row] << 8 | trail));
        };
        for (size_t row = 0; row < leadCount; ++row)
            if (leadBytes[row] != 0xED && leadBytes[row] != 0xEE)
                takeRow(row);
        for (size_t row = 0; row < leadCount; ++row)
            if (leadBytes[row] == 0xED || leadBytes[row] == 0xEE)
                takeRow(row);

        // Characters that Linux input methods and fonts type for the ones Windows
        // maps these codes to; Japanese Windows accepts them the same way.
        encode[u'\u301C'] = 0x8160; // WAVE DASH for FULLWIDTH TILDE
        encode[u'\u2016'] = 0x8161; // DOUBLE VERTICAL LINE for PARALLEL TO
        encode[u'\u2212'] = 0x817C; // MINUS SIGN for FULLWIDTH HYPHEN-MINUS
        encode[u'\u2014'] = 0x815C; // EM DASH for HORIZONTAL BAR
        encode[u'\u00A2'] = 0x8191; // CENT SIGN for FULLWIDTH CENT SIGN
        encode[u'\u00A3'] = 0x8192; // POUND SIGN for FULLWIDTH POUND SIGN
        encode[u'\u00AC'] = 0x81CA; // NOT SIGN for FULLWIDTH NOT SIGN
        encode[u'\u00A5'] = 0x5C;   // YEN SIGN: the Japanese glyph of byte 5C
        encode[u'\u203E'] = 0x7E;   // OVERLINE: the JIS Roman glyph of byte 7E
    }
};

const Tables &tables()
{
    static const Tables instance;
    return instance;
}

[[noreturn]] void throwUnencodable(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    char32_t code = unit;
    QString shown;
    if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(unit, text[at + 1].unicode());
        shown = text.mid(at, 2).toString();
    } else if (QChar::isSurrogate(unit)) {
        // Half a pair cannot be shown; the code point names it.
        shown = QChar(QChar::ReplacementCharacter);
    } else {
        shown = QChar(unit);
    }
    throw EConvertError(QStringLiteral(u"「%1」は保存できない文字です。\n別の文字に置き換えてください。\n"
                                       u"（表ファイルは Shift_JIS で保存するため、絵文字や一部の外国語の文字は入りません。"
                                       u"この文字は U+%2 です。）")
                                .arg(shown, QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0')));
}

} // namespace

QString toUnicode(QByteArrayView bytes)
{
    const Tables &t = tables();
    // Each byte yields at most one UTF-16 unit.
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    while (p < end) {
        const uchar b = *p;
        if (const quint8 row = t.leadRow[b]; row != 0 && end - p > 1) {
            const char16_t c = pairTable[(row - 1) * 256 + p[1]];
            if (c != Replacement) {
                *out++ = c;
                p += 2;
                continue;
            }
        }
        *out++ = singleTable[b];
        ++p;
    }
    result.resize(out - reinterpret_cast<char16_t *>(result.data()));
    result.squeeze();
    return result;
}

QString toShown(QByteArrayView bytes)
{
    // Only byte 5C decodes to a backslash.
    return toUnicode(bytes).replace(u'\\', u'\u00A5');
}

QByteArray fromUnicode(QStringView text)
{
    const Tables &t = tables();
    // Each UTF-16 unit yields at most two bytes.
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    char *out = result.data();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 code = t.encode[units[i]];
        if (code < 0x100) {
            *out++ = char(code);
        } else if (code != Unencodable) {
            *out++ = char(code >> 8);
            *out++ = char(code & 0xFF);
        } else {
            throwUnencodable(text, i);
        }
    }
    result.resize(out - result.data());
    result.squeeze();
    return result;
}

} // namespace CodePage932

#include "CodePage.h"

#include "Exceptions.h"

#include <QtGlobal>

#include <array>
#include <cerrno>
#include <vector>

#include <iconv.h>

namespace CodePage932 {

namespace {

constexpr char16_t Replacement = u'\uFFFD';
constexpr quint16 Unencodable = 0xFFFF; // FF is no lead byte, so no code is FFFF

// Converts one byte sequence with glibc's CP932 converter, the maintained copy of
// Microsoft's table. Returns the single BMP character it stands for, or U+FFFD.
// Sets isLead when the sequence is the start of a longer one.
char16_t decodeWithIconv(iconv_t cd, const char *bytes, size_t size, bool *isLead = nullptr)
{
    char *in = const_cast<char *>(bytes);
    size_t inLeft = size;
    unsigned char out[8];
    char *outPtr = reinterpret_cast<char *>(out);
    size_t outLeft = sizeof out;
    const bool converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1);
    if (isLead)
        *isLead = !converted && errno == EINVAL;
    if (!converted || inLeft != 0 || outLeft != sizeof out - 4)
        return Replacement;
    const char32_t c = out[0] | out[1] << 8 | out[2] << 16 | char32_t(out[3]) << 24;
    return c <= 0xFFFF ? char16_t(c) : Replacement;
}

// Decodes the 256 pairs that start with lead into row, U+FFFD where code page
// 932 defines none. One iconv call converts a run of defined pairs; it stops
// at an undefined one, which is skipped. Far quicker than a call for each pair.
void decodeRow(iconv_t cd, char lead, char16_t *row)
{
    char input[512];
    for (int trail = 0; trail < 256; ++trail) {
        input[2 * trail] = lead;
        input[2 * trail + 1] = char(trail);
    }
    char32_t output[256];
    int pair = 0;
    while (pair < 256) {
        char *in = input + 2 * pair;
        size_t inLeft = size_t(512 - 2 * pair);
        char *out = reinterpret_cast<char *>(output);
        size_t outLeft = sizeof output;
        const bool stopped = iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1);
        const int converted = int(sizeof output - outLeft) / 4;
        // Every defined pair is one BMP character, so output and pairs stay in step.
        if ((in - input) % 2 != 0 || (in - input) / 2 != pair + converted)
            qFatal("glibc's CP932 converter decoded a pair into other than one character");
        for (int i = 0; i < converted; ++i)
            row[pair + i] = output[i] <= 0xFFFF ? char16_t(output[i]) : Replacement;
        pair += converted + (stopped ? 1 : 0);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

struct Tables
{
    std::array<char16_t, 256> single;
    std::array<quint8, 256> leadRow {}; // 1-based row in pairs; 0 for a byte that leads nothing
    std::vector<char16_t> pairs;        // 256 trail entries per lead byte, U+FFFD if undefined
    std::array<quint16, 0x10000> encode;

    Tables()
    {
        const iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == iconv_t(-1))
            qFatal("glibc iconv has no CP932 converter (gconv modules missing)");

        std::vector<int> leads;
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            bool isLead = false;
            single[b] = decodeWithIconv(cd, &byte, 1, &isLead);
            if (isLead)
                leads.push_back(b);
        }
        // Windows round-trips these bytes through private-use and C1 characters;
        // glibc rejects them.
        single[0x80] = u'\u0080';
        single[0xA0] = u'\uF8F0';
        single[0xFD] = u'\uF8F1';
        single[0xFE] = u'\uF8F2';
        single[0xFF] = u'\uF8F3';

        pairs.assign(leads.size() * 256, Replacement);
        for (size_t row = 0; row < leads.size(); ++row) {
            leadRow[leads[row]] = quint8(row + 1);
            decodeRow(cd, char(leads[row]), &pairs[row * 256]);
        }
        iconv_close(cd);

        // Where several codes decode to one character, Windows writes the lowest
        // code, except that the NEC-selected IBM rows (ED, EE) lose to any other.
        encode.fill(Unencodable);
        const auto take = [this](char16_t c, quint16 code) {
            if (c != Replacement && encode[c] == Unencodable)
                encode[c] = code;
        };
        for (int b = 0; b < 256; ++b)
            take(single[b], quint16(b));
        const auto takeRow = [&](size_t row) {
            for (int trail = 0; trail < 256; ++trail)
                take(pairs[row * 256 + trail], quint16(leads[row] << 8 | trail));
        };
        for (size_t row = 0; row < leads.size(); ++row)
            if (leads[row] != 0xED && leads[row] != 0xEE)
                takeRow(row);
        for (size_t row = 0; row < leads.size(); ++row)
            if (leads[row] == 0xED || leads[row] == 0xEE)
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
    throw EConvertError(QStringLiteral(u"文字 \"%1\" (U+%2) は Shift_JIS (コードページ 932) に変換できません")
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
            const char16_t c = t.pairs[(row - 1) * 256 + p[1]];
            if (c != Replacement) {
                *out++ = c;
                p += 2;
                continue;
            }
        }
        *out++ = t.single[b];
        ++p;
    }
    result.resize(out - reinterpret_cast<char16_t *>(result.data()));
    result.squeeze();
    return result;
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

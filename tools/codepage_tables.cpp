// Writes code page 932's decoding tables as C++ source, from iconv's CP932
// converter (glibc's is the maintained copy of Microsoft's table). Its output is
// checked in as src/text/CodePageTables.inc, so that neither the build nor
// the program needs iconv; tst_codepage runs it again to compare.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <iconv.h>

namespace {

constexpr char16_t Replacement = u'\uFFFD';

// Code page 932 has trail bytes in this range only; the tables hold no others.
constexpr int FirstTrail = 0x40;
constexpr int LastTrail = 0xFC;
constexpr int PerLine = 16;

// The exit code that tells the test this iconv has no CP932 to compare with.
constexpr int NoConverter = 2;

[[noreturn]] void fail(const char *reason)
{
    std::fprintf(stderr, "codepage_tables: %s\n", reason);
    std::exit(1);
}

// Converts one byte. Returns the single BMP character it stands for, or U+FFFD.
// Sets isLead when the byte is the start of a longer sequence.
char16_t decodeByte(iconv_t cd, char byte, bool &isLead)
{
    char *in = &byte;
    size_t inLeft = 1;
    unsigned char out[8];
    char *outPtr = reinterpret_cast<char *>(out);
    size_t outLeft = sizeof out;
    const bool converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1);
    isLead = !converted && errno == EINVAL;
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
            fail("iconv's CP932 converter decoded a pair into other than one character");
        for (int i = 0; i < converted; ++i)
            row[pair + i] = output[i] <= 0xFFFF ? char16_t(output[i]) : Replacement;
        pair += converted + (stopped ? 1 : 0);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    for (int trail = 0; trail < 256; ++trail)
        if ((trail < FirstTrail || trail > LastTrail) && row[trail] != Replacement)
            fail("iconv's CP932 converter decoded a pair whose trail byte is outside 40-FC");
}

// Characters that are no help to see in the source: spaces, private-use
// characters (blank or boxes in any font) and U+FFFD, which stands for none.
bool isWrittenAsEscape(char16_t c)
{
    return c <= 0xA0 || c == u'\u3000' || (c >= 0xE000 && c <= 0xF8FF) || c == Replacement;
}

void printUtf8(char16_t c)
{
    if (c < 0x800)
        std::printf("%c%c", 0xC0 | c >> 6, 0x80 | (c & 0x3F));
    else
        std::printf("%c%c%c", 0xE0 | c >> 12, 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F));
}

void printHeader()
{
    std::printf(R"(// Code page 932's decoding tables. Generated; do not edit.
//
// Written by tools/codepage_tables.cpp from iconv's CP932 converter on the
// build machine (glibc's), so that neither the build nor the program needs
// iconv. To write it again, from the repository's root:
//   cmake -S tools -B build-tools && cmake --build build-tools
//   build-tools/codepage_tables > src/text/CodePageTables.inc
// tst_codepage checks that the generator still writes this file.

// clang-format off
)");
}

void printSingleTable(const std::array<char16_t, 256> &single)
{
    std::printf("\n// The character of each single byte, U+FFFD where it stands for none.\n");
    std::printf("constexpr char16_t singleTable[256] = {");
    for (int b = 0; b < 256; ++b) {
        if (b % PerLine == 0)
            std::printf("\n    /* %02X */", b);
        std::printf(" 0x%04X,", unsigned(single[b]));
    }
    std::printf("\n};\n");
}

void printLeadBytes(const std::vector<int> &leads)
{
    std::printf("\n// The bytes that start a two-byte code.\n");
    std::printf("constexpr unsigned char leadBytes[%zu] = {", leads.size());
    for (size_t i = 0; i < leads.size(); ++i)
        std::printf("%s 0x%02X,", i % PerLine ? "" : "\n   ", unsigned(leads[i]));
    std::printf("\n};\n");
}

// One row per lead byte, in the order of leadBytes: the characters of trail
// bytes 40 to FC, as one string literal.
void printPairRows(const std::vector<int> &leads, const std::vector<char16_t> &pairs)
{
    std::printf("\n// The two-byte codes: for each lead byte, in the order of leadBytes, the\n"
                "// characters of trail bytes %02X to %02X, U+FFFD where there is none. Spaces,\n"
                "// private-use characters and U+FFFD are written as escapes.\n",
                FirstTrail, LastTrail);
    std::printf("constexpr int firstTrail = 0x%02X;\nconstexpr int lastTrail = 0x%02X;\n", FirstTrail, LastTrail);
    std::printf("constexpr char16_t pairRows[] =");
    for (size_t row = 0; row < leads.size(); ++row) {
        for (int trail = FirstTrail; trail <= LastTrail; ++trail) {
            if (trail == FirstTrail || trail % PerLine == 0)
                std::printf("%s\n    /* %02X%02X */ u\"", trail == FirstTrail ? "" : "\"", leads[row], trail);
            const char16_t c = pairs[row * 256 + size_t(trail)];
            if (isWrittenAsEscape(c))
                std::printf("\\u%04X", unsigned(c));
            else
                printUtf8(c);
        }
        std::printf("\"");
    }
    std::printf(";\n");
}

} // namespace

int main()
{
    const iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == iconv_t(-1)) {
        std::fputs("codepage_tables: this system's iconv has no CP932 converter\n", stderr);
        return NoConverter;
    }

    std::array<char16_t, 256> single;
    std::vector<int> leads;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        bool isLead = false;
        single[b] = decodeByte(cd, byte, isLead);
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

    std::vector<char16_t> pairs(leads.size() * 256, Replacement);
    for (size_t row = 0; row < leads.size(); ++row)
        decodeRow(cd, char(leads[row]), &pairs[row * 256]);
    iconv_close(cd);

    printHeader();
    printSingleTable(single);
    printLeadBytes(leads);
    printPairRows(leads, pairs);
    return 0;
}

#include "platform/TextFile.h"

#include "platform/Exceptions.h"

#include <QDir>

#include <cstring>
#include <new>
#include <utility>

namespace {

// QByteArray::append() moves a growing array into a new block; resize() lets realloc() grow it
// in place, which for a field spanning many pieces saves copying it over and over.
void appendPiece(QByteArray &field, const char *piece, qsizetype size)
{
    const qsizetype oldSize = field.size();
    field.resize(oldSize + size);
    std::memcpy(field.data() + oldSize, piece, size_t(size));
}

// For a program with nothing to show progress in.
class UnseenProgress : public FileProgress
{
public:
    void start(const QString &, qint64) override { }
    void setTotal(qint64) override { }
    void setLabel(const QString &) override { }
    void setCancellable(bool) override { }
    void step(qint64) override { }
    void finish() override { }
};

} // namespace

std::unique_ptr<FileProgress> TextFile::newProgress()
{
    return ShowProgress ? ShowProgress() : std::make_unique<UnseenProgress>();
}

void TextFile::rewrite()
{
    abandon();
    progress->start(workingText(Mode::Writing), 0);
    openForWriting();
    mode = Mode::Writing;
    prepareBuffer();
}

void TextFile::reset()
{
    abandon();
    // Started before the file opens, so that a wait for another program's writing shows.
    progress->start(workingText(Mode::Reading), 0);
    inputSize = openForReading();
    progress->setTotal(inputSize);
    mode = Mode::Reading;
    inputEnded = false;
    skipLineFeed = false;
    prepareBuffer();
}

void TextFile::write(QByteArrayView text)
{
    Q_ASSERT(mode == Mode::Writing);
    if (text.isEmpty())
        return;
    if (end + text.size() > bufferSize) {
        flush();
        // Big pieces skip the buffer: copying them would only cost time.
        if (text.size() >= bufferSize) {
            writePieces(text.data(), text.size());
            return;
        }
    }
    std::memcpy(buffer.get() + end, text.data(), size_t(text.size()));
    end += text.size();
}

void TextFile::writeLineEnd()
{
    write("\r\n");
}

QByteArrayList TextFile::readLine(char separator, qsizetype maxFields)
{
    Q_ASSERT(mode == Mode::Reading);
    Q_ASSERT(maxFields >= 1);
    QByteArrayList fields;
    fields.reserve(maxFields);
    QByteArray field;
    // A field that fits in one piece gets exactly its size; only a longer one grows.
    const auto take = [this, &field](const char *from, const char *to) {
        try {
            if (field.isEmpty())
                field = QByteArray(from, to - from);
            else
                appendPiece(field, from, to - from);
        } catch (const std::bad_alloc &) {
            fail(Failure::TooLarge, NoMemory);
        }
    };
    for (;;) {
        if (begin == end && !fill())
            break;
        if (std::exchange(skipLineFeed, false) && buffer[begin] == '\n') {
            ++begin;
            continue;
        }
        const char *piece = buffer.get() + begin;
        const auto cr = static_cast<const char *>(std::memchr(piece, '\r', size_t(end - begin)));
        const char *const lineEnd = cr ? cr : buffer.get() + end;
        while (fields.size() < maxFields - 1) {
            const auto found = static_cast<const char *>(std::memchr(piece, separator, size_t(lineEnd - piece)));
            if (!found)
                break;
            take(piece, found);
            fields.append(std::exchange(field, QByteArray()));
            piece = found + 1;
        }
        take(piece, lineEnd);
        begin = lineEnd - buffer.get();
        if (cr) {
            ++begin;
            skipLineFeed = true;
            break;
        }
        // A field that has filled a piece is likely to go on: room for the rest of the input at
        // once, as realloc() copies a field it cannot grow in place. Pages never written take no
        // memory, squeeze() gives back the rest, and without the room the field grows step by step.
        if (field.size() >= bufferSize && field.capacity() - field.size() < bufferSize && inputSize > done) {
            try {
                field.reserve(field.size() + (inputSize - done));
            } catch (const std::bad_alloc &) {
            }
        }
    }
    fields.append(std::move(field));
    // A field grown from several pieces has room to spare; the table keeps its fields.
    for (QByteArray &grown : fields)
        grown.squeeze();
    return fields;
}

void TextFile::close()
{
    if (mode == Mode::Writing) {
        flush();
        commit();
    }
    abandon();
}

[[noreturn]] void TextFile::fail(Failure failure, int error, const QString &place)
{
    abandon();
    QString format;
    switch (failure) {
    case Failure::Open:
        format = QStringLiteral("ファイル \"%1\" を開けません: %2");
        break;
    case Failure::Create:
        format = QStringLiteral("ファイル \"%1\" を作成できません: %2");
        break;
    case Failure::CreateInFolder:
        format = QStringLiteral("フォルダ \"%3\" にファイル \"%1\" を作成できません: %2");
        break;
    case Failure::Write:
        format = QStringLiteral("ファイル \"%1\" に書き込めません: %2");
        break;
    case Failure::EmptyInPlace:
        format = QStringLiteral("ファイル \"%1\" を書き換えられません: %2\n\n元の内容はそのままです。");
        break;
    case Failure::KeepCopy:
        format = QStringLiteral("ファイル \"%1\" を直接書き換える前に、元の内容の控えを作れませんでした: %2\n\n"
                                "元の内容はそのままです。");
        break;
    case Failure::WriteInPlace:
        format = QStringLiteral("ファイル \"%1\" に書き込めません: %2\n\n"
                                "元の内容に戻しました。表はそのままですので、別の場所に保存してください。");
        break;
    case Failure::WriteInPlaceKept:
        format = QStringLiteral("ファイル \"%1\" に書き込めません: %2\n\n"
                                "元の内容はファイル \"%3\" に残してあります。"
                                "表はそのままですので、別の場所に保存してください。");
        break;
    case Failure::Read:
        format = QStringLiteral("ファイル \"%1\" を読み込めません: %2");
        break;
    case Failure::TooLarge:
        format = QStringLiteral("ファイル \"%1\" は大きすぎて読み込めません: %2");
        break;
    case Failure::Save:
        format = QStringLiteral("ファイル \"%1\" を保存できません: %2");
        break;
    case Failure::Unconfirmed:
        format = QStringLiteral("ファイル \"%1\" は保存しましたが、ディスクに書き込まれたことを"
                                "システムが確認できませんでした: %2");
        break;
    }
    // A file another program holds (a spreadsheet keeps its files so) is the user's to let go.
    if (problemOf(error) == Problem::Busy) {
        format = failure == Failure::Open || failure == Failure::Read
                ? QStringLiteral("ファイル \"%1\" は別のプログラムが開いているため読み込めません。"
                                 "そのプログラムでファイルを閉じてから、もう一度読み込んでください。")
                : QStringLiteral("ファイル \"%1\" は別のプログラムが開いているため保存できません。"
                                 "そのプログラムでファイルを閉じてから、もう一度保存してください。"
                                 "元のファイルはそのままです。");
    }
    // In one pass, so that a name holding "%2" or "%3" is not taken for a place in the message;
    // each message takes the arguments it has places for.
    const QString name = shownName();
    const QString reason = errorText(error);
    throw EInOutError(error, format.contains(u"%3") ? format.arg(name, reason, QDir::toNativeSeparators(place))
                                     : format.contains(u"%2") ? format.arg(name, reason)
                                                              : format.arg(name));
}

// Names as the system writes them (C:\Users\... on Windows).
QString TextFile::shownName() const
{
    return QDir::toNativeSeparators(fileName);
}

QString TextFile::workingText(Mode working) const
{
    return (working == Mode::Writing ? QStringLiteral("ファイル \"%1\" を保存しています")
                                     : QStringLiteral("ファイル \"%1\" を読み込んでいます"))
            .arg(shownName());
}

QString TextFile::waitingText() const
{
    return QStringLiteral("ファイル \"%1\" は別のプログラムが使用中です。使い終わるのを待っています…").arg(shownName());
}

// The window speaks Japanese in every locale, so the reasons people meet most are given in
// Japanese too; the system's own words serve for the rest.
QString TextFile::errorText(int error)
{
    switch (problemOf(error)) {
    case Problem::NotFound:
        return QStringLiteral("ファイルまたはフォルダが見つかりません");
    case Problem::AccessDenied:
        return QStringLiteral("アクセスが拒否されました");
    case Problem::Exists:
        return QStringLiteral("同じ名前のファイルがあります");
    case Problem::NoSpace:
        return QStringLiteral("ディスクに空きがありません");
    case Problem::IsFolder:
        return QStringLiteral("フォルダです");
    case Problem::NotFolder:
        return QStringLiteral("フォルダではありません");
    case Problem::Busy:
        return QStringLiteral("別のプログラムが使用中です");
    case Problem::NameTooLong:
        return QStringLiteral("ファイル名が長すぎます");
    case Problem::InvalidName:
        return QStringLiteral("ファイル名に使えない文字があります");
    case Problem::ReadOnly:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case Problem::TooManyLinks:
        return QStringLiteral("シンボリックリンクが多すぎます");
    case Problem::TooManyHardLinks:
        return QStringLiteral("リンクが多すぎます");
    case Problem::FileTooLarge:
        return QStringLiteral("ファイルが大きすぎます");
    case Problem::OutOfMemory:
        return QStringLiteral("メモリが不足しています");
    case Problem::NotReady:
        return QStringLiteral("デバイスの準備ができていません");
    case Problem::NoReader:
        return QStringLiteral("パイプの相手がいません");
    case Problem::ReaderGone:
        return QStringLiteral("パイプの相手が終了しました");
    case Problem::IOError:
        return QStringLiteral("入出力エラーが起きました");
    case Problem::Other:
        break;
    }
    return systemText(error);
}

void TextFile::abandon() noexcept
{
    discard();
    progress->finish();
    mode = Mode::Closed;
}

void TextFile::prepareBuffer()
{
    if (!buffer || bufferSize != BufferSize) {
        bufferSize = BufferSize;
        buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    }
    begin = 0;
    end = 0;
    done = 0;
}

// Fetches the next piece of input; false once the input has ended.
bool TextFile::fill()
{
    if (inputEnded)
        return false;
    qsizetype count;
    while ((count = readSome(buffer.get(), bufferSize)) < 0)
        progress->step(done);
    done += count;
    progress->step(done);
    const auto endMark = static_cast<const char *>(std::memchr(buffer.get(), 0x1A, size_t(count)));
    begin = 0;
    end = endMark ? endMark - buffer.get() : count;
    inputEnded = endMark || count == 0;
    return end > 0;
}

void TextFile::flush()
{
    writePieces(buffer.get(), end);
    end = 0;
}

// Big texts go in pieces too, so that the progress window keeps up.
void TextFile::writePieces(const char *data, qsizetype size)
{
    for (qsizetype at = 0; at < size; at += bufferSize) {
        const qsizetype piece = qMin(bufferSize, size - at);
        writeAll(data + at, piece);
        done += piece;
        progress->step(done);
    }
}

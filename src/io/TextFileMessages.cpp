// What the user reads of a text file: the progress labels and every failure's message.

#include "io/TextFile.h"

#include "base/Exceptions.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

// What each failure says and which texts fill its places: the file's name, then the reason
// the system gave or the place, then the place (the folder that refused a new file, or the
// copy that holds the old contents). A sentence a reader takes in at once stands on its own
// line, so that a message box breaks lines between sentences, not inside words.
struct TextFile::Message
{
    enum Takes { Name, NameReason, NamePlace, NameReasonPlace };

    Failure failure;
    Takes takes;
    const char16_t *text;
};

const TextFile::Message TextFile::Messages[] = {
    { Failure::Open, Message::NameReason, u"ファイル \"%1\" を開けません: %2" },
    { Failure::Create, Message::NameReason, u"ファイル \"%1\" を作成できません: %2" },
    { Failure::CreateInFolder, Message::NameReasonPlace, u"フォルダー \"%3\" にファイル \"%1\" を作成できません: %2" },
    { Failure::Write, Message::NameReason, u"ファイル \"%1\" に書き込めません: %2" },
    { Failure::EmptyInPlace, Message::NameReason, u"ファイル \"%1\" を書き換えられません: %2\n\n元の内容はそのままです。" },
    { Failure::KeepCopy, Message::NameReason,
      u"ファイル \"%1\" を直接書き換える前に、元の内容の控えを作れませんでした: %2\n\n元の内容はそのままです。" },
    { Failure::RecoveryFolder, Message::NameReasonPlace,
      u"ファイル \"%1\" を直接書き換える前に、元の内容の控えを作れませんでした。"
      u"控えを置くフォルダー \"%3\" を使えません: %2\n\n元の内容はそのままです。" },
    { Failure::WriteInPlace, Message::NameReason,
      u"ファイル \"%1\" に書き込めません: %2\n\n"
      u"元の内容に戻しました。別の場所に保存してください。" },
    { Failure::WriteInPlaceKept, Message::NameReasonPlace,
      u"ファイル \"%1\" に書き込めません: %2\n\n"
      u"元の内容はファイル \"%3\" に残してあります。別の場所に保存してください。" },
    { Failure::Read, Message::NameReason, u"ファイル \"%1\" を読み込めません: %2" },
    { Failure::TooLarge, Message::NameReason, u"ファイル \"%1\" は大きすぎて読み込めません: %2" },
    { Failure::Save, Message::NameReason, u"ファイル \"%1\" を保存できません: %2" },
    { Failure::SaveMovedAside, Message::NameReasonPlace,
      u"ファイル \"%1\" を保存できません: %2\n\n"
      u"元の内容はファイル \"%3\" に移されたままです。別の場所に保存してください。" },
    { Failure::Unconfirmed, Message::NameReason,
      u"ファイル \"%1\" は保存しましたが、ディスクに書き込まれたことをシステムが確認できませんでした: %2" },
    // A file another program holds (a spreadsheet keeps its files so) is the user's to let go.
    { Failure::BusyReading, Message::Name,
      u"ファイル \"%1\" は別のプログラムが開いているため読み込めません。"
      u"そのプログラムでファイルを閉じてから、もう一度読み込んでください。" },
    { Failure::BusySaving, Message::Name,
      u"ファイル \"%1\" は別のプログラムが開いているため保存できません。"
      u"そのプログラムでファイルを閉じてから、もう一度保存してください。元のファイルはそのままです。" },
    { Failure::FolderReading, Message::Name, u"\"%1\" はフォルダーです。\n読み込むには、ファイルを選んでください。" },
    { Failure::FolderSaving, Message::Name,
      u"\"%1\" はフォルダーです。\n保存するには、ファイルの名前を付けてください。" },
    { Failure::ReadOnlyFile, Message::Name,
      u"ファイル \"%1\" は読み取り専用のため、保存できません。\n元のファイルはそのままです。\n"
      u"別の名前で保存するか、ファイルの読み取り専用を解除してから、もう一度保存してください。" },
    { Failure::ReadOnlyFolder, Message::NamePlace,
      u"フォルダー \"%2\" は読み取り専用 (書き込みが許可されていません) のため、ファイル \"%1\" を保存できません。\n"
      u"別のフォルダーに保存してください。" },
    { Failure::BadName, Message::NameReason,
      u"ファイル \"%1\" は保存できません。\n%2。\n別の名前を付けて保存してください。" },
};

// Some problems tell the user more than the step that met them.
TextFile::Failure TextFile::meant(Failure failure, FileProblem problem)
{
    const bool reading = failure == Failure::Open || failure == Failure::Read;
    switch (problem) {
    case FileProblem::Busy:
        return reading ? Failure::BusyReading : Failure::BusySaving;
    case FileProblem::IsFolder:
        return reading ? Failure::FolderReading : Failure::FolderSaving;
    case FileProblem::ReadOnlyFile:
        return Failure::ReadOnlyFile;
    case FileProblem::AccessDenied:
    case FileProblem::ReadOnly:
        return failure == Failure::CreateInFolder ? Failure::ReadOnlyFolder : failure;
    case FileProblem::ReservedName:
    case FileProblem::TrailingSpaceOrDot:
    case FileProblem::DataStream:
        return Failure::BadName;
    default:
        return failure;
    }
}

[[noreturn]] void TextFile::fail(Failure failure, FileError error, const QString &place)
{
    abandon();
    failure = meant(failure, error.problem);
    const auto message = std::ranges::find(Messages, failure, &Message::failure);
    Q_ASSERT(message != std::end(Messages));
    // In one pass, so that a name holding "%2" or "%3" is not taken for a place in the message.
    const QString format = QString::fromUtf16(message->text);
    QString text;
    switch (message->takes) {
    case Message::Name:
        text = format.arg(shownName());
        break;
    case Message::NameReason:
        text = format.arg(shownName(), errorText(error));
        break;
    case Message::NamePlace:
        text = format.arg(shownName(), QDir::toNativeSeparators(place));
        break;
    case Message::NameReasonPlace:
        text = format.arg(shownName(), errorText(error), QDir::toNativeSeparators(place));
        break;
    }
    throw EInOutError(error.code, text);
}

FileError TextFile::found(FileProblem problem) const
{
    return { problem, system->codeOf(problem) };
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

QString TextFile::copyingText() const
{
    return QStringLiteral("ファイル \"%1\" を書き換える前に、元の内容の控えを作っています…").arg(shownName());
}

QString TextFile::syncingText() const
{
    return QStringLiteral("ファイル \"%1\" がディスクに書き込まれるのを待っています…").arg(shownName());
}

// The window speaks Japanese in every locale, so the reasons people meet most are given in
// Japanese too; the system's own words serve for the rest.
QString TextFile::errorText(FileError error) const
{
    switch (error.problem) {
    case FileProblem::NotFound:
        return QStringLiteral("ファイルまたはフォルダーが見つかりません");
    case FileProblem::AccessDenied:
        return QStringLiteral("アクセスが拒否されました");
    case FileProblem::Exists:
        return QStringLiteral("同じ名前のファイルがあります");
    case FileProblem::NoSpace:
        return QStringLiteral("ディスクに空きがありません");
    case FileProblem::IsFolder:
        return QStringLiteral("フォルダーです");
    case FileProblem::NotFolder:
        return QStringLiteral("フォルダーではありません");
    case FileProblem::Busy:
        return QStringLiteral("別のプログラムが使用中です");
    case FileProblem::NameTooLong:
        return QStringLiteral("ファイル名が長すぎます");
    case FileProblem::InvalidName:
        return QStringLiteral("ファイル名に使えない文字があります");
    case FileProblem::ReservedName:
        return QStringLiteral("「%1」は Windows が装置に使う名前のため、ファイル名にできません"
                              " (CON、PRN、AUX、NUL、COM1～COM9、LPT1～LPT9 は、拡張子を付けても使えません)")
                .arg(QFileInfo(fileName).fileName().section(u'.', 0, 0));
    case FileProblem::TrailingSpaceOrDot:
        return QStringLiteral("Windows では、ファイル名の最後に空白やピリオド (.) を付けられません");
    case FileProblem::DataStream:
        return QStringLiteral("Windows では、ドライブ名のあとにコロン (:) を使えません"
                              " (「名前:別名」は、ファイルの中の一覧に出ない部分 (代替データストリーム) を指します)");
    case FileProblem::ReadOnly:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case FileProblem::ReadOnlyFile:
        return QStringLiteral("読み取り専用のファイルです");
    case FileProblem::TooManyLinks:
        return QStringLiteral("シンボリックリンクが多すぎます");
    case FileProblem::TooManyHardLinks:
        return QStringLiteral("リンクが多すぎます");
    case FileProblem::FileTooLarge:
        return QStringLiteral("ファイルが大きすぎます");
    case FileProblem::OutOfMemory:
        return QStringLiteral("メモリが不足しています");
    case FileProblem::NotReady:
        return QStringLiteral("デバイスの準備ができていません");
    case FileProblem::NoReader:
        return QStringLiteral("パイプの相手がいません");
    case FileProblem::ReaderGone:
        return QStringLiteral("パイプの相手が終了しました");
    case FileProblem::IOError:
        return QStringLiteral("入出力エラーが起きました");
    case FileProblem::NoHomeFolder:
        return QStringLiteral("ホームフォルダーがありません (環境変数 HOME が設定されていないか、フォルダーを指していません)");
    case FileProblem::RelativeDataFolder:
        return QStringLiteral("環境変数 XDG_DATA_HOME が絶対パスではありません");
    case FileProblem::None:
    case FileProblem::NotSupported:
    case FileProblem::MovedAside:
    case FileProblem::Other:
        break;
    }
    return system->describe(error.code);
}


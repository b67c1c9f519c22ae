// What the user reads of a text file: the progress labels and every failure's message.

#include "io/TextFile.h"

#include "io/Exceptions.h"

#include <QDir>

#include <algorithm>
#include <iterator>

// What each failure says and which texts fill its places: the file's name, then the reason
// the system gave, then the place (the folder that refused a new file, or the copy that holds
// the old contents).
struct TextFile::Message
{
    enum Takes { Name, NameReason, NameReasonPlace };

    Failure failure;
    Takes takes;
    const char16_t *text;
};

const TextFile::Message TextFile::Messages[] = {
    { Failure::Open, Message::NameReason, u"ファイル \"%1\" を開けません: %2" },
    { Failure::Create, Message::NameReason, u"ファイル \"%1\" を作成できません: %2" },
    { Failure::CreateInFolder, Message::NameReasonPlace, u"フォルダ \"%3\" にファイル \"%1\" を作成できません: %2" },
    { Failure::Write, Message::NameReason, u"ファイル \"%1\" に書き込めません: %2" },
    { Failure::EmptyInPlace, Message::NameReason, u"ファイル \"%1\" を書き換えられません: %2\n\n元の内容はそのままです。" },
    { Failure::KeepCopy, Message::NameReason,
      u"ファイル \"%1\" を直接書き換える前に、元の内容の控えを作れませんでした: %2\n\n元の内容はそのままです。" },
    { Failure::RecoveryFolder, Message::NameReasonPlace,
      u"ファイル \"%1\" を直接書き換える前に、元の内容の控えを作れませんでした。"
      u"控えを置くフォルダ \"%3\" を使えません: %2\n\n元の内容はそのままです。" },
    { Failure::WriteInPlace, Message::NameReason,
      u"ファイル \"%1\" に書き込めません: %2\n\n"
      u"元の内容に戻しました。表はそのままですので、別の場所に保存してください。" },
    { Failure::WriteInPlaceKept, Message::NameReasonPlace,
      u"ファイル \"%1\" に書き込めません: %2\n\n"
      u"元の内容はファイル \"%3\" に残してあります。表はそのままですので、別の場所に保存してください。" },
    { Failure::Read, Message::NameReason, u"ファイル \"%1\" を読み込めません: %2" },
    { Failure::TooLarge, Message::NameReason, u"ファイル \"%1\" は大きすぎて読み込めません: %2" },
    { Failure::Save, Message::NameReason, u"ファイル \"%1\" を保存できません: %2" },
    { Failure::Unconfirmed, Message::NameReason,
      u"ファイル \"%1\" は保存しましたが、ディスクに書き込まれたことをシステムが確認できませんでした: %2" },
    // A file another program holds (a spreadsheet keeps its files so) is the user's to let go.
    { Failure::BusyReading, Message::Name,
      u"ファイル \"%1\" は別のプログラムが開いているため読み込めません。"
      u"そのプログラムでファイルを閉じてから、もう一度読み込んでください。" },
    { Failure::BusySaving, Message::Name,
      u"ファイル \"%1\" は別のプログラムが開いているため保存できません。"
      u"そのプログラムでファイルを閉じてから、もう一度保存してください。元のファイルはそのままです。" },
};

// Some problems tell the user more than the step that met them.
TextFile::Failure TextFile::meant(Failure failure, FileProblem problem)
{
    if (problem == FileProblem::Busy)
        return failure == Failure::Open || failure == Failure::Read ? Failure::BusyReading : Failure::BusySaving;
    return failure;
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

// The window speaks Japanese in every locale, so the reasons people meet most are given in
// Japanese too; the system's own words serve for the rest.
QString TextFile::errorText(FileError error) const
{
    switch (error.problem) {
    case FileProblem::NotFound:
        return QStringLiteral("ファイルまたはフォルダが見つかりません");
    case FileProblem::AccessDenied:
        return QStringLiteral("アクセスが拒否されました");
    case FileProblem::Exists:
        return QStringLiteral("同じ名前のファイルがあります");
    case FileProblem::NoSpace:
        return QStringLiteral("ディスクに空きがありません");
    case FileProblem::IsFolder:
        return QStringLiteral("フォルダです");
    case FileProblem::NotFolder:
        return QStringLiteral("フォルダではありません");
    case FileProblem::Busy:
        return QStringLiteral("別のプログラムが使用中です");
    case FileProblem::NameTooLong:
        return QStringLiteral("ファイル名が長すぎます");
    case FileProblem::InvalidName:
        return QStringLiteral("ファイル名に使えない文字があります");
    case FileProblem::ReadOnly:
        return QStringLiteral("読み取り専用のファイルシステムです");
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
        return QStringLiteral("ホームフォルダがありません (環境変数 HOME が設定されていないか、フォルダを指していません)");
    case FileProblem::RelativeDataFolder:
        return QStringLiteral("環境変数 XDG_DATA_HOME が絶対パスではありません");
    case FileProblem::None:
    case FileProblem::NotSupported:
    case FileProblem::Other:
        break;
    }
    return system->describe(error.code);
}


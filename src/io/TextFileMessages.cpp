// What the user reads of a text file: the progress labels and every failure's message.

#include "io/TextFile.h"

#include "io/Exceptions.h"

#include <QDir>

[[noreturn]] void TextFile::fail(Failure failure, FileError error, const QString &place)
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
    case Failure::RecoveryFolder:
        format = QStringLiteral("ファイル \"%1\" を直接書き換える前に、元の内容の控えを作れませんでした。"
                                "控えを置くフォルダ \"%3\" を使えません: %2\n\n元の内容はそのままです。");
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
    if (error.problem == FileProblem::Busy) {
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
    throw EInOutError(error.code, format.contains(u"%3") ? format.arg(name, reason, QDir::toNativeSeparators(place))
                                     : format.contains(u"%2") ? format.arg(name, reason)
                                                              : format.arg(name));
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


#include "widgets/FileDialogs.h"

#include "io/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QLocale>
#include <QTimer>
#include <QTreeView>

namespace {

const QString TextFiles = QStringLiteral("テキスト文書 (*.txt)");
// What spreadsheets write, for loading.
const QString TextOrCsvFiles = QStringLiteral("テキスト文書と CSV (*.txt *.csv)");
// Not "*.*": Qt would hide names without a dot, and put ".*" on the name being saved.
const QString AllFiles = QStringLiteral("すべてのファイル (*)");
const QString LastFolderKey = QStringLiteral("FileDialogs/lastFolder");

// The program's own settings: the registry on Windows, a file under ~/.config on Linux.
QSettings &settings()
{
    static QSettings store(QSettings::UserScope, QCoreApplication::applicationName(),
                           QCoreApplication::applicationName());
    return store;
}

// The program's folder goes with the program when it is removed, tables and all.
bool isProgramFolder(const QString &folder)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    const QString candidate = QDir(folder).canonicalPath();
    return candidate == program || candidate.startsWith(program + u'/');
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Where a dialog with no name to offer opens: the folder used last, in this run or an earlier one.
QString startFolder()
{
    const QString last = settings().value(LastFolderKey).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() && !isProgramFolder(last) ? last : documentsFolder();
}

// Sizes as Windows' file lists give them: whole kilobytes, rounded up.
class FileSizes : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

private:
    // The dialog speaks Japanese in every locale, and groups digits as Windows there does.
    const QLocale japanese {QLocale::Japanese, QLocale::Japan};

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *files = qobject_cast<const QFileSystemModel *>(index.model());
        if (files && !files->isDir(index))
            option->text = japanese.toString((files->size(index) + 1023) / 1024) + QStringLiteral(" KB");
    }
};

// The places on the side, under the names Windows gives them. Qt names a folder after its path,
// and names it again whenever the folder changes.
void namePlaces(QFileDialog &dialog)
{
    const QList<std::pair<QUrl, QString>> places = {
        { QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)),
          QStringLiteral("デスクトップ") },
        { QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
          QStringLiteral("ドキュメント") },
        { QUrl::fromLocalFile(QDir::homePath()), QString() },
    };
    QList<QUrl> urls = { QUrl(QStringLiteral("file:")) };
    for (const auto &[url, name] : places) {
        if (QFileInfo(url.toLocalFile()).isDir() && !urls.contains(url))
            urls.append(url);
    }
    dialog.setSidebarUrls(urls);
    auto *list = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *model = list ? qobject_cast<QStandardItemModel *>(list->model()) : nullptr;
    if (!model)
        return;
    // The role under which the side list keeps each place's address.
    constexpr int UrlRole = Qt::UserRole + 1;
    const auto rename = [model, places] {
        for (int row = 0; row < model->rowCount(); ++row) {
            QStandardItem *item = model->item(row);
            for (const auto &[url, name] : places) {
                if (!name.isEmpty() && item->data(UrlRole).toUrl() == url && item->text() != name)
                    item->setText(name);
            }
        }
    };
    rename();
    QObject::connect(model, &QStandardItemModel::dataChanged, list, rename);
}

// Qt sizes the dialog's columns for short English texts, so Japanese ones are cut
// ("平…ト", "コンピ…"). Once a folder is read, the places on the left and the columns
// after the name fit what they show, and the dialog grows until every column shows,
// as far as the screen allows; what the screen has no room for, the names give up.
void fitColumns(QFileDialog &dialog)
{
    auto *places = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
    QTreeView *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!places || !splitter || !tree)
        return;
    // The tree hides what every item view offers.
    const QAbstractItemView *files = tree;
    int growth = 0;
    QList<int> panes = splitter->sizes();
    const int placesWidth = places->sizeHintForColumn(0) + 2 * places->frameWidth();
    if (panes.size() == 2 && placesWidth > panes[0]) {
        growth += placesWidth - panes[0];
        panes[0] = placesWidth;
        splitter->setSizes(panes);
    }
    QHeaderView *header = tree->header();
    for (int column = 1; column < header->count(); ++column) {
        const int width = std::max(files->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (width > header->sectionSize(column))
            header->resizeSection(column, width);
    }
    // Qt gives a later dialog the widths of the last one, but not its size: columns past the
    // list's edge are as cut as narrow ones.
    growth += std::max(0, header->length() - tree->viewport()->width());
    const QRect screen = dialog.screen()->availableGeometry();
    QRect grown = dialog.geometry();
    const int width = std::min(grown.width() + growth, screen.width());
    if (width > grown.width()) {
        // Wider about its middle, as it opened centred, and kept on the screen.
        grown.adjust(-(width - grown.width()) / 2, 0, 0, 0);
        grown.setWidth(width);
        grown.moveLeft(std::clamp(grown.left(), screen.left(), screen.right() + 1 - width));
        dialog.setGeometry(grown);
    }
    // Once the list has its new width: a name elides, as in Explorer, where a date or a size
    // would not say what it is, but keeps eight characters.
    QTimer::singleShot(0, tree, [tree] {
        QHeaderView *header = tree->header();
        const int excess = header->length() - tree->viewport()->width();
        const int least = 8 * tree->fontMetrics().averageCharWidth();
        if (excess > 0)
            header->resizeSection(0, std::max(header->sectionSize(0) - excess, least));
    });
}

} // namespace

TFileDialog::TFileDialog(QFileDialog::AcceptMode mode, QWidget *form) : QObject(form), mode(mode), form(form) { }

void TFileDialog::setFileName(const QString &name)
{
    fileName = name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
}

bool TFileDialog::Execute()
{
    // A new dialog for every opening, gone once it closes: nothing typed into an
    // earlier one, nor a completion list still being filled for it, reaches the
    // next. Building it reads the folder, so that happens only when it opens.
    QFileDialog dialog(form);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog behaves the same on every desktop and in tests.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({mode == QFileDialog::AcceptOpen ? TextOrCsvFiles : TextFiles, AllFiles});
    namePlaces(dialog);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    else
        dialog.setDirectory(startFolder());
    if (auto *files = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        files->setItemDelegateForColumn(1, new FileSizes(files));
    // The model is Qt's own child of the dialog: without it, the columns keep Qt's widths.
    if (const auto *folder = dialog.findChild<QFileSystemModel *>())
        QObject::connect(folder, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { fitColumns(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fileName = dialog.selectedFiles().value(0);
    // As in Windows' own dialogs, a name typed without an extension is the text file of that
    // name; one that names an existing file or a device (\\.\pipe\name) stays as it is.
    const QString withSuffix = fileName + QStringLiteral(".txt");
    if (!QFileInfo::exists(fileName) && !IsDevicePath(fileName) && !QFileInfo(fileName).fileName().contains(u'.')
        && (mode == QFileDialog::AcceptSave || QFileInfo::exists(withSuffix)))
        fileName = withSuffix;
    settings().setValue(LastFolderKey, QFileInfo(fileName).absolutePath());
    // Written at once: a run that ends unexpectedly still remembers it.
    settings().sync();
    return true;
}

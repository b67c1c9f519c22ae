#include "widgets/FileDialogs.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace {

// Qt sizes the dialog's columns for short English texts, so Japanese ones are cut
// ("平…ト", "コンピ…"). Once a folder is read, the places on the left and the columns
// after the name fit what they show, and the dialog grows by what that takes, as
// far as the screen allows.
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
        if (width > header->sectionSize(column)) {
            growth += width - header->sectionSize(column);
            header->resizeSection(column, width);
        }
    }
    const QRect screen = dialog.screen()->availableGeometry();
    const int width = std::min(dialog.width() + growth, screen.width());
    if (width > dialog.width())
        dialog.setGeometry(QRect(dialog.x(), dialog.y(), width, dialog.height()) & screen);
}

} // namespace

TFileDialog::TFileDialog(QFileDialog::AcceptMode mode, QWidget *form) : QObject(form), mode(mode), form(form) { }

void TFileDialog::setFileName(const QString &name)
{
    fileName = QFileInfo(name).absoluteFilePath();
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
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // The model is Qt's own child of the dialog: without it, the columns keep Qt's widths.
    if (const auto *folder = dialog.findChild<QFileSystemModel *>())
        QObject::connect(folder, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { fitColumns(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fileName = dialog.selectedFiles().value(0);
    return true;
}

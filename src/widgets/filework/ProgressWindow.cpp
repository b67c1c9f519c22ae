#include "widgets/filework/ProgressWindow.h"

#include "widgets/Application.h"
#include "widgets/filework/SharedProgress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Often enough for the bar to move smoothly, rarely enough to cost nothing.
constexpr int RefreshMs = 50;
// QProgressBar counts in int; sizes do not fit, per mille does.
constexpr int Steps = 1000;
// The label is as wide as its first text needs, within these many times the font's height:
// a longer text, or a long file name, wraps.
constexpr int MinLabelWidthInLines = 16;
constexpr int MaxLabelWidthInLines = 32;

} // namespace

ProgressWindow::ProgressWindow(SharedProgress &progress, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      progress(progress),
      label(new QLabel(this)),
      bar(new QProgressBar(this)),
      cancelButton(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setWindowTitle(Application ? Application->Title : QString());
    if (owner)
        setWindowIcon(owner->window()->windowIcon());
    setWindowModality(Qt::ApplicationModal);
    label->setWordWrap(true);
    bar->setTextVisible(false);
    // The window keeps its size when Cancel goes.
    QSizePolicy keepPlace = cancelButton->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    cancelButton->setSizePolicy(keepPlace);
    // Enter, meant for the table, must not stop the save.
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        this->progress.cancel();
        refresh();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Filled in before it shows, so that its first frame is complete.
    refresh();
    const int line = fontMetrics().height();
    label->setFixedWidth(std::clamp(fontMetrics().horizontalAdvance(label->text()), line * MinLabelWidthInLines,
                                    line * MaxLabelWidthInLines));
    connect(&refreshing, &QTimer::timeout, this, &ProgressWindow::refresh);
    refreshing.start(RefreshMs);
}

void ProgressWindow::refresh()
{
    const SharedProgress::State state = progress.state();
    if (label->text() != state.label)
        label->setText(state.label);
    bar->setMaximum(state.total > 0 ? Steps : 0);
    if (state.total > 0)
        bar->setValue(int(qMin<qint64>(Steps, state.done * Steps / state.total)));
    cancelButton->setVisible(state.cancellable);
    cancelButton->setEnabled(!state.stopping);
}

// Escape stops the operation where Cancel may; the window itself stays until the operation ends.
void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        progress.cancel();
    else
        QDialog::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    progress.cancel();
}

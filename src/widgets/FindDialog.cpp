#include "widgets/FindDialog.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QToolButton *button(const QString &name, const QString &tip, QWidget *parent)
{
    auto *made = new QToolButton(parent);
    made->setAccessibleName(name);
    made->setToolTip(tip);
    made->setAutoRaise(true);
    made->setFocusPolicy(Qt::TabFocus);
    return made;
}

// A reader takes a frame for a window of its own; the box is a group of
// controls inside the window.
QAccessibleInterface *accessibleGroup(const QString &, QObject *object)
{
    auto *box = qobject_cast<TFindDialog *>(object);
    return box ? new QAccessibleWidget(box, QAccessible::Grouping) : nullptr;
}

} // namespace

TFindDialog::TFindDialog(const QRect &bounds, QWidget *parent) : QFrame(parent)
{
    QAccessible::installFactory(accessibleGroup);
    setGeometry(bounds);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("検索"));
    hide();
}

// Made when first opened: a line edit costs the program's start a few milliseconds and half a
// megabyte that most sessions never use.
void TFindDialog::build()
{
    sought = new QLineEdit(this);
    result = new QLabel(this);
    auto *label = new QLabel(QStringLiteral("検索:"), this);
    label->setBuddy(sought);
    sought->setAccessibleName(QStringLiteral("検索する文字列"));
    // A dropped file opens in the window; it is no text to look for.
    sought->setAcceptDrops(false);
    QToolButton *previous = button(QStringLiteral("前を検索"), QStringLiteral("前を検索 (Shift+F3)"), this);
    previous->setArrowType(Qt::UpArrow);
    QToolButton *next = button(QStringLiteral("次を検索"), QStringLiteral("次を検索 (Enter, F3)"), this);
    next->setArrowType(Qt::DownArrow);
    QToolButton *close = button(QStringLiteral("閉じる"), QStringLiteral("閉じる (Esc)"), this);
    close->setText(QStringLiteral("×"));
    // A long result is cut at the box's edge; its tooltip shows it whole.
    result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 1, 1, 1);
    row->setSpacing(2);
    row->addWidget(label);
    row->addWidget(sought, 2);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(result, 3);
    row->addWidget(close);

    connect(sought, &QLineEdit::returnPressed, this,
            [this] { OnFind(!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)); });
    connect(sought, &QLineEdit::textChanged, this, [this] { ShowResult({}); });
    connect(previous, &QToolButton::clicked, this, [this] { OnFind(false); });
    connect(next, &QToolButton::clicked, this, [this] { OnFind(true); });
    connect(close, &QToolButton::clicked, this, [this] {
        CloseDialog();
        OnClose();
    });
}

QString TFindDialog::FindText() const
{
    return sought ? sought->text() : QString();
}

void TFindDialog::Execute()
{
    if (!sought)
        build();
    show();
    raise();
    sought->setFocus(Qt::ShortcutFocusReason);
    sought->selectAll();
}

void TFindDialog::CloseDialog()
{
    hide();
}

void TFindDialog::ShowResult(const QString &text)
{
    Q_ASSERT(result);  // nothing is found before the box has been opened
    result->setText(text);
    result->setToolTip(text);
    // Readers speak of the control they are in, and leave a label's change unsaid: the
    // sought text's line tells the result too, and each result is announced.
    sought->setAccessibleDescription(text);
    if (!text.isEmpty())
        notice.show(text);
}

void TFindDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    CloseDialog();
    OnClose();
}

#include "widgets/Edit.h"

#include "text/CodePage.h"
#include "widgets/KeyChar.h"

#include <QFocusEvent>
#include <QKeyEvent>

TEdit::TEdit(const QRect &bounds, QWidget *parent) : LineEditor(parent)
{
    setGeometry(bounds);
}

void TEdit::setAnsiText(QByteArray text)
{
    shownText = CodePage932::toShown(text);
    shownBytes = std::move(text);
    setText(shownText);
}

QByteArray TEdit::ansiText()
{
    commitPreedit();
    const QString current = text();
    return current == shownText ? shownBytes : CodePage932::fromUnicode(current);
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    QChar key = keyChar(event);
    if (!key.isNull()) {
        OnKeyPress(key);
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    LineEditor::keyPressEvent(event);
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    LineEditor::focusInEvent(event);
    // The editor already selects all for Tab and shortcuts; the program's own focus moves
    // arrive as OtherFocusReason.
    if (event->reason() == Qt::OtherFocusReason)
        selectAll();
}

TButton::TButton(const QRect &bounds, const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setGeometry(bounds);
    // Enter on the focused button clicks it, as Space does.
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, [this] { OnClick(); });
}

#pragma once

#include "widgets/Event.h"
#include "widgets/lineedit/LineEditor.h"

#include <QPushButton>
#include <QRect>

// A one-line entry box whose text is a code page 932 byte string. Text shown
// with setAnsiText and left as it was comes back as the very same bytes, so a
// character with two codes keeps the one it had; only changed text is encoded
// anew. Whenever the box gets the focus from the keyboard or the program, its
// whole text is selected.
class TEdit : public LineEditor
{
public:
    TEdit(const QRect &bounds, QWidget *parent);

    void setAnsiText(QByteArray text);
    // The text as the box shows it, an input method's composition included.
    // Throws EConvertError when the text holds a character code page 932 lacks.
    QByteArray ansiText();

    // Runs for every typed character before the box sees it (Enter is 13);
    // a handler that sets the character to 0 swallows the key.
    TEvent<QChar &> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QByteArray shownBytes;
    QString shownText;
};

class TButton : public QPushButton
{
public:
    TButton(const QRect &bounds, const QString &caption, QWidget *parent);

    TEvent<> OnClick;
};

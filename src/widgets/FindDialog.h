#pragma once

#include "widgets/Event.h"
#include "widgets/accessible/ScreenReaderNotice.h"

#include <QFrame>
#include <QRect>

class QLabel;
class QLineEdit;

// A find box that stands on the window, hidden until the program opens it:
// a line for the sought text, buttons for the previous and the next match, a
// place for what came of the last find, and a close button. It is modeless:
// the rest of the window stays usable while it is open. Enter (or the next
// button) finds the next match, Shift+Enter (or the previous button) the
// previous one; Escape closes it. A screen reader meets it as a group of
// controls in the window, and hears each result.
class TFindDialog : public QFrame
{
    Q_OBJECT

public:
    TFindDialog(const QRect &bounds, QWidget *parent);

    QString FindText() const;
    // Shows the box with the keyboard in it, its text selected to be typed over.
    void Execute();
    void CloseDialog();
    // Shows what came of a find in the box itself, and tells a screen reader.
    void ShowResult(const QString &text);

    // Down is true for the next match, false for the previous.
    TEvent<bool> OnFind;
    // The box was closed from itself (Escape or its close button).
    TEvent<> OnClose;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();

    QLineEdit *sought = nullptr;
    QLabel *result = nullptr;
    ScreenReaderNotice notice {this};
};

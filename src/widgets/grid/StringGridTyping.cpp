// Typing in a string grid, which goes to the control the program names, as
// into a cell editor.
#include "widgets/grid/StringGrid.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>

#include <utility>

// The grid takes input methods, though its cells are not editable, so that what
// is typed in it composes as it would in the control that takes it.
void TStringGrid::acceptInputMethods()
{
    setAttribute(Qt::WA_InputMethodEnabled);
}

QWidget *TStringGrid::typingTarget()
{
    QWidget *target = nullptr;
    OnStartTyping(target);
    return target;
}

// A typed key starts the typing, or goes on from a composition.
void TStringGrid::type(QKeyEvent *event)
{
    if (!composer)
        composer = typingTarget();
    const QPointer<QWidget> target = composer;
    if (!target)
        return;
    giveFocusToComposer();
    QCoreApplication::sendEvent(target, event);
}

void TStringGrid::inputMethodEvent(QInputMethodEvent *event)
{
    const bool composing = !event->preeditString().isEmpty();
    if (!composer && (composing || !event->commitString().isEmpty()))
        composer = typingTarget();
    if (!composer) {
        event->ignore();
        return;
    }
    event->accept();
    if (const std::unique_ptr<QInputMethodEvent> last = std::exchange(composed, nullptr))
        QCoreApplication::sendEvent(composer, last.get());
    if (composing) {
        QCoreApplication::sendEvent(composer, event);
        updateMicroFocus();
        return;
    }
    // The first composition is done, committed or given up: the focus goes after it. An input
    // method still holds the composition while its event is delivered, and would commit it a
    // second time into a control that took the focus meanwhile; so the focus moves once the
    // event is handled, and the event follows it there.
    composed.reset(static_cast<QInputMethodEvent *>(event->clone()));
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Unless a new composition has taken the event on.
            if (composed)
                giveFocusToComposer();
        },
        Qt::QueuedConnection);
}

// The focus goes where the typing goes, then a composition's end on its way follows it.
void TStringGrid::giveFocusToComposer()
{
    const QPointer<QWidget> target = std::exchange(composer, nullptr);
    const std::unique_ptr<QInputMethodEvent> last = std::exchange(composed, nullptr);
    if (!target)
        return;
    if (hasFocus())
        target->setFocus();
    if (last)
        QCoreApplication::sendEvent(target, last.get());
}

// A composition that has not reached its end goes, as typing not yet stored goes when
// the current cell moves; an ended one is handed on.
void TStringGrid::dropComposition()
{
    const QPointer<QWidget> target = std::exchange(composer, nullptr);
    std::unique_ptr<QInputMethodEvent> last = std::exchange(composed, nullptr);
    if (!target)
        return;
    if (!last) {
        QGuiApplication::inputMethod()->reset();
        last = std::make_unique<QInputMethodEvent>();
    }
    QCoreApplication::sendEvent(target, last.get());
}

// While an input method composes elsewhere, it is told of that control, so that
// its candidates show by the text.
QVariant TStringGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!composer)
        return QTableView::inputMethodQuery(query);
    QVariant answer = composer->inputMethodQuery(query);
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle || query == Qt::ImInputItemClipRectangle) {
        QRect place = answer.toRect();
        place.moveTopLeft(mapFromGlobal(composer->mapToGlobal(place.topLeft())));
        answer = place;
    }
    return answer;
}

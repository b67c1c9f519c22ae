/*
 * Speaks a message by way of an accessible object that has no widget of its own. The first show()
 * with a reader active registers the object with Qt's accessibility cache, and later calls reuse
 * it by id with a new message. The cache owns it, so the destructor removes it through the id.
 */
#include "widgets/accessible/ScreenReaderNotice.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// The notification itself: a message in the owner's window, seen by readers only.
class Notice : public QAccessibleInterface
{
public:
    explicit Notice(QWidget *owner) : owner(owner) { }

    QString message;

    // The cache may hold the notice longer than the widget lives; the QPointer then turns null,
    // and the notice reports itself invalid.
    bool isValid() const override { return owner; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return owner ? owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(owner); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text type) const override { return type == QAccessible::Name ? message : QString(); }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> owner;
};

} // namespace

ScreenReaderNotice::~ScreenReaderNotice()
{
    // Zero means that no notice was ever registered.
    if (id)
        QAccessible::deleteAccessibleInterface(id);
}

void ScreenReaderNotice::show(const QString &message)
{
    if (!QAccessible::isActive())
        return;
    if (!id)
        id = QAccessible::registerAccessibleInterface(new Notice(owner));
    auto *notice = static_cast<Notice *>(QAccessible::accessibleInterface(id));
    // Set before the event goes out, since a reader answers it by asking text() for the name.
    notice->message = message;
    // Built from the interface, as object() is null.
    QAccessibleEvent event(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

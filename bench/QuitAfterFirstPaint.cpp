// Linked into a start-up program beside its own main: once the application
// object exists, the first paint of a window quits the program, so the run
// measures start-up up to the first frame.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

class QuitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued, so that the children paint and the frame is flushed first. Ended at once,
            // not quit: a window may paint first in an event loop of its own (Kelmora's look
            // for recovery copies at start runs as file work), where a quit is not the program's.
            QTimer::singleShot(0, QCoreApplication::instance(), [] { std::_Exit(0); });
        }
        return false;
    }
};

void install()
{
    QCoreApplication::instance()->installEventFilter(new QuitAfterFirstPaint(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

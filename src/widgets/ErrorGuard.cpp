/*
 * Turns exceptions thrown by an action into an error box and a false result; EAbort gives false
 * without a box.
 */
#include "widgets/ErrorGuard.h"

#include "widgets/Application.h"
#include "base/Exceptions.h"

namespace ErrorGuard {

bool run(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        Application->ShowException(e.Message);
    } catch (const std::bad_alloc &) {
        // Caught before std::exception, its base class, whose handler would show what() instead.
        Application->ShowException(QStringLiteral("メモリが不足しています。"));
    } catch (const std::exception &e) {
        Application->ShowException(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace ErrorGuard

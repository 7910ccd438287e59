#include "toolkit/Command.h"

#include "data/AppError.h"
#include "toolkit/Dialogs.h"

#include <exception>

bool runCommand(const std::function<void()> &command)
{
    QString message;
    try {
        command();
        return true;
    } catch (const AppError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Произошла непредвиденная ошибка.");
    }
    // Shown outside the handlers so that an error raised by the box itself
    // cannot leave the command half-caught.
    try {
        Dialogs::showException(message);
    } catch (...) {
    }
    return false;
}

#pragma once

#include "core/platform/Dialogs.h"
#include "core/platform/Failure.h"
#include "core/platform/SystemReason.h"

#include <cerrno>
#include <exception>
#include <new>

// Runs one event handler. A failure ends it at the failing step and its own text
// is shown in a modal message box; nothing is rolled back and no exception
// crosses Qt's event dispatch. What the standard library throws is said in Russian
// too: memory running out as such, any other as a fault of the program's, its
// library's words kept for a report.
template <typename Handler> void runHandler(Dialogs& dialogs, Handler&& handler)
{
    try {
        handler();
    } catch (const Failure& failure) {
        dialogs.showMessage(failure.message());
    } catch (const std::bad_alloc&) {
        dialogs.showMessage(SystemReason::of(ENOMEM));
    } catch (const std::exception& error) {
        dialogs.showMessage(
            QStringLiteral("Внутренняя ошибка программы: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

// Runs an operation that swallows its own failures: the steps before stand, the rest are skipped.
template <typename Operation> void runSilently(Operation&& operation)
{
    try {
        operation();
    } catch (...) {
    }
}

#pragma once

#include "core/platform/Dialogs.h"
#include "core/platform/Failure.h"

#include <exception>

// Runs one event handler. A failure ends it at the failing step and its own text
// is shown in a modal message box; nothing is rolled back and no exception
// crosses Qt's event dispatch.
template <typename Handler> void runHandler(Dialogs& dialogs, Handler&& handler)
{
    try {
        handler();
    } catch (const Failure& failure) {
        dialogs.showMessage(failure.message());
    } catch (const std::exception& error) {
        dialogs.showMessage(QString::fromLocal8Bit(error.what()));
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

#include "ui/window/Accessibility.h"

#include "ui/window/MainWindow.h"

#include <QAccessibleWidget>

namespace {
QAccessibleInterface* mainWindowInterface(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<MainWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}
} // namespace

void Accessibility::install()
{
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(mainWindowInterface);
}

/*
 * Supplies Qt with the accessible interfaces of the main window and the colour labels. install()
 * registers windowInterface() as a factory, which picks the interface by the object's class. A
 * press from assistive technology ends in ClickableLabel::click(), the same call that the label's
 * mouse and key handlers make.
 */
#include "ui/window/Accessibility.h"

#include "ui/window/ClickableLabel.h"
#include "ui/window/MainWindow.h"

#include <QAccessibleWidget>

namespace {

// A colour label is announced as the button it acts as, with a press action.
class ColourLabelInterface : public QAccessibleWidget
{
public:
    explicit ColourLabelInterface(ClickableLabel* label)
        : QAccessibleWidget(label, QAccessible::Button)
    {
    }

    QStringList actionNames() const override
    {
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        // The cast holds because the constructor accepts only a ClickableLabel.
        if (actionName == pressAction())
            static_cast<ClickableLabel*>(widget())->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        if (actionName == pressAction())
            return { QStringLiteral("Space") };
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

QAccessibleInterface* windowInterface(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<MainWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    if (auto* label = qobject_cast<ClickableLabel*>(object))
        return new ColourLabelInterface(label);
    // Null means "not mine": Qt goes on looking for an interface elsewhere.
    return nullptr;
}
} // namespace

void Accessibility::install()
{
    // exchange() returns the old value, so only the first call installs the factory.
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(windowInterface);
}

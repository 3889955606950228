#pragma once

#include "core/platform/Dialogs.h"

#include <QObject>

#include <QPointer>

class QColorDialog;
class QFileDialog;
class QWidget;

// The real dialogs: message boxes, one shared colour dialog and one shared open-file dialog.
class QtDialogs : public Dialogs
{
public:
    explicit QtDialogs(QWidget* parent);
    ~QtDialogs() override;

    void showMessage(const QString& text) override;
    std::optional<int> chooseColour(int initial) override;
    std::optional<QString> chooseSoundFile() override;

private:
    QPointer<QWidget> m_parent;
    QPointer<QColorDialog> m_colourDialog;
    QPointer<QFileDialog> m_fileDialog;
};

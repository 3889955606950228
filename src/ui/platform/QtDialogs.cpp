#include "ui/platform/QtDialogs.h"

#include "ui/platform/Colour.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

QtDialogs::QtDialogs(QWidget* parent)
    : m_parent(parent)
{
}

QtDialogs::~QtDialogs() = default;

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

std::optional<int> QtDialogs::chooseColour(int initial)
{
    // The QPointer turns null if the parent deletes its child dialog, and the next call then makes
    // a new one.
    if (!m_colourDialog)
        m_colourDialog = new QColorDialog(m_parent);
    m_colourDialog->setCurrentColor(Colour::toQColor(initial));
    if (m_colourDialog->exec() != QDialog::Accepted)
        return std::nullopt;
    // Red 255, green 128, blue 0 comes back as 0x000080FF.
    return Colour::fromQColor(m_colourDialog->selectedColor());
}

std::optional<QString> QtDialogs::chooseSoundFile()
{
    if (!m_fileDialog) {
        m_fileDialog = new QFileDialog(m_parent);
        m_fileDialog->setFileMode(QFileDialog::ExistingFile);
        m_fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_fileDialog->setNameFilter(QStringLiteral("WAV (*.wav)"));
        // Qt 6.11 gave these two labels access keys ("&Look in:", "Files of &type:"), which its
        // Russian translation does not have yet: they are set from the texts it has, as earlier
        // versions of Qt showed them.
        m_fileDialog->setLabelText(
            QFileDialog::LookIn, QCoreApplication::translate("QFileDialog", "Look in:"));
        m_fileDialog->setLabelText(
            QFileDialog::FileType, QCoreApplication::translate("QFileDialog", "Files of type:"));
    }
    if (m_fileDialog->exec() != QDialog::Accepted || m_fileDialog->selectedFiles().isEmpty())
        return std::nullopt;
    return m_fileDialog->selectedFiles().constFirst();
}

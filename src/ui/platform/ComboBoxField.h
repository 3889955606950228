#pragma once

#include "core/platform/TextField.h"

#include <QComboBox>

// The text shown in an editable drop-down box, as the game's rules read and set it.
class ComboBoxField : public TextField
{
public:
    explicit ComboBoxField(QComboBox& box)
        : m_box(box)
    {
    }
    QString text() const override { return m_box.currentText(); }
    void setText(const QString& text) override { m_box.setEditText(text); }

private:
    QComboBox& m_box;
};

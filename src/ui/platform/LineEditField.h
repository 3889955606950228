#pragma once

#include "core/platform/TextField.h"

#include <QLineEdit>

// A single-line edit as the game's rules read and set it.
class LineEditField : public TextField
{
public:
    explicit LineEditField(QLineEdit& edit)
        : m_edit(edit)
    {
    }
    QString text() const override { return m_edit.text(); }
    void setText(const QString& text) override { m_edit.setText(text); }

private:
    QLineEdit& m_edit;
};

#pragma once

#include <QString>

// The text a control holds, read at the moment a rule uses it and never cached,
// so a number field that holds no number fails at that moment.
class TextField
{
public:
    virtual ~TextField() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

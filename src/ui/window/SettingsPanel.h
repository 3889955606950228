#pragma once

#include <QScrollArea>

#include <array>

class ClickableLabel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

// The scrollable column on the right of the window: appearance, settings and
// sounds, every control at its designed place. Behaviour lives elsewhere.
class SettingsPanel : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int ContentHeight = 658;

    explicit SettingsPanel(QWidget* parent = nullptr);
    ~SettingsPanel() override;

    // The dictionary box lists the names; it keeps the name it showed, with no item selected.
    void listDictionaries(const QStringList& names);
    // A sound slot's box shows its text, with the full path as tooltip.
    void showSound(int number, const QString& text, const QString& path);
    // The controls the keyboard reaches, top to bottom, group by group.
    QList<QWidget*> tabOrder() const;

    struct SoundRow
    {
        QLineEdit* box = nullptr;
        QToolButton* choose = nullptr;
        QToolButton* clear = nullptr;
        QToolButton* play = nullptr;
    };

    QGroupBox* appearanceGroup = nullptr;
    QComboBox* sizeBox = nullptr;
    ClickableLabel* inputTextColourLabel = nullptr;
    ClickableLabel* inputBackColourLabel = nullptr;
    ClickableLabel* outputBackColourLabel = nullptr;
    ClickableLabel* botColourLabel = nullptr;
    ClickableLabel* playerColourLabel = nullptr;
    QComboBox* fontBox = nullptr;

    QGroupBox* settingsGroup = nullptr;
    QLineEdit* delayFromField = nullptr;
    QLineEdit* delayToField = nullptr;
    QCheckBox* capitalsOption = nullptr;
    QCheckBox* scrollBarsOption = nullptr;
    QLineEdit* timeoutField = nullptr;
    QComboBox* dictionaryBox = nullptr;
    QToolButton* editButton = nullptr;

    QGroupBox* soundsGroup = nullptr;
    std::array<SoundRow, 3> soundRows;

private:
    // A control that takes the focus is scrolled into view.
    void showFocused(QWidget* now);
    void buildAppearance(QWidget* content);
    void buildSettings(QWidget* content);
    void buildSounds(QWidget* content);

    QMetaObject::Connection m_focusWatch;
};

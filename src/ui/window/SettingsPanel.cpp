/*
 * Builds a fixed-size column of three captioned groups and shows it through a scroll area. The
 * constructor has one builder per group fill a bare content widget at hand-set coordinates and
 * store the controls in the public pointers, then gives that widget to the scroll area. Small
 * helpers make each control with its parent already set, which both hands it to Qt's ownership and
 * lets the shared font step undo the group's bold. After that the class acts only to follow the
 * focus, to list dictionary names and to show the chosen sounds.
 */
#include "ui/window/SettingsPanel.h"

#include "ui/platform/PngImage.h"
#include "ui/window/ClickableLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace {

// The bold set here passes down to every child of the group, so a control added to a group has to
// go through place() to get the regular weight.
QGroupBox* makeGroup(const QString& title, const QRect& geometry, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    group->setGeometry(geometry);
    return group;
}

// Children of a group take the regular window font, not the group's bold caption font.
template <typename Widget> Widget* place(Widget* widget, const QRect& geometry)
{
    // The widget must already have its parent here: font() then gives the inherited font, and only
    // the weight is changed. Without a parent it would start from the application's default font.
    QFont font = widget->font();
    font.setBold(false);
    widget->setFont(font);
    widget->setGeometry(geometry);
    return widget;
}

QLabel* makeLabel(const QString& text, const QRect& geometry, QWidget* parent,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    auto* label = place(new QLabel(text, parent), geometry);
    // A QLabel centres its text vertically by default; the rectangles used here count on the text
    // starting at the top.
    label->setAlignment(alignment);
    return label;
}

// A line edit has no caption of its own, so the name is what a screen reader announces. No
// validator is set here: whoever reads the field can meet any text, an empty one included.
QLineEdit* makeField(const QString& text, const QRect& geometry, const QString& name, QWidget* parent)
{
    auto* field = place(new QLineEdit(text, parent), geometry);
    field->setAccessibleName(name);
    return field;
}

QComboBox* makeBox(const QStringList& items, const QRect& geometry, const QString& name, QWidget* parent)
{
    auto* box = place(new QComboBox(parent), geometry);
    // This has to come before lineEdit() is used below, since a box that is not editable has no
    // line edit and returns null.
    box->setEditable(true);
    // The focus comes by Tab or a click, never by a wheel turn over the box: the wheel goes
    // to the control that holds the focus.
    box->setFocusPolicy(Qt::StrongFocus);
    // Leaving the box is no change by the player: the box would otherwise pick the item
    // its text names as the focus goes, and report that as the player's choice.
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    // Otherwise pressing Enter on typed text would add that text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Filling an empty box selects its first item. With an empty list the index stays at -1 and
    // the text stays empty.
    box->addItems(items);
    box->setAccessibleName(name);
    return box;
}

QToolButton* makeButton(const QRect& geometry, const QString& tooltip, QWidget* parent)
{
    auto* button = place(new QToolButton(parent), geometry);
    button->setToolTip(tooltip);
    // A button that shows only an icon has no text to announce, so the tooltip serves as its name
    // until a caller sets a fuller one.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(false);
    return button;
}

ClickableLabel* makeColourLabel(const QString& text, const QRect& geometry, QWidget* parent)
{
    auto* label = place(new ClickableLabel(text, parent), geometry);
    label->setAccessibleName(text);
    return label;
}

const QColor Silver(0xC0, 0xC0, 0xC0);

// A standard icon from the style's own images, at the sizes a tool button draws it (16
// pixels, 32 on a doubled screen): the same pixels the style gives. Asking the style would
// first search the desktop's icon theme, about 10 ms of the start under X even where the
// theme has no such icon, and decode each image at 128 pixels too.
QIcon builtInIcon(const QString& name, QStyle::StandardPixmap fallback, const QStyle* style)
{
    // Either both sizes come from the image files or the whole icon comes from the style: one null
    // image drops what was gathered so far, so the sizes are never mixed from two sources.
    QIcon icon;
    for (int size : { 16, 32 }) {
        const QString file
            = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(name).arg(size);
        const QImage image = PngImage::read(file);
        if (image.isNull())
            return style->standardIcon(fallback);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

SettingsPanel::SettingsPanel(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content keeps its own size whatever the panel's height; a panel lower than the content
    // gets the vertical bar instead of squeezed controls.
    setWidgetResizable(false);
    setAccessibleName(QStringLiteral("Панель настроек"));
    // Only the controls inside take the focus: a click on a caption, a frame or the empty
    // part of the panel leaves it where it was.
    setFocusPolicy(Qt::NoFocus);

    auto* content = new QWidget;
    // ContentHeight must match the bottom of the last group: the groups span 4 to 181, 188 to 400
    // and 408 to 658. Making one taller means moving those below it and raising the constant.
    content->setFixedSize(185, ContentHeight);
    content->setAutoFillBackground(false);
    buildAppearance(content);
    buildSettings(content);
    buildSounds(content);
    // The scroll area becomes the owner of the content here; until this call it has no parent.
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    viewport()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The signal reports focus changes in the whole application, so showFocused() has to sort out
    // the ones that concern the panel. The connection is kept for the destructor.
    m_focusWatch = connect(
        qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { showFocused(now); });
}

// Qt drops a receiver's connections by itself only in the QObject base destructor, after this
// class's own part is gone, so the lambda could still be called on a half-destroyed panel.
SettingsPanel::~SettingsPanel()
{
    // The controls going away move the focus: by then there is no panel to scroll.
    disconnect(m_focusWatch);
}

void SettingsPanel::showFocused(QWidget* now)
{
    // The new focus is null when the application loses it, and may be a control outside the panel;
    // neither scrolls. The 4 keeps that many pixels free above and below the control.
    if (now && widget() && widget()->isAncestorOf(now))
        ensureWidgetVisible(now, 0, 4);
}

QList<QWidget*> SettingsPanel::tabOrder() const
{
    QList<QWidget*> order { sizeBox, inputTextColourLabel, inputBackColourLabel, outputBackColourLabel,
        botColourLabel, playerColourLabel, fontBox, delayFromField, delayToField, capitalsOption,
        scrollBarsOption, timeoutField, dictionaryBox, editButton };
    // The sound boxes are left out because they are disabled. Three buttons for each of three rows
    // follow the 14 controls above, 23 in all.
    for (const SoundRow& row : soundRows)
        order << row.choose << row.clear << row.play;
    return order;
}

void SettingsPanel::buildAppearance(QWidget* content)
{
    appearanceGroup = makeGroup(QStringLiteral("  Оформление  "), { 8, 4, 169, 177 }, content);
    QWidget* g = appearanceGroup;
    QLabel* sizeLabel = makeLabel(QStringLiteral("Размер текста:"), { 8, 24, 77, 13 }, g);
    sizeBox = makeBox({ QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                          QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20") },
        { 110, 22, 41, 21 }, QStringLiteral("Размер текста"), g);
    sizeBox->setCurrentIndex(0);
    sizeLabel->setBuddy(sizeBox);

    inputTextColourLabel = makeColourLabel(QStringLiteral("Цвет текста в поле ввода"), { 8, 48, 134, 13 }, g);
    inputTextColourLabel->setTextColour(Qt::black);
    inputTextColourLabel->setBackColour(Silver);
    inputBackColourLabel = makeColourLabel(QStringLiteral("Цвет фона в поле ввода"), { 8, 64, 125, 13 }, g);
    inputBackColourLabel->setBackColour(Qt::white);
    outputBackColourLabel = makeColourLabel(QStringLiteral("Цвет фона в поле вывода"), { 8, 80, 133, 13 }, g);
    outputBackColourLabel->setBackColour(Silver);
    botColourLabel = makeColourLabel(QStringLiteral("Цвет Lexiquester в ответах"), { 8, 96, 140, 13 }, g);
    botColourLabel->setBackColour(Silver);
    playerColourLabel = makeColourLabel(QStringLiteral("Цвет игрока в ответах"), { 8, 112, 118, 13 }, g);
    playerColourLabel->setBackColour(Silver);

    QLabel* fontLabel
        = makeLabel(QStringLiteral("Шрифт:"), { 12, 128, 145, 13 }, g, Qt::AlignHCenter | Qt::AlignTop);
    fontBox
        = makeBox({ QStringLiteral("Verdana"), QStringLiteral("Tahoma"), QStringLiteral("Times New Roman") },
            { 12, 144, 145, 21 }, QStringLiteral("Шрифт"), g);
    // Index 1 is Tahoma; filling the box had selected Verdana.
    fontBox->setCurrentIndex(1);
    fontLabel->setBuddy(fontBox);
}

void SettingsPanel::buildSettings(QWidget* content)
{
    settingsGroup = makeGroup(QStringLiteral("  Настройки  "), { 8, 188, 169, 212 }, content);
    QWidget* g = settingsGroup;
    makeLabel(QStringLiteral("Интервал появления\nвопросов (в сек):"), { 31, 16, 106, 26 }, g,
        Qt::AlignRight | Qt::AlignTop);
    makeLabel(QStringLiteral("От "), { 28, 60, 17, 13 }, g);
    delayFromField
        = makeField(QStringLiteral("0"), { 55, 52, 24, 21 }, QStringLiteral("Интервал от (сек)"), g);
    makeLabel(QStringLiteral("до "), { 90, 60, 16, 13 }, g);
    delayToField
        = makeField(QStringLiteral("4"), { 116, 52, 24, 21 }, QStringLiteral("Интервал до (сек)"), g);

    capitalsOption = place(new QCheckBox(QStringLiteral("Вопросы заглавными"), g), { 8, 83, 145, 17 });
    // Starting values are set while the panel is still being constructed, before its owner can
    // connect a handler, so they are not reported as changes by the player.
    capitalsOption->setChecked(true);
    scrollBarsOption = place(new QCheckBox(QStringLiteral("Отображать ползунок"), g), { 8, 107, 145, 17 });
    scrollBarsOption->setChecked(true);

    makeLabel(QStringLiteral("Переход к следующему\nвопросу через (сек):"), { 8, 131, 125, 33 }, g);
    timeoutField = makeField(QStringLiteral("0"), { 138, 135, 24, 21 },
        QStringLiteral("Переход к следующему вопросу через (сек)"), g);

    QLabel* dictionaryLabel
        = makeLabel(QStringLiteral("Словарь:"), { 12, 167, 145, 13 }, g, Qt::AlignHCenter | Qt::AlignTop);
    dictionaryBox = makeBox({}, { 8, 183, 129, 21 }, QStringLiteral("Словарь"), g);
    // This is free text with no item behind it: the list is still empty and the index is -1.
    // listDictionaries() keeps this text when the names arrive.
    dictionaryBox->setEditText(QStringLiteral("dict"));
    dictionaryLabel->setBuddy(dictionaryBox);
    editButton = makeButton({ 140, 183, 22, 22 }, QStringLiteral("Редактировать"), g);
    editButton->setIcon(
        builtInIcon(QStringLiteral("viewdetailed"), QStyle::SP_FileDialogDetailedView, style()));
}

void SettingsPanel::buildSounds(QWidget* content)
{
    soundsGroup = makeGroup(QStringLiteral("  Звуки  "), { 8, 408, 169, 250 }, content);
    QWidget* g = soundsGroup;
    struct RowPlace
    {
        const char16_t* caption;
        int captionTop, boxTop, buttonTop, playLeft;
    };
    // The rows are 80 pixels apart, and in each the box lies 19 and the buttons 43 below the
    // caption's top: 95, 114 and 138 in the second.
    const RowPlace rows[3] = { { u"Верно введенное слово:", 15, 34, 58, 140 },
        { u"Неверно введенное слово:", 95, 114, 138, 139 }, { u"Рекорд:", 175, 194, 218, 139 } };
    // Each standard icon is read from its image files once and shared by the three rows.
    const QIcon clearIcon
        = builtInIcon(QStringLiteral("standardbutton-delete"), QStyle::SP_DialogDiscardButton, style());
    const QIcon playIcon = builtInIcon(QStringLiteral("media-play"), QStyle::SP_MediaPlay, style());
    for (int i = 0; i < 3; ++i) {
        const RowPlace& row = rows[i];
        const QString caption = QString::fromUtf16(row.caption);
        makeLabel(caption, { 12, row.captionTop, 145, 13 }, g, Qt::AlignHCenter | Qt::AlignTop);
        SoundRow& sound = soundRows[size_t(i)];
        sound.box = makeField(QString(), { 8, row.boxTop, 153, 21 }, caption, g);
        sound.box->setReadOnly(true);
        sound.box->setText(QStringLiteral("Без звука"));
        sound.box->setEnabled(false);

        sound.choose = makeButton({ 8, row.buttonTop, 22, 22 }, QStringLiteral("Выбрать файл"), g);
        sound.choose->setText(QStringLiteral("..."));
        // Set after makeButton(), which has just given the button the regular weight. The size is
        // in pixels, so the dots do not grow with the font resolution.
        QFont chooseFont(QStringLiteral("Tahoma"));
        chooseFont.setPixelSize(13);
        chooseFont.setBold(true);
        sound.choose->setFont(chooseFont);
        // The rows share their tooltips, so the caption is added to tell the three buttons apart
        // for a screen reader. It replaces the name makeButton() gave.
        sound.choose->setAccessibleName(QStringLiteral("Выбрать файл: ") + caption);

        sound.clear = makeButton({ 74, row.buttonTop, 22, 22 }, QStringLiteral("Удалить звук"), g);
        sound.clear->setIcon(clearIcon);
        sound.clear->setAccessibleName(QStringLiteral("Удалить звук: ") + caption);

        sound.play = makeButton({ row.playLeft, row.buttonTop, 22, 22 }, QStringLiteral("Проиграть"), g);
        sound.play->setIcon(playIcon);
        sound.play->setAccessibleName(QStringLiteral("Проиграть: ") + caption);
    }
}

void SettingsPanel::listDictionaries(const QStringList& names)
{
    // Read first, because adding names to an empty box selects the first one and overwrites the
    // text, and index -1 then clears it. With "dict" shown, it is "dict" again at the end. Names
    // are appended, so listing the same ones twice would repeat them. The box's change signals are
    // not blocked meanwhile.
    const QString text = dictionaryBox->currentText();
    dictionaryBox->addItems(names);
    dictionaryBox->setCurrentIndex(-1);
    dictionaryBox->setEditText(text);
}

void SettingsPanel::showSound(int number, const QString& text, const QString& path)
{
    // Slots count from 1: number 3 is index 2, the last row. For a number outside 1 to 3, at()
    // throws std::out_of_range; 0 wraps to a huge index and throws too.
    const SoundRow& row = soundRows.at(size_t(number - 1));
    row.box->setText(text);
    row.box->setToolTip(path);
    // Setting the text leaves the cursor at its end, which would scroll a long text to its tail;
    // this shows its beginning.
    row.box->setCursorPosition(0);
    // The box takes no focus: a screen reader hears the chosen sound with each of the slot's buttons.
    for (QWidget* button : { static_cast<QWidget*>(row.choose), static_cast<QWidget*>(row.clear),
             static_cast<QWidget*>(row.play) })
        button->setAccessibleDescription(text);
}

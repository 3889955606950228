/*
 * Builds the palette in layers: silver gives the roles their derived colours, then chosen roles
 * are overwritten with fixed ones. The active and inactive groups share one set of values, the
 * disabled group gets its own, and the finished palette is returned by value.
 */
#include "ui/window/LayoutPalette.h"

QPalette LayoutPalette::palette()
{
    const QColor silver(0xC0, 0xC0, 0xC0);
    // Qt derives the light, dark and mid shades and the disabled colours from these two, as
    // for any palette made from one colour: black text on silver, white fields.
    QPalette palette(silver, silver);
    // Both groups get equal colours, so the window and a selection in it look the same when
    // another window has the focus.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x00, 0x80));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
        palette.setColor(group, QPalette::Link, Qt::blue);
        palette.setColor(group, QPalette::LinkVisited, Qt::magenta);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
    }
    const QColor grey(0x80, 0x80, 0x80);
    // The loop above left the disabled group alone, so its roles are set one by one: grey text,
    // and a silver base that lets a switched-off field merge into the window.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    palette.setColor(QPalette::Disabled, QPalette::Text, grey);
    palette.setColor(QPalette::Disabled, QPalette::Base, silver);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, grey);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, grey);
    palette.setColor(QPalette::Disabled, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::Disabled, QPalette::ToolTipText, Qt::black);
    return palette;
}

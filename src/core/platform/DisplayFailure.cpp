/*
 * Replaces Qt's message handler so that a failed platform start ends in a single line and an exit.
 * install() keeps the program's name and the former handler in file-wide variables;
 * handleMessage() uses them to end the process on the fatal message, drop the connection messages
 * and forward the rest.
 */
#include "core/platform/DisplayFailure.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;
QString programName;

// A variable set to an empty string counts as not set.
bool hasValue(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The messages that precede Qt's fatal one when no platform plugin can connect: they are said
// in the one line instead.
bool isConnectionMessage(const QString& text)
{
    // Matched by Qt's wording: a message worded differently goes on to the former handler.
    return text.contains(QLatin1StringView("could not connect to display"))
        || text.contains(QLatin1StringView("Could not load the Qt platform plugin"))
        || text.contains(QLatin1StringView("Could not find the Qt platform plugin"))
        || text.contains(QLatin1StringView("Failed to create wl_display"))
        // Qt 6.5 on adds a hint to any failure of its X11 plugin, a missing display's too.
        || text.contains(QLatin1StringView("xcb-cursor0 or libxcb-cursor0 is needed"));
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg
        && text.contains(QLatin1StringView("no Qt platform plugin could be initialized"))) {
        const bool named = hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY") || hasValue("QT_QPA_PLATFORM");
        std::fputs(DisplayFailure::message(programName, named).toUtf8().constData(), stderr);
        std::fflush(stderr);
        // Returning from a fatal message would let Qt abort the process; _Exit ends it here,
        // running no static destructors or atexit handlers.
        std::_Exit(DisplayFailure::ExitCode);
    }
    if (isConnectionMessage(text))
        return;
    previousHandler(type, context, text);
}

} // namespace

void DisplayFailure::install(const char* program)
{
    // Set before the handler is installed, which may need the name from then on.
    programName = QFileInfo(QString::fromLocal8Bit(program)).fileName();
    previousHandler = qInstallMessageHandler(handleMessage);
}

QString DisplayFailure::message(const QString& program, bool displayNamed)
{
    // One arg() call fills all three places in a single pass, so a "%1" inside a variable's value
    // is printed as it stands.
    if (displayNamed)
        return QStringLiteral("%1: не удалось подключиться к дисплею (DISPLAY=%2, WAYLAND_DISPLAY=%3): "
                              "окно игры открыть негде.\n")
            .arg(program, QString::fromLocal8Bit(qgetenv("DISPLAY")),
                QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY")));
    return QStringLiteral("%1: нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): окно игры открыть негде; "
                          "запустите игру в графическом сеансе.\n")
        .arg(program);
}

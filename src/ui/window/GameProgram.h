#pragma once

#include <functional>

class MainWindow;

// The game from its window's start to its end, as the program runs it: the
// application object, its name, icon and Russian texts, the termination signals, the
// window in the program's own places, the event loop. The settings are saved when it
// returns. shown, when given, is called with the window once it has been shown (the
// bench times the start-up through it).
int play(int argc, char* argv[], const std::function<void(MainWindow&)>& shown = {});

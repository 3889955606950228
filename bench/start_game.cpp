#include "FirstFrame.h"
#include "ui/window/GameProgram.h"
#include "ui/window/MainWindow.h"

// The game started by the function its main() runs, in the folder this program was
// copied to, ended at its first frame.
int main(int argc, char* argv[])
{
    return play(argc, argv, [](MainWindow& window) { new FirstFrame(window); });
}

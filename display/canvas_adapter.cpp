// The canvas backend behind the display functions that the frame loop calls
// (display/display.h), until the loop takes backends itself. As the desktop
// display does, a page being left ends the program with 0 and a lost display
// with 1.
#include "display/display.h"
#include "display/display_backend.h"

#include "runtime/program.h"

std::int32_t openDisplay(const char* title, std::int32_t width, std::int32_t height)
{
    return canvasDisplay.open(title, width, height);
}

std::int32_t pollDisplay()
{
    switch (canvasDisplay.poll()) {
    case DisplayPoll::shown:
        return 1;
    case DisplayPoll::hidden:
        return 0;
    case DisplayPoll::quit:
        canvasDisplay.close();
        endProgram(0);
    case DisplayPoll::lost:
        break;
    }
    endProgramAtOnce(1);
}

std::int32_t lockBackBuffer(LockedBackBuffer& locked)
{
    return canvasDisplay.lock(locked);
}

std::int32_t presentBackBuffer()
{
    return canvasDisplay.present();
}

void closeDisplay()
{
    canvasDisplay.close();
}

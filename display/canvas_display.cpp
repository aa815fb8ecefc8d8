// The display on a web page: frames put on the page's canvas, keys from the
// page. The page (app/page/page.js) gives the canvas and queues its keys.
#include "display/display.h"

#include "runtime/keys.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

namespace {

// The canvas's size, title and 2D context, and an image of the canvas's own
// size that each frame is copied into: putImageData takes no view of the
// program's memory, which is shared between threads in a build with threads.
EM_JS(int, openPageCanvas, (const char* title, int width, int height), {
    const canvas = Module["canvas"];
    const context = canvas && canvas.getContext("2d", {alpha : false});
    if (!context)
        return 0;
    canvas.width = width;
    canvas.height = height;
    document.title = UTF8ToString(title);
    Module["tessikCanvas"] = {context : context, image : context.createImageData(width, height)};
    return 1;
});

EM_JS(void, showOnCanvas, (const std::uint32_t* pixels), {
    const shown = Module["tessikCanvas"];
    const data = shown.image.data;
    data.set(HEAPU8.subarray(pixels, pixels + data.length));
    shown.context.putImageData(shown.image, 0, 0);
    Module["framesShown"] = (Module["framesShown"] || 0) + 1; // for the page's tests
});

EM_JS(void, closePageCanvas, (), { Module["tessikCanvas"] = null; });

// The next key the page has queued (a virtual-key code, as the desktop's
// window gives them), or -1.
EM_JS(int, takePageKey, (), {
    const keys = Module["pendingKeys"];
    return keys && keys.length ? keys.shift() : -1;
});

// 2 when the page is being left, 1 while it is hidden, else 0.
EM_JS(int, pageState, (), { return Module["leaving"] ? 2 : document.hidden ? 1 : 0; });

// Hands the browser its turn: it shows the canvas, handles the page's
// events (keys) and comes back at once. A posted message, not a timer,
// whose repeats browsers space at least 4 ms apart.
EM_ASYNC_JS(void, yieldToPage, (), {
    await new Promise(resume => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resume;
        channel.port2.postMessage(0);
    });
});

struct CanvasState {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // the back buffer, bytes R, G, B, A; empty while closed
};

CanvasState canvas;

// The canvas takes bytes R, G, B, A and shows a pixel only as far as it is
// opaque; convertSwap32 writes R, G, B and a zero, so each row's top bytes
// are set after it, while the row is in the converting thread's cache.
void convertToCanvas(const std::uint32_t* source, void* destination, std::int32_t count)
{
    convertSwap32(source, destination, count);
    auto* pixels = static_cast<std::uint32_t*>(destination);
    for (std::int32_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u; // A, the highest byte of a little-endian word
}

std::int32_t canvasOpen(const char* title, std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1 || openPageCanvas(title, width, height) == 0)
        return 0;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    return 1;
}

DisplayPoll canvasPoll()
{
    // Every key queued since the last poll is offered to the pending slot,
    // which keeps the first, as the desktop window's keys are.
    for (int code = takePageKey(); code >= 0; code = takePageKey())
        pushPendingKey(static_cast<unsigned char>(code));
    switch (pageState()) {
    case 2:
        return DisplayPoll::quit;
    case 1:
        return DisplayPoll::hidden;
    default:
        return DisplayPoll::shown;
    }
}

// The browser handles the page's events while the program sleeps; the keys
// they queue are taken at the next poll.
void canvasRest(std::int32_t milliseconds)
{
    emscripten_sleep(milliseconds > 0 ? static_cast<unsigned>(milliseconds) : 0u);
}

std::int32_t canvasLock(LockedBackBuffer& locked)
{
    if (canvas.pixels.empty())
        return 0;
    locked = {canvas.pixels.data(), canvas.width * 4, 4, convertToCanvas, canvas.width, canvas.height};
    return 1;
}

std::int32_t canvasPresent()
{
    showOnCanvas(canvas.pixels.data());
    yieldToPage();
    return 1;
}

// The canvas keeps the last frame.
void canvasClose()
{
    closePageCanvas();
    canvas = {};
}

} // namespace

const DisplayBackend& canvasDisplay()
{
    static const DisplayBackend backend{"canvas", canvasOpen, canvasPoll, canvasRest, canvasLock, canvasPresent, canvasClose};
    return backend;
}

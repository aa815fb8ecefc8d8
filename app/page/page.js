// The demo's page: loads the program the browser can run, gives it the
// canvas and the keys, and says how it ended.
//
// Threads need memory shared between workers, which a page has only when
// its server isolates it (Cross-Origin-Opener-Policy: same-origin and
// Cross-Origin-Embedder-Policy: require-corp). Then the build with threads
// runs, one thread per core the browser reports; otherwise the build
// without, on one thread. ?step=N draws the frame after N update steps
// alone and stops.
"use strict";

const canvas = document.getElementById("screen");
const statusLine = document.getElementById("status");
const query = new URLSearchParams(location.search);
const step = query.get("step");
const threaded = self.crossOriginIsolated === true;

function tell(text, state) {
    statusLine.textContent = text;
    if (state !== undefined)
        document.body.dataset.state = state;
}

// Windows virtual-key codes, as the desktop's window gives its keys
// (display/virtual_keys.cpp): keys by their position on a US keyboard, the
// keypad as with Num Lock off.
const keysByPosition = {
    Enter: 0x0D, Escape: 0x1B, Backspace: 0x08, Tab: 0x09, Space: 0x20, Minus: 0xBD, Equal: 0xBB,
    BracketLeft: 0xDB, BracketRight: 0xDD, Backslash: 0xDC, Semicolon: 0xBA, Quote: 0xDE, Backquote: 0xC0,
    Comma: 0xBC, Period: 0xBE, Slash: 0xBF, IntlBackslash: 0xE2, CapsLock: 0x14, PrintScreen: 0x2C,
    ScrollLock: 0x91, Pause: 0x13, Insert: 0x2D, Home: 0x24, PageUp: 0x21, Delete: 0x2E, End: 0x23,
    PageDown: 0x22, ArrowRight: 0x27, ArrowLeft: 0x25, ArrowDown: 0x28, ArrowUp: 0x26, NumLock: 0x90,
    NumpadDivide: 0x6F, NumpadMultiply: 0x6A, NumpadSubtract: 0x6D, NumpadAdd: 0x6B, NumpadEnter: 0x0D,
    Numpad1: 0x23, Numpad2: 0x28, Numpad3: 0x22, Numpad4: 0x25, Numpad5: 0x0C, Numpad6: 0x27,
    Numpad7: 0x24, Numpad8: 0x26, Numpad9: 0x21, Numpad0: 0x2D, NumpadDecimal: 0x2E, NumpadComma: 0x6C,
    ContextMenu: 0x5D, Help: 0x2F, Select: 0x29, ControlLeft: 0x11, ControlRight: 0x11, ShiftLeft: 0x10,
    ShiftRight: 0x10, AltLeft: 0x12, AltRight: 0x12, MetaLeft: 0x5B, MetaRight: 0x5C,
    AudioVolumeMute: 0xAD, AudioVolumeDown: 0xAE, AudioVolumeUp: 0xAF, MediaTrackNext: 0xB0,
    MediaTrackPrevious: 0xB1, MediaStop: 0xB2, MediaPlayPause: 0xB3, LaunchMail: 0xB4, MediaSelect: 0xB5,
    LaunchApp1: 0xB6, LaunchApp2: 0xB7, BrowserHome: 0xAC, BrowserSearch: 0xAA, BrowserBack: 0xA6,
    BrowserForward: 0xA7, BrowserStop: 0xA9, BrowserRefresh: 0xA8, BrowserFavorites: 0xAB, Sleep: 0x5F,
    Lang1: 0x15, Lang2: 0x19,
};
for (let i = 0; i < 26; ++i)
    keysByPosition["Key" + String.fromCharCode(65 + i)] = 0x41 + i;
for (let i = 0; i < 10; ++i)
    keysByPosition["Digit" + i] = 0x30 + i;
for (let i = 0; i < 12; ++i) {
    keysByPosition["F" + (i + 1)] = 0x70 + i;
    keysByPosition["F" + (i + 13)] = 0x7C + i;
}

// Keys that mean the same on every layout by their meaning: letters, digits
// and the keys of ASCII controls; the rest by position.
const keysByMeaning = {Escape: 0x1B, Enter: 0x0D, Tab: 0x09, Backspace: 0x08, " ": 0x20, Delete: 0x2E};

function virtualKeyCode(event) {
    const key = event.key;
    if (/^Numpad[0-9]$/.test(event.code) && /^[0-9]$/.test(key)) // Num Lock on
        return 0x60 + Number(key);
    if (event.code === "NumpadDecimal" && (key === "." || key === ","))
        return 0x6E;
    if (!event.code.startsWith("Numpad")) {
        if (/^[a-zA-Z]$/.test(key))
            return key.toUpperCase().charCodeAt(0);
        if (/^[0-9]$/.test(key))
            return key.charCodeAt(0);
        if (key in keysByMeaning)
            return keysByMeaning[key];
    }
    return keysByPosition[event.code] || 0;
}

// Keys the page would otherwise act on itself (scrolling, moving the focus).
const keptFromThePage = new Set([0x09, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28]);

var Module = {
    canvas: canvas,
    arguments: step === null ? [] : ["--step", step],
    pendingKeys: [],
    leaving: false,
    print: text => console.log(text),
    printErr: text => console.error(text),
    onRuntimeInitialized: () => {
        const threads = threaded ? navigator.hardwareConcurrency + " threads" : "one thread (the page is not cross-origin isolated)";
        tell(step === null ? "Tessik on " + threads + ". Esc ends the demo." : "Drawing step " + step + " on " + threads + "…",
             "running");
        if (step === null)
            setTimeout(() => { if (document.body.dataset.state === "running") tell(""); }, 4000);
    },
    onExit: status => {
        document.body.dataset.status = status;
        tell((step === null ? "The demo has ended" : "Step " + step + " drawn") + " (status " + status + ").", "ended");
    },
    onAbort: what => {
        document.body.dataset.status = "failed";
        tell("The demo failed: " + what, "failed");
    },
};

addEventListener("keydown", event => {
    const code = virtualKeyCode(event);
    if (code === 0 || document.body.dataset.state !== "running")
        return;
    Module.pendingKeys.push(code);
    if (keptFromThePage.has(code))
        event.preventDefault();
});
addEventListener("pagehide", () => { Module.leaving = true; });

const program = document.createElement("script");
program.src = threaded ? "tessik.js" : "tessik-single.js";
program.onerror = () => tell("The demo could not be loaded (" + program.src + ").", "failed");
document.body.appendChild(program);

// A dialog's picture as the program's window shows it: passed through the
// main window's own conversion to the screen, with the night dimming the
// window applies at that moment. What a person sees, and what the looks of
// a dialog are measured on. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/MainWindow.h"
#include "graphics/Bitmap.h"
#include "graphics/ScreenConverters.h"

// The window's dimming shift now; 0 without a main window.
inline int WindowDimShift() {
    MainWindow* window = MainWindow::Main();
    return window != nullptr ? window->GetDimShift() : 0;
}

// The pixels (the program's format: bytes red, green, blue, alpha) as the
// window's 32-bit screen shows them with the shift.
inline void ConvertAsWindow(const uint32_t* in, uint32_t* out, int width, int height, int dim) {
    // The screen's bytes are blue, green, red, alpha: red and blue trade
    // places back.
    BlitToScreen32Dimmed(out, 0, 0, width, in, 0, 0, width, width, height, dim);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const uint32_t p = out[i];
        out[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
}

// A copy of the picture as the window shows it now.
inline std::unique_ptr<Bitmap> AsWindowShows(const Bitmap& picture) {
    auto shown = std::make_unique<Bitmap>(picture.width, picture.FrameHeight());
    ConvertAsWindow(picture.Pixels(), shown->Pixels(), picture.width, picture.FrameHeight(),
                    WindowDimShift());
    return shown;
}

// A colour of the program's pictures as the window shows it now.
inline uint32_t ColourAsWindowShows(uint32_t colour) {
    uint32_t shown = 0;
    ConvertAsWindow(&colour, &shown, 1, 1, WindowDimShift());
    return shown;
}

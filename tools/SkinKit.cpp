#include "tools/SkinKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include "base/File.h"
#include "base/NumberText.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PackArchiveWriter.h"
#include "tools/PixelFont.h"
#include "tools/SkinKitShapes.h"
#include "tools/TextPackageWriter.h"

namespace {

constexpr uint32_t kTransparent = 0;
constexpr char kLanguageCode[] = "en_GB";
constexpr char kLanguageName[] = "English";

// The source's lines without their line ends, numbered from 1.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string LineError(const char* file, size_t number, const std::string& what) {
    return std::string(file) + " line " + std::to_string(number) + ": " + what;
}

// 0xRRGGBB as a pixel value (alpha 255, bytes red, green, blue).
uint32_t Pixel(uint32_t rgb, uint32_t alpha = 255) {
    return (alpha << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

uint32_t Shade(uint32_t rgb, int32_t percent) {
    auto channel = [&](int shift) {
        const int32_t value = static_cast<int32_t>((rgb >> shift) & 0xFF) * percent / 100;
        return static_cast<uint32_t>(std::clamp(value, 0, 255)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

bool IsLight(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r * 3 + g * 6 + b > 1280;
}

class Canvas {
public:
    Canvas(int32_t width, int32_t height)
        : width_(width),
          height_(height),
          pixels_(static_cast<size_t>(width) * height, kTransparent) {}

    void Put(int32_t x, int32_t y, uint32_t pixel) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            pixels_[static_cast<size_t>(y) * width_ + x] = pixel;
    }
    // Fills the rectangle [x0, x1) x [y0, y1) with corners of the radius,
    // shading from top to bottom; outline pixels (`border` wide) take the
    // rim colour, a darker shade of the face's without one.
    void RoundedRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t radius, uint32_t rgb,
                     int32_t border, std::optional<uint32_t> rim = std::nullopt) {
        const uint32_t edge = rim ? *rim : Shade(rgb, 55);
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const double inset = Inset(x, y, x0, y0, x1, y1, radius);
                if (inset < 0) continue;
                const int32_t shade = 115 - 30 * (y - y0) / std::max(1, y1 - y0);
                Put(x, y, Pixel(inset < border ? edge : Shade(rgb, shade)));
            }
        }
    }
    // Fills the triangle (a, b, c) with a darker one-pixel rim.
    void Triangle(const double (&p)[3][2], uint32_t rgb) {
        double length[3];
        for (int i = 0; i < 3; ++i)
            length[i] = std::hypot(p[(i + 1) % 3][0] - p[i][0], p[(i + 1) % 3][1] - p[i][1]);
        const Box box = Bounds(std::min({p[0][0], p[1][0], p[2][0]}),
                               std::max({p[0][0], p[1][0], p[2][0]}),
                               std::min({p[0][1], p[1][1], p[2][1]}),
                               std::max({p[0][1], p[1][1], p[2][1]}));
        for (int32_t y = box.y0; y < box.y1; ++y) {
            for (int32_t x = box.x0; x < box.x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double least = 1e9;
                bool inside = true;
                for (int i = 0; i < 3; ++i) {
                    const double* a = p[i];
                    const double* b = p[(i + 1) % 3];
                    const double ex = b[0] - a[0], ey = b[1] - a[1];
                    const double side = ((px - a[0]) * ey - (py - a[1]) * ex) / length[i];
                    if (side > 0) inside = false;
                    least = std::min(least, -side);
                }
                if (inside) Put(x, y, Pixel(least < 1.2 ? Shade(rgb, 50) : rgb));
            }
        }
    }
    void Disc(double cx, double cy, double radius, double ring, uint32_t ringRgb,
              uint32_t fillRgb) {
        const Box box = Bounds(cx - radius, cx + radius, cy - radius, cy + radius);
        for (int32_t y = box.y0; y < box.y1; ++y) {
            for (int32_t x = box.x0; x < box.x1; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= radius) Put(x, y, Pixel(d > radius - ring ? ringRgb : fillRgb));
            }
        }
    }
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel) {
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) Put(x, y, pixel);
        }
    }
    // The text centred on (cx, cy), clipped to the canvas.
    void Label(const std::string& text, int32_t cx, int32_t cy, int32_t scale, uint32_t rgb) {
        DrawPixelText(pixels_, width_, height_, cx - PixelTextWidth(text, scale) / 2,
                      cy - PixelTextHeight(scale) / 2, text, scale, Pixel(rgb));
    }
    void Polygon(const ShapeCorners& corners, uint32_t rgb) {
        FillPolygon(pixels_, width_, height_, corners, Pixel(rgb));
    }
    // The text centred on (cx, cy) in glyph pixels sx wide and sy high.
    void Figures(const std::string& text, int32_t cx, int32_t cy, int32_t sx, int32_t sy,
                 uint32_t rgb) {
        DrawPixelText(pixels_, width_, height_, cx - PixelTextWidth(text, sx) / 2,
                      cy - PixelTextHeight(sy) / 2, text, sx, sy, Pixel(rgb));
    }
    std::vector<uint32_t> Take() { return std::move(pixels_); }

private:
    // The pixels whose centres may lie within [x0, x1] x [y0, y1], a pixel
    // more on each side, clipped to the canvas: a shape's pixel tests run
    // over its own box, not the whole picture (an arrow's stroke is a few
    // hundred discs).
    struct Box {
        int32_t x0, y0, x1, y1;
    };
    Box Bounds(double x0, double x1, double y0, double y1) const {
        auto low = [](double v, int32_t size) {
            return static_cast<int32_t>(std::clamp(std::floor(v) - 1, 0.0, double(size)));
        };
        auto high = [](double v, int32_t size) {
            return static_cast<int32_t>(std::clamp(std::ceil(v) + 1, 0.0, double(size)));
        };
        return {low(x0, width_), low(y0, height_), high(x1, width_), high(y1, height_)};
    }
    // Distance of the pixel centre inside the rounded rectangle's edge;
    // negative outside it.
    static double Inset(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t radius) {
        const double px = x + 0.5, py = y + 0.5;
        const double left = px - x0, right = x1 - px, top = py - y0, bottom = y1 - py;
        const double dx = std::max(0.0, radius - std::min(left, right));
        const double dy = std::max(0.0, radius - std::min(top, bottom));
        if (dx > 0 && dy > 0) return radius - std::hypot(dx, dy);
        return std::min({left, right, top, bottom});
    }

    int32_t width_, height_;
    std::vector<uint32_t> pixels_;
};

// A manoeuvre arrow, drawn in picture units (0..1 of its width and height,
// y down) with thick strokes and a head at the end of the last one.
class ArrowPen {
public:
    ArrowPen(Canvas& canvas, int32_t w, int32_t h, uint32_t rgb)
        : canvas_(canvas), w_(w), h_(h), rgb_(rgb), width_(std::min(w, h) * 0.13) {}

    void Stroke(std::initializer_list<std::pair<double, double>> points) {
        const std::pair<double, double>* last = nullptr;
        for (const auto& p : points) {
            if (last) Segment(*last, p);
            last = &p;
        }
    }
    // A head at (x, y) pointing along (dx, dy).
    void Head(double x, double y, double dx, double dy) {
        const double px = x * w_, py = y * h_;
        const double length = std::hypot(dx * w_, dy * h_);
        const double ux = dx * w_ / length, uy = dy * h_ / length;
        const double size = width_ * 1.6;
        double t[3][2] = {{px + ux * size, py + uy * size},
                          {px - uy * size, py + ux * size},
                          {px + uy * size, py - ux * size}};
        const double cross =
            (t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[1][1] - t[0][1]) * (t[2][0] - t[0][0]);
        if (cross < 0) std::swap(t[1], t[2]);
        canvas_.Triangle(t, rgb_);
    }
    void Ring(double cx, double cy, double radius) {
        const double r = radius * std::min(w_, h_);
        for (int32_t y = 0; y < h_; ++y) {
            for (int32_t x = 0; x < w_; ++x) {
                const double d = std::hypot(x + 0.5 - cx * w_, y + 0.5 - cy * h_);
                if (std::abs(d - r) <= width_ / 2) canvas_.Put(x, y, Pixel(rgb_));
            }
        }
    }

private:
    void Segment(const std::pair<double, double>& a, const std::pair<double, double>& b) {
        const double ax = a.first * w_, ay = a.second * h_, bx = b.first * w_, by = b.second * h_;
        const int steps = std::max(1, static_cast<int>(std::hypot(bx - ax, by - ay)));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            canvas_.Disc(ax + (bx - ax) * t, ay + (by - ay) * t, width_ / 2, 0, rgb_, rgb_);
        }
    }

    Canvas& canvas_;
    int32_t w_, h_;
    uint32_t rgb_;
    double width_;
};

// The arrow of a manoeuvre named by the drawing's label for the id.
void DrawManeuver(Canvas& canvas, const std::string& shape, int32_t w, int32_t h, uint32_t rgb) {
    ArrowPen pen(canvas, w, h, rgb);
    if (shape == "straight") {
        pen.Stroke({{0.5, 0.9}, {0.5, 0.35}});
        pen.Head(0.5, 0.35, 0, -1);
    } else if (shape == "back") {
        pen.Stroke({{0.5, 0.1}, {0.5, 0.65}});
        pen.Head(0.5, 0.65, 0, 1);
    } else if (shape == "right" || shape == "left") {
        const double s = shape == "right" ? 1 : -1;
        pen.Stroke({{0.5 - 0.12 * s, 0.9}, {0.5 - 0.12 * s, 0.45}, {0.5 + 0.18 * s, 0.45}});
        pen.Head(0.5 + 0.18 * s, 0.45, s, 0);
    } else if (shape == "keepright" || shape == "keepleft") {
        const double s = shape == "keepright" ? 1 : -1;
        pen.Stroke({{0.5 - 0.1 * s, 0.9}, {0.5 - 0.1 * s, 0.62}, {0.5 + 0.12 * s, 0.38}});
        pen.Head(0.5 + 0.12 * s, 0.38, 0.22 * s, -0.24);
    } else if (shape == "uturn") {
        pen.Stroke({{0.65, 0.9}, {0.65, 0.4}, {0.6, 0.27}, {0.5, 0.22}, {0.4, 0.27}, {0.35, 0.4},
                    {0.35, 0.55}});
        pen.Head(0.35, 0.55, 0, 1);
    } else if (shape.rfind("exit", 0) == 0 || shape == "roundabout") {
        // Driving round anticlockwise from the entry at the foot: the first
        // exit leaves to the right, the second straight on, the third left.
        // The ring sits in the middle so that the exits' heads (a fifth of
        // the picture long) end inside it on every side.
        pen.Ring(0.5, 0.5, 0.15);
        pen.Stroke({{0.5, 0.9}, {0.5, 0.72}});
        if (shape == "roundabout") {
            pen.Head(0.5, 0.72, 0, -1);
        } else {
            const int exit = std::clamp(shape.back() - '0', 1, 4);
            const double angle = (exit == 4 ? 225.0 : (exit - 1) * 90.0) * 3.14159265358979 / 180;
            const double dx = std::cos(angle), dy = -std::sin(angle);
            const double r0 = 0.21, r1 = 0.27;
            pen.Stroke({{0.5 + dx * r0, 0.5 + dy * r0}, {0.5 + dx * r1, 0.5 + dy * r1}});
            pen.Head(0.5 + dx * r1, 0.5 + dy * r1, dx, dy);
        }
    } else if (shape == "flag") {
        pen.Stroke({{0.32, 0.9}, {0.32, 0.15}});
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                const int32_t x0 = static_cast<int32_t>((0.36 + 0.11 * column) * w);
                const int32_t y0 = static_cast<int32_t>((0.15 + 0.1 * row) * h);
                const uint32_t colour = (row + column) % 2 ? 0x202020 : rgb;
                canvas.Fill(x0, y0, static_cast<int32_t>((0.47 + 0.11 * column) * w),
                            static_cast<int32_t>((0.25 + 0.1 * row) * h), Pixel(colour));
            }
        }
    } else if (shape == "via") {
        pen.Ring(0.5, 0.38, 0.16);
        pen.Stroke({{0.5, 0.62}, {0.5, 0.9}});
    }
}

// A street seen from the driver's seat: a road narrowing towards the
// horizon on a plate of the colour, with a dashed white middle line.
void DrawStreetSign(Canvas& canvas, int32_t w, int32_t h, uint32_t rgb, int32_t scale) {
    canvas.RoundedRect(0, 0, w, h, std::min(w, h) / 4, rgb, scale);
    // The road's two halves, so that it ends flat at the horizon rather than
    // in the point of a warning sign.
    const double left[3][2] = {{w * 0.4, h * 0.15}, {w * 0.5, h * 0.9}, {w * 0.1, h * 0.9}};
    const double right[3][2] = {{w * 0.6, h * 0.15}, {w * 0.9, h * 0.9}, {w * 0.5, h * 0.9}};
    const double middle[3][2] = {{w * 0.4, h * 0.15}, {w * 0.6, h * 0.15}, {w * 0.5, h * 0.9}};
    canvas.Triangle(left, 0x303030);
    canvas.Triangle(right, 0x303030);
    canvas.Triangle(middle, 0x303030);
    for (double y = 0.3; y < 0.85; y += 0.22) {
        const double half = 0.02 + 0.03 * y;
        canvas.Fill(static_cast<int32_t>(w * (0.5 - half)), static_cast<int32_t>(h * y),
                    static_cast<int32_t>(w * (0.5 + half)) + 1,
                    static_cast<int32_t>(h * (y + 0.12)), Pixel(0xFFFFFF));
    }
}

// A small picture named by its text on a round plate of the colour: "town"
// (two houses), "road" (a road running away), "place" (a map pin), "phone"
// (a handset), "poi" (a flag), "photo" (a framed hill under a sun),
// "nophoto" (the same, struck through), "web" (a globe), "logpoint" (cross
// hairs on a recorded point), "date" (a calendar sheet), "time" (a clock),
// "speed" (a speedometer), "altitude" (mountains), "course" (a heading
// arrow), "area" (a green patch), "map" (a folded map with a pin),
// "favourite" (a star) and "label" (a name tag). Another name draws the
// plate only.
void DrawSymbol(Canvas& canvas, const std::string& name, int32_t w, int32_t h, uint32_t rgb,
                int32_t scale) {
    canvas.Disc(w / 2.0, h / 2.0, std::min(w, h) / 2.0, scale, Shade(rgb, 50), rgb);
    const uint32_t ink = IsLight(rgb) ? 0x202020 : 0xFFFFFF;
    const double u = std::min(w, h) / 16.0;  // a pixel of the 16-pixel drawing
    const auto box = [&](double x0, double y0, double x1, double y1, uint32_t colour) {
        canvas.Fill(static_cast<int32_t>(x0 * u), static_cast<int32_t>(y0 * u),
                    static_cast<int32_t>(x1 * u), static_cast<int32_t>(y1 * u), Pixel(colour));
    };
    const auto triangle = [&](double ax, double ay, double bx, double by, double cx, double cy,
                              uint32_t colour) {
        double p[3][2] = {{ax * u, ay * u}, {bx * u, by * u}, {cx * u, cy * u}};
        // The fill wants its corners clockwise on the screen.
        if ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0) std::swap(p[1], p[2]);
        canvas.Triangle(p, colour);
    };
    // A polygon filled without a rim, its corners in drawing pixels.
    const auto polygon = [&](ShapeCorners corners, uint32_t colour) {
        for (auto& [x, y] : corners) {
            x *= u;
            y *= u;
        }
        canvas.Polygon(corners, colour);
    };
    const auto disc = [&](double cx, double cy, double r, double ring, uint32_t ringColour,
                          uint32_t fill) {
        canvas.Disc(cx * u, cy * u, r * u, ring * u, ringColour, fill);
    };
    // A stroke of the width from (x0, y0) to (x1, y1).
    const auto line = [&](double x0, double y0, double x1, double y1, double width,
                          uint32_t colour) {
        const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 4));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
            box(x - width / 2, y - width / 2, x + width / 2, y + width / 2, colour);
        }
    };
    if (name == "town") {
        box(3, 8, 8, 13, ink);
        triangle(2.5, 8, 5.5, 4.5, 8.5, 8, ink);
        box(8, 6, 13, 13, ink);
        triangle(7.5, 6, 10.5, 2.5, 13.5, 6, ink);
        box(4.5, 10, 6, 13, rgb);
        box(9.5, 8, 11.5, 10, rgb);
    } else if (name == "road") {
        triangle(2, 14, 7, 2, 9, 2, 0x505050);
        triangle(2, 14, 9, 2, 14, 14, 0x505050);
        for (double y = 3; y < 13; y += 3) box(7.6, y, 8.4, y + 1.6, 0xFFFFFF);
    } else if (name == "place") {
        disc(8, 6, 4, 1, Shade(0xD04040, 50), 0xD04040);
        triangle(4.6, 8, 11.4, 8, 8, 14.5, 0xD04040);
        disc(8, 6, 1.6, 0, 0xFFFFFF, 0xFFFFFF);
    } else if (name == "phone") {
        box(4, 3, 7, 13, ink);
        box(4, 3, 10, 5.5, ink);
        box(4, 10.5, 10, 13, ink);
    } else if (name == "poi") {
        box(5, 3, 6.5, 14, ink);
        triangle(6.5, 3, 12.5, 5.5, 6.5, 8, 0xF0B040);
    } else if (name == "photo" || name == "nophoto") {
        box(2, 4, 14, 12, 0xFFFFFF);
        box(3, 5, 13, 11, 0x80B0E0);
        triangle(3, 11, 7, 6.5, 11, 11, 0x408040);
        disc(11, 7, 1.4, 0, 0xF0B040, 0xF0B040);
        if (name == "nophoto") line(2.5, 12.5, 13.5, 3.5, 1.2, 0xD04040);
    } else if (name == "web") {
        disc(8, 8, 6, 1, ink, 0x80B0E0);
        // The meridian as an ellipse half as wide as the globe, the equator
        // and the axis as lines.
        for (double a = 0; a < 6.3; a += 0.05)
            box(8 + 2.6 * std::cos(a) - 0.5, 8 + 5.5 * std::sin(a) - 0.5,
                8 + 2.6 * std::cos(a) + 0.5, 8 + 5.5 * std::sin(a) + 0.5, ink);
        line(2.5, 8, 13.5, 8, 1, ink);
        line(8, 2.5, 8, 13.5, 1, ink);
    } else if (name == "logpoint") {
        disc(8, 8, 4.5, 1, ink, rgb);
        line(1.5, 8, 5, 8, 1, ink);
        line(11, 8, 14.5, 8, 1, ink);
        line(8, 1.5, 8, 5, 1, ink);
        line(8, 11, 8, 14.5, 1, ink);
        disc(8, 8, 1.8, 0, 0xD04040, 0xD04040);
    } else if (name == "date") {
        box(3, 4, 13, 13, ink);
        box(4, 7, 12, 12, 0xFFFFFF);
        box(4, 5, 12, 7, 0xD04040);
        box(5, 2.5, 6.5, 5, ink);
        box(9.5, 2.5, 11, 5, ink);
        for (double y = 8; y < 11.5; y += 2)
            for (double x = 5; x < 11.5; x += 2.5) box(x, y, x + 1.5, y + 1, ink);
    } else if (name == "time") {
        disc(8, 8, 6, 1, ink, 0xFFFFFF);
        line(8, 8, 8, 3.8, 1.2, ink);
        line(8, 8, 11, 9.8, 1.2, ink);
        disc(8, 8, 1, 0, 0xD04040, 0xD04040);
    } else if (name == "speed") {
        disc(8, 9, 6, 1, ink, 0xFFFFFF);
        box(3, 12, 13, 15.2, rgb);
        for (const auto& [x, y] :
             {std::pair{4.0, 9.0}, {5.3, 5.3}, {8.0, 4.0}, {10.7, 5.3}, {12.0, 9.0}})
            box(x - 0.5, y - 0.5, x + 0.5, y + 0.5, ink);
        line(8, 9.5, 11.2, 5.6, 1.3, 0xD04040);
        disc(8, 9.5, 1.4, 0, ink, ink);
    } else if (name == "altitude") {
        triangle(1.8, 12.5, 6, 6, 10.2, 12.5, 0x708090);
        triangle(5.5, 12.5, 10, 3, 14.5, 12.5, 0x506070);
        triangle(8.6, 6, 10, 3, 11.4, 6, 0xFFFFFF);
        box(2, 12.5, 14.2, 13.5, 0x408040);
    } else if (name == "course") {
        disc(8, 8, 6, 1, ink, rgb);
        triangle(8, 3, 8, 10, 4.5, 12, 0xD04040);
        triangle(8, 3, 11.5, 12, 8, 10, Shade(0xD04040, 70));
    } else if (name == "area") {
        const ShapeCorners patch = {{2.5, 6}, {6, 3}, {11, 3.5}, {13.5, 8}, {11, 13}, {4, 12}};
        polygon(patch, 0x408040);
        ShapeCorners inner = patch;
        for (auto& [x, y] : inner) {
            x = 8 + (x - 8) * 0.75;
            y = 8 + (y - 8) * 0.75;
        }
        polygon(inner, 0x80C080);
    } else if (name == "map") {
        box(2, 3.5, 14, 12.5, ink);
        box(3, 4.5, 6, 11.5, 0xF0E0A0);
        box(6, 4.5, 10, 11.5, 0xD8E8C8);
        box(10, 4.5, 13, 11.5, 0xF0E0A0);
        line(3, 10, 13, 6, 1, 0x808080);
        disc(8.5, 7, 1.6, 0, 0xD04040, 0xD04040);
    } else if (name == "favourite") {
        polygon(StarCorners(8, 8.6, 6, 2.5), Shade(0xF0B040, 60));
        polygon(StarCorners(8, 8.6, 4.8, 2), 0xF0B040);
    } else if (name == "label") {
        polygon({{2, 4.5}, {10, 4.5}, {14.5, 8}, {10, 11.5}, {2, 11.5}}, Shade(0xF0E0A0, 60));
        polygon({{2.8, 5.3}, {9.7, 5.3}, {13.3, 8}, {9.7, 10.7}, {2.8, 10.7}}, 0xF0E0A0);
        disc(11, 8, 1, 0, rgb, rgb);
        box(4, 6.6, 9, 7.6, 0x505050);
        box(4, 8.6, 8, 9.6, 0x505050);
    }
}

// A recorded drive: a white track winding up a plate of the colour from a
// start ring at its foot to a dot at its end.
void DrawTrack(Canvas& canvas, int32_t w, int32_t h, uint32_t rgb, int32_t scale) {
    canvas.RoundedRect(0, 0, w, h, std::min(w, h) / 4, rgb, scale);
    ArrowPen pen(canvas, w, h, 0xFFFFFF);
    pen.Stroke({{0.22, 0.8}, {0.3, 0.55}, {0.55, 0.62}, {0.68, 0.42}, {0.48, 0.3}, {0.7, 0.2}});
    pen.Ring(0.22, 0.8, 0.1);
    canvas.Disc(0.72 * w, 0.2 * h, std::min(w, h) * 0.12, 0, 0x202020, 0x202020);
}

// The glyph pixel sizes (wide, high) that make the text as high as fits in
// w x h with a pixel of the scale to spare on each side, its glyph pixels
// never wider than high nor narrower than half that.
std::pair<int32_t, int32_t> FittingFigures(const std::string& text, int32_t w, int32_t h,
                                           int32_t scale) {
    const auto fits = [&](int32_t sx, int32_t sy) {
        return PixelTextWidth(text, sx) <= w - 2 * scale && PixelTextHeight(sy) <= h - 2 * scale;
    };
    for (int32_t high = std::max(1, (h - 2 * scale) / 5); high > 1; --high) {
        for (int32_t wide = high; 2 * wide >= high; --wide) {
            if (fits(wide, high)) return {wide, high};
        }
    }
    return {1, 1};
}

// An attribute plate of a map object's row: a square sign with rounded
// corners. A plate that carries a value's figures or sign (label empty) has
// a white face inside a rim of the colour, so that the plates of different
// attributes differ by their rim; a plate that stands for a switched-on
// attribute alone (label "1" to "4") is filled with the colour and shows a
// white tick over as many white dots as its label says.
void DrawAttributePlate(Canvas& canvas, const std::string& label, int32_t w, int32_t h,
                        uint32_t rgb, int32_t scale) {
    const int32_t radius = std::min(w, h) / 5, rim = std::max(scale, std::min(w, h) / 10);
    canvas.RoundedRect(0, 0, w, h, radius, rgb, scale);
    if (label.empty()) {
        for (int32_t y = rim; y < h - rim; ++y) {
            for (int32_t x = rim; x < w - rim; ++x) {
                // The face keeps the plate's rounding, a rim's width inside.
                const double px = x + 0.5, py = y + 0.5, r = std::max(1, radius - rim);
                const double dx = std::max(0.0, r - std::min(px - rim, w - rim - px));
                const double dy = std::max(0.0, r - std::min(py - rim, h - rim - py));
                if (dx > 0 && dy > 0 && std::hypot(dx, dy) > r) continue;
                canvas.Put(x, y, Pixel(0xFFFFFF));
            }
        }
        return;
    }
    const double u = std::min(w, h) / 16.0;  // a pixel of the 16-pixel drawing
    ArrowPen pen(canvas, w, h, 0xFFFFFF);
    pen.Stroke({{0.27, 0.36}, {0.43, 0.52}, {0.73, 0.2}});
    const int32_t pips = std::clamp(label[0] - '0', 1, 4);
    for (int32_t i = 0; i < pips; ++i) {
        const double cx = w / 2.0 + (i - (pips - 1) / 2.0) * 3 * u;
        canvas.Disc(cx, 12.5 * u, u, 0, 0xFFFFFF, 0xFFFFFF);
    }
}

bool ParseIdList(std::string_view word, std::vector<int32_t>& ids) {
    const size_t dash = word.find('-', 1);
    bool ok = true, okLast = true;
    const int32_t first = ParseInt(word.substr(0, dash), &ok);
    const int32_t last =
        dash == std::string_view::npos ? first : ParseInt(word.substr(dash + 1), &okLast);
    if (!ok || !okLast || first < 0 || last < first || last - first > 1000) return false;
    for (int32_t id = first; id <= last; ++id) ids.push_back(id);
    return true;
}

std::string PictureName(const std::string& folder, int32_t id) {
    return folder + "\\" + std::to_string(id) + ".PNG";
}

// A pixel term of a coordinate field times the scale: "12" and the "40" of
// "100p-40"; a plain percentage stays as it is.
std::string ScaleCoordinate(std::string_view field, int32_t scale) {
    const size_t p = field.find('p');
    if (p == std::string_view::npos) {
        bool ok = false;
        const int32_t value = ParseInt(field, &ok);
        return ok ? std::to_string(value * scale) : std::string(field);
    }
    const size_t minus = field.find('-', p);
    if (minus == std::string_view::npos) return std::string(field);
    bool ok = false;
    const int32_t value = ParseInt(field.substr(minus + 1), &ok);
    if (!ok) return std::string(field);
    return std::string(field.substr(0, minus + 1)) + std::to_string(value * scale);
}

// The layout text for a screen class of the scale: in the control lines of
// the blocks, the pixel terms of the position and size fields (1 to 4) are
// multiplied, so that controls keep their look on a larger screen.
std::string ScaleLayout(std::string_view text, int32_t scale) {
    std::string out;
    int depth = 0;
    for (std::string_view line : Lines(text)) {
        const size_t first = std::min(line.find_first_not_of(' '), line.size());
        const std::string_view body = line.substr(first);
        const size_t blank = body.find(' ');
        if (body.substr(0, 5) == "BEGIN") {
            ++depth;
        } else if (body.substr(0, 3) == "END") {
            depth = std::max(0, depth - 1);
        } else if (depth > 0 && blank != std::string_view::npos && scale != 1) {
            std::string scaled(line.substr(0, first + blank + 1));
            std::string_view rest = body.substr(blank + 1);
            for (int field = 0;; ++field) {
                const size_t comma = rest.find(',');
                const std::string_view value = rest.substr(0, comma);
                scaled +=
                    field >= 1 && field <= 4 ? ScaleCoordinate(value, scale) : std::string(value);
                if (comma == std::string_view::npos) break;
                scaled += ',';
                rest.remove_prefix(comma + 1);
            }
            out.append(scaled).append("\n");
            continue;
        }
        out.append(line).append("\n");
    }
    return out;
}

}  // namespace

// A splash picture: a night sky over a road running to the horizon, the
// program's name and the picture number; 101 is the darker first picture.
std::vector<uint32_t> DrawSplash(int32_t picture, int32_t width, int32_t height) {
    Canvas canvas(width, height);
    const bool first = picture == kKitSplashPictures[0];
    const int32_t horizon = height * 3 / 5;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t level = y < horizon ? 20 + 60 * y / horizon : 35;
        const uint32_t rgb = y < horizon ? Shade(first ? 0x20305A : 0x3A6EA8, 60 + level)
                                         : Shade(0x2E4A2E, 100 + (first ? 0 : 30));
        canvas.Fill(0, y, width, y + 1, Pixel(rgb));
    }
    const double road[3][2] = {
        {width * 0.5, horizon * 1.0}, {width * 0.85, height * 1.0}, {width * 0.15, height * 1.0}};
    canvas.Triangle(road, first ? 0x505050 : 0x707070);
    const int32_t scale = std::max(2, std::min(width, height) / 40);
    canvas.Label("TROVIKA", width / 2, horizon / 2, scale, first ? 0xC0C8D0 : 0xFFFFFF);
    canvas.Label(std::to_string(picture), width / 2, horizon / 2 + 7 * scale, scale / 2 + 1,
                 0xF0B040);
    return canvas.Take();
}

std::string KitLayoutText(const KitLayout& layout) {
    return ScaleLayout(KitSourceText("layout.txt"), layout.scale);
}

bool ParseKitDrawings(std::string_view text, std::vector<KitDrawing>& out, std::string& error) {
    static const std::set<std::string_view> kKinds = {
        "background", "frame", "face",   "arrow-up", "arrow-down", "arrow-left", "arrow-right",
        "icon",       "limit", "lane",   "shade",    "battery",    "spinner",    "sky",
        "maneuver",   "clear", "street", "needle",   "tape",       "track",      "symbol",
        "plate",      "figures", "groove"};
    out.clear();
    const std::vector<std::string_view> lines = Lines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string_view> words = Words(lines[n]);
        if (words.empty() || words[0].front() == '#') continue;
        KitDrawing drawing;
        bool okWidth = false, okHeight = false, okColour = false;
        if (words.size() < 5 || !kKinds.contains(words[0])) {
            error = LineError("images.txt", n + 1, "kind, width, height, colour and ids expected");
            return false;
        }
        drawing.kind = std::string(words[0]);
        drawing.width = ParseInt(words[1], &okWidth);
        drawing.height = ParseInt(words[2], &okHeight);
        drawing.colour = ParseHex(words[3], &okColour);
        if (!okWidth || !okHeight || !okColour || drawing.width < 1 || drawing.height < 1 ||
            words[3].size() != 6) {
            error = LineError("images.txt", n + 1, "bad size or colour");
            return false;
        }
        for (size_t w = 4; w < words.size(); ++w) {
            const size_t equals = words[w].find('=');
            if (equals != std::string_view::npos) {
                bool okId = false;
                const int32_t id = ParseInt(words[w].substr(0, equals), &okId);
                if (!okId || id < 0) {
                    error = LineError("images.txt", n + 1, "bad id " + std::string(words[w]));
                    return false;
                }
                drawing.ids.push_back(id);
                drawing.labels[id] = std::string(words[w].substr(equals + 1));
                continue;
            }
            if (!ParseIdList(words[w], drawing.ids)) {
                error = LineError("images.txt", n + 1, "bad id " + std::string(words[w]));
                return false;
            }
        }
        if (drawing.kind == "frame" && drawing.ids.size() % 9 != 0) {
            error = LineError("images.txt", n + 1, "a frame needs nine ids per piece set");
            return false;
        }
        out.push_back(std::move(drawing));
    }
    return true;
}

std::vector<uint32_t> DrawKitImage(const KitDrawing& drawing, size_t index, int32_t scale) {
    const int32_t w = drawing.width * scale;
    const int32_t h = drawing.height * scale;
    const uint32_t rgb = drawing.colour;
    const auto own = drawing.labels.find(drawing.ids.at(index));
    const std::string label = own != drawing.labels.end() ? own->second
                              : drawing.kind == "icon"    ? std::to_string(drawing.ids[index])
                                                          : std::string();
    const uint32_t ink = IsLight(rgb) ? 0x202020 : 0xFFFFFF;
    Canvas canvas(w, h);
    const std::string& kind = drawing.kind;
    if (kind == "background") {
        for (int32_t y = 0; y < h; ++y)
            canvas.Fill(0, y, w, y + 1, Pixel(Shade(rgb, 130 - 60 * y / h)));
        return canvas.Take();
    }
    if (kind == "maneuver") {
        DrawManeuver(canvas, label, w, h, rgb);
        return canvas.Take();
    }
    if (kind == "sky") {
        for (int32_t y = 0; y < h; ++y)
            canvas.Fill(0, y, w, y + 1, Pixel(Shade(rgb, 70 + 50 * y / std::max(1, h - 1))));
        return canvas.Take();
    }
    if (kind == "tape") {
        // A compass band over a whole turn: a tick every 30 degrees and the
        // four cardinal letters, north at the left edge.
        canvas.Fill(0, 0, w, h, Pixel(rgb));
        for (int32_t degrees = 0; degrees < 360; degrees += 30) {
            const int32_t x = w * degrees / 360;
            canvas.Fill(x, 0, x + scale, h / 4, Pixel(ink));
        }
        // North sits on the seam: its halves are drawn at both ends, so the
        // band shows it whole where it repeats.
        const char* letters[] = {"N", "E", "S", "W", "N"};
        const int32_t size = PixelTextHeight(2 * scale) * 3 <= h * 2 ? 2 * scale : scale;
        for (int32_t q = 0; q < 5; ++q) canvas.Label(letters[q], w * q / 4, h * 3 / 5, size, ink);
        return canvas.Take();
    }
    if (kind == "shade") {
        // A translucent veil, with no id on it: it lies over whole screens.
        return std::vector<uint32_t>(static_cast<size_t>(w) * h, Pixel(rgb, 0x70));
    }
    if (kind == "clear") {
        // Nothing to see: the face gives a button whose icon the program
        // sets the size of the place that icon fills.
        return canvas.Take();
    }
    if (kind == "street") {
        DrawStreetSign(canvas, w, h, rgb, scale);
        return canvas.Take();
    }
    if (kind == "track") {
        DrawTrack(canvas, w, h, rgb, scale);
        return canvas.Take();
    }
    if (kind == "symbol") {
        DrawSymbol(canvas, label, w, h, rgb, scale);
        return canvas.Take();
    }
    if (kind == "plate") {
        DrawAttributePlate(canvas, label, w, h, rgb, scale);
        return canvas.Take();
    }
    if (kind == "figures") {
        // The value the image stands for, 1 for the first id and one more
        // for each next one, as large as the picture holds.
        const std::string value = std::to_string(index + 1);
        const auto [wide, high] = FittingFigures(value, w, h, scale);
        canvas.Figures(value, w / 2, h / 2, wide, high, rgb);
        return canvas.Take();
    }
    if (kind == "needle") {
        // A compass needle pointing up: the north half in the colour, the
        // south half white; the program turns it with the map.
        const double cx = w / 2.0, cy = h / 2.0, half = w * 0.22;
        const double north[3][2] = {{cx, 0.5 * scale}, {cx + half, cy}, {cx - half, cy}};
        const double south[3][2] = {{cx, h - 0.5 * scale}, {cx - half, cy}, {cx + half, cy}};
        canvas.Triangle(north, rgb);
        canvas.Triangle(south, 0xF4F4F4);
        return canvas.Take();
    }
    if (kind == "frame") {
        // The piece is one ninth of a rounded rectangle three pieces wide and
        // high, so that the nine pieces put together give the whole frame.
        const int32_t piece = static_cast<int32_t>(index % 9);
        const int32_t column = piece % 3, row = piece / 3;
        Canvas whole(3 * w, 3 * h);
        whole.RoundedRect(0, 0, 3 * w, 3 * h, std::min(w, h), rgb, scale, drawing.rim);
        std::vector<uint32_t> all = whole.Take();
        std::vector<uint32_t> cut(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                cut[static_cast<size_t>(y) * w + x] =
                    all[static_cast<size_t>(row * h + y) * (3 * w) + column * w + x];
            }
        }
        // No id on the pieces: the middle one is tiled over whole dialogs,
        // where a stamped number would cover the screen with digits.
        return cut;
    }
    if (kind == "groove") {
        // A channel down the middle, every row alike: the program repeats
        // the picture down a scroll bar's length, where a picture with
        // rounded ends would read as a stack of capsules.
        const int32_t x0 = w / 4, x1 = w - w / 4;
        for (int32_t x = x0; x < x1; ++x) {
            const bool rim = x - x0 < scale || x1 - 1 - x < scale;
            canvas.Fill(x, 0, x + 1, h, Pixel(rim ? Shade(rgb, 55) : Shade(rgb, 85)));
        }
        return canvas.Take();
    }
    if (kind == "face") {
        canvas.RoundedRect(0, 0, w, h, std::min(w, h) / 3, rgb, scale, drawing.rim);
    } else if (kind.starts_with("arrow-")) {
        // A triangle with its tip on the edge the kind names; the corners go
        // round the same way in each, as the fill expects.
        const double m = 0.5 * scale, l = w - m, b = h - m;
        const double up[3][2] = {{w / 2.0, m}, {l, b}, {m, b}};
        const double down[3][2] = {{w / 2.0, b}, {m, m}, {l, m}};
        const double left[3][2] = {{m, h / 2.0}, {l, m}, {l, b}};
        const double right[3][2] = {{l, h / 2.0}, {m, b}, {m, m}};
        canvas.Triangle(kind == "arrow-up"     ? up
                        : kind == "arrow-down" ? down
                        : kind == "arrow-left" ? left
                                               : right,
                        rgb);
    } else if (kind == "icon") {
        canvas.Disc(w / 2.0, h / 2.0, std::min(w, h) / 2.0, scale, Shade(rgb, 50), rgb);
    } else if (kind == "limit") {
        // A speed-limit sign shows its limit, which the program reads from
        // the image number: 30 for the first and 10 more for each next one.
        // The figures stand as high as fits inside the white face with half
        // a pixel of the scale to spare, their glyph pixels never wider than
        // high nor narrower than half that: three figures stand lower than
        // two where the face is small.
        const std::string limit = std::to_string(30 + 10 * index);
        const double ring = std::min(w, h) / 8.0, face = std::min(w, h) / 2.0 - ring;
        canvas.Disc(w / 2.0, h / 2.0, std::min(w, h) / 2.0, ring, rgb, 0xFFFFFF);
        const auto fits = [&](int32_t sx, int32_t sy) {
            return std::hypot(PixelTextWidth(limit, sx) / 2.0 - 0.5,
                              PixelTextHeight(sy) / 2.0 - 0.5) <= face - 0.5 * scale;
        };
        int32_t high = std::max(1, static_cast<int32_t>(std::lround(face / 4))), wide = high;
        for (;;) {
            wide = high;
            while (wide > 1 && !fits(wide, high)) --wide;
            if (high == 1 || (2 * wide >= high && fits(wide, high))) break;
            --high;
        }
        canvas.Figures(limit, w / 2, h / 2, wide, high, 0x202020);
        return canvas.Take();
    } else if (kind == "battery") {
        // The charge levels from the lowest to full, then the charging
        // battery (drawn full, in amber).
        const size_t levels = drawing.ids.size() - 1;
        const bool charging = index == levels;
        const size_t shown = charging ? levels : index + 1;
        const int32_t cap = std::max(1, w / 12);
        canvas.Fill(0, 0, w - cap, h, Pixel(0x202020));
        canvas.Fill(w - cap, h / 3, w, h - h / 3, Pixel(0x202020));
        canvas.Fill(scale, scale, w - cap - scale, h - scale, Pixel(0xF0F0F0));
        const int32_t inner = w - cap - 4 * scale;
        const uint32_t fill = charging ? 0xF0B040 : shown == 1 ? 0xD04040 : rgb;
        canvas.Fill(2 * scale, 2 * scale,
                    2 * scale + static_cast<int32_t>(inner * shown / std::max<size_t>(1, levels)),
                    h - 2 * scale, Pixel(fill));
        return canvas.Take();
    } else if (kind == "lane") {
        canvas.Fill(0, 0, w, h, Pixel(0x404040));
        for (int32_t y = 0; y < h; y += 6 * scale)
            canvas.Fill(w / 2 - scale, y, w / 2 + scale, y + 3 * scale, Pixel(rgb));
        return canvas.Take();
    } else if (kind == "spinner") {
        // One frame of a busy animation: the hand turns by a step per id.
        const double r = std::min(w, h) / 2.0;
        canvas.Disc(w / 2.0, h / 2.0, r, scale, Shade(rgb, 50), rgb);
        const double turn = 2 * 3.14159265358979 * static_cast<double>(index) /
                            static_cast<double>(drawing.ids.size());
        for (double t = 0; t < r - 2 * scale; t += 0.5) {
            const double x = w / 2.0 + t * std::sin(turn), y = h / 2.0 - t * std::cos(turn);
            canvas.Fill(static_cast<int32_t>(x) - scale / 2, static_cast<int32_t>(y) - scale / 2,
                        static_cast<int32_t>(x) - scale / 2 + scale,
                        static_cast<int32_t>(y) - scale / 2 + scale, Pixel(0x202020));
        }
    }
    // A single sign (a "?" or "+") is drawn large where it fits.
    const bool large = label.size() == 1 && PixelTextHeight(2 * scale) * 3 <= h * 2;
    if (!label.empty()) canvas.Label(label, w / 2, h / 2, large ? 2 * scale : scale, ink);
    return canvas.Take();
}

bool ParseKitTexts(std::string_view text, std::vector<std::pair<int32_t, std::string>>& out,
                   std::string& error) {
    out.clear();
    std::set<int32_t> seen;
    const std::vector<std::string_view> lines = Lines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.empty() || line.front() == '#') continue;
        const size_t tab = line.find('\t');
        bool ok = false;
        const int32_t id = tab == std::string_view::npos ? 0 : ParseInt(line.substr(0, tab), &ok);
        if (!ok || id < 0 || tab + 1 >= line.size()) {
            error = LineError("en_GB.txt", n + 1, "\"id<TAB>text\" expected");
            return false;
        }
        if (!seen.insert(id).second) {
            error = LineError("en_GB.txt", n + 1, "id " + std::to_string(id) + " twice");
            return false;
        }
        out.emplace_back(id, std::string(line.substr(tab + 1)));
    }
    return true;
}

bool ApplyKitNightColours(std::string_view text, std::vector<KitDrawing>& drawings,
                          std::string& error) {
    const std::vector<std::string_view> lines = Lines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string_view> words = Words(lines[n]);
        if (words.empty() || words[0].front() == '#') continue;
        bool okDay = false, okNight = false;
        const uint32_t day = words.size() == 3 ? ParseHex(words[1], &okDay) : 0;
        const uint32_t night = words.size() == 3 ? ParseHex(words[2], &okNight) : 0;
        if (!okDay || !okNight || words[1].size() != 6 || words[2].size() != 6) {
            error = LineError("night.txt", n + 1, "kind, day colour and night colour expected");
            return false;
        }
        bool used = false;
        for (KitDrawing& drawing : drawings) {
            if (drawing.kind != words[0] || drawing.colour != day) continue;
            drawing.colour = night;
            if (drawing.kind == "frame" || drawing.kind == "face") drawing.rim = day;
            used = true;
        }
        // A colour the day's pictures no longer have would keep a picture
        // bright by night unnoticed.
        if (!used) {
            error = LineError("night.txt", n + 1, "no " + std::string(words[0]) + " of that colour");
            return false;
        }
    }
    return true;
}

namespace {

// A skin of the kit's layouts with the drawings and the fonts given.
bool BuildSkin(const std::vector<KitDrawing>& drawings, std::string_view styles,
               std::vector<uint8_t>& out, std::string& error) {
    const std::string_view layout = KitSourceText("layout.txt");
    if (styles.empty() || layout.empty()) {
        error = "the kit's styles or layout text is missing";
        return false;
    }
    PackArchiveWriter skin;
    skin.Add("\\styles", styles);
    for (const KitLayout& kit : kKitLayouts) {
        skin.Add("Layout\\" + std::to_string(kit.id), KitLayoutText(kit));
    }
    std::set<int32_t> drawn;
    for (const KitImageFolder& folder : kKitImageFolders) {
        for (const KitDrawing& drawing : drawings) {
            for (size_t i = 0; i < drawing.ids.size(); ++i) {
                if (folder.scale == kKitImageFolders[0].scale &&
                    !drawn.insert(drawing.ids[i]).second) {
                    error = "images.txt: id " + std::to_string(drawing.ids[i]) + " drawn twice";
                    return false;
                }
                skin.Add(
                    PictureName(folder.name, drawing.ids[i]),
                    EncodeCompactPng(DrawKitImage(drawing, i, folder.scale),
                                     drawing.width * folder.scale, drawing.height * folder.scale));
            }
        }
    }
    out = skin.Build();
    return true;
}

}  // namespace

bool BuildKitSkin(std::vector<uint8_t>& out, std::string& error) {
    std::vector<KitDrawing> drawings;
    if (!ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) return false;
    return BuildSkin(drawings, KitSourceText("styles.txt"), out, error);
}

bool BuildKitNightSkin(std::vector<uint8_t>& out, std::string& error) {
    std::vector<KitDrawing> drawings;
    if (!ParseKitDrawings(KitSourceText("images.txt"), drawings, error) ||
        !ApplyKitNightColours(KitSourceText("night.txt"), drawings, error)) {
        return false;
    }
    return BuildSkin(drawings, KitSourceText("styles-night.txt"), out, error);
}

bool BuildKitLanguage(std::vector<uint8_t>& out, std::string& error) {
    std::vector<std::pair<int32_t, std::string>> texts;
    if (!ParseKitTexts(KitSourceText("en_GB.txt"), texts, error)) return false;
    TextPackageWriter language(kLanguageCode, kLanguageName);
    for (const auto& [id, text] : texts) language.Add(static_cast<uint32_t>(id), text);
    out = language.Build();
    return true;
}

bool BuildKitSplash(std::vector<uint8_t>& out, std::string& error) {
    std::string script;
    for (std::string_view line : Lines(KitSourceText("animinfo.txt"))) {
        if (line.empty()) continue;
        const std::vector<std::string_view> words = Words(line);
        bool ok = words.size() == 3;
        for (size_t i = 0; ok && i < words.size(); ++i) ParseInt(words[i], &ok);
        if (!ok) {
            error =
                "animinfo.txt: \"picture delay fade\" expected in \"" + std::string(line) + "\"";
            return false;
        }
        script.append(line).append("\r\n");
    }
    if (script.empty()) {
        error = "animinfo.txt is empty";
        return false;
    }
    PackArchiveWriter splash;
    splash.Add("\\animinfo", script);
    for (const char* folder : kKitSplashFolders) {
        int32_t width = 0, height = 0;
        std::sscanf(folder, "PNG%dX%d", &width, &height);
        for (int32_t picture : kKitSplashPictures) {
            splash.Add(PictureName(folder, picture),
                       EncodeCompactPng(DrawSplash(picture, width, height), width, height));
        }
    }
    out = splash.Build();
    return true;
}

bool WriteKit(const std::string& programFolder, std::string& error) {
    struct Product {
        bool (*build)(std::vector<uint8_t>&, std::string&);
        std::string path;
    };
    const Product products[] = {
        {BuildKitSkin, programFolder + "\\skins\\" + kKitSkinName},
        {BuildKitNightSkin, programFolder + "\\skins\\" + kKitNightSkinName},
        {BuildKitLanguage, programFolder + "\\" + kKitLanguageFile},
        {BuildKitSplash, programFolder + "\\" + kKitSplashFile},
    };
    for (const Product& product : products) {
        std::vector<uint8_t> bytes;
        if (!product.build(bytes, error)) return false;
        if (WriteWholeFile(product.path, bytes.data(), bytes.size()) != 0) {
            error = "cannot write " + product.path;
            return false;
        }
    }
    return true;
}

// Small drawing targets for the rasteriser and drawer tests: pixels and a
// depth buffer over vectors, pictures of a region as text, and point lists
// built from coordinate lists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "graphics/PointList.h"
#include "graphics/RasterTarget.h"

struct RasterCanvas {
    RasterCanvas(int32_t width, int32_t height, uint32_t background = 0)
        : pixels(static_cast<size_t>(width) * height, background),
          depth(static_cast<size_t>(width) * height, 0xFFFFFFFFu) {
        target.width = width;
        target.height = height;
        target.stride = width * 4;
        target.bitsPerPixel = 32;
        target.pixels = pixels.data();
    }

    uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * target.width + x];
    }
    uint32_t DepthAt(int32_t x, int32_t y) const {
        return depth[static_cast<size_t>(y) * target.width + x];
    }

    // Rows y0..y1 of columns x0..x1, one character per pixel: the legend's
    // character for its colour, '?' for a colour not in the legend.
    std::vector<std::string> Picture(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                     const std::map<uint32_t, char>& legend) const {
        std::vector<std::string> rows;
        for (int32_t y = y0; y <= y1; ++y) {
            std::string row;
            for (int32_t x = x0; x <= x1; ++x) {
                auto it = legend.find(At(x, y));
                row += it == legend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::vector<uint32_t> pixels;
    std::vector<uint32_t> depth;
    RasterTarget target;
};

// Point lists over owned coordinate vectors, and a set over all of them.
class Lists {
public:
    Lists(std::initializer_list<std::vector<int32_t>> coords) : coords_(coords) {
        lists_.resize(coords_.size());
        for (size_t i = 0; i < coords_.size(); ++i) {
            lists_[i].count = static_cast<int32_t>(coords_[i].size() / 2);
            lists_[i].points = coords_[i].data();
            pointers_.push_back(&lists_[i]);
        }
        set_.count = static_cast<int32_t>(pointers_.size());
        set_.lists = pointers_.data();
    }
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;

    const PointListSet& Set() const { return set_; }
    const PointList& List(size_t i) const { return lists_[i]; }

private:
    std::vector<std::vector<int32_t>> coords_;
    std::vector<PointList> lists_;
    std::vector<PointList*> pointers_;
    PointListSet set_;
};

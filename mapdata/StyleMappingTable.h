#pragma once

#include <cstdint>
#include <map>
#include <set>

// A {min, max} zoom range, both ends inclusive.
struct ZoomRange {
    int32_t min = 0;
    int32_t max = 0;

    bool Contains(int32_t zoom) const { return min <= zoom && zoom <= max; }
    friend bool operator==(const ZoomRange&, const ZoomRange&) = default;
};

// Zoom ranges by visibility category (the id of a zoom definition).
using ZoomRangeMap = std::map<int32_t, ZoomRange>;

// One style-mapping rule of a layer: at the zoom range of its visibility
// category, objects whose category bit is in the mask are drawn with styleId.
struct StyleRule {
    int32_t visCat = 0;
    int32_t styleId = 0;
    bool flagA = false;
    bool flagB = false;
    bool flagC = true;
    int32_t categoryMask = -1;  // bit k: objects of category k; -1 all

    // Of the three flags of a mapping line, the third (on unless written) says
    // whether the rule is enabled and the first whether its objects are
    // labelled.
    bool Enabled() const { return flagC; }
    bool Labelled() const { return flagA; }

    // Rules are ordered by visibility category, then by mask, both signed;
    // two rules equal in both are the same rule.
    friend bool operator<(const StyleRule& a, const StyleRule& b) {
        if (a.visCat != b.visCat) return a.visCat < b.visCat;
        return a.categoryMask < b.categoryMask;
    }
};

// Rules by object kind (the style key).
using StyleRuleMap = std::map<int32_t, std::set<StyleRule>>;

// A road of the road layer whose "podtyp" says tunnel is drawn under the
// style key of its kind plus kTunnelStyleKeys when the layer maps any key
// from there on: a map set can then draw its tunnels beneath the surface and
// in a look of their own, while the road keeps its kind, which guidance reads
// as the road's category. Kinds stay below 32, so the keys never meet a kind.
constexpr int32_t kTunnelStyleKeys = 32;
constexpr int32_t kTunnelSubtype = 4;

// A layer's style mappings: which style draws each kind of object at a zoom.
class StyleMappingTable {
public:
    StyleRuleMap rules;
    // The object zoom ranges the rules' categories refer to; not owned. A
    // layer points it at its own object zoom ranges when it takes the table.
    const ZoomRangeMap* zoomTable = nullptr;

    // Adds the rule under the kind; a rule equal in category and mask to one
    // already there is dropped (the first stays).
    void AddRule(int32_t kind, int32_t visCat, int32_t styleId, bool flagA, bool flagB, bool flagC,
                 int32_t categoryMask);
    // The style of an object of that kind at that zoom, or -1: the last rule in
    // set order whose mask has the category's bit and whose category's range
    // holds the zoom. Only the low byte of category counts; 32 and above match
    // nothing.
    int32_t FindStyle(int32_t kind, int32_t zoom, int32_t category) const;
};

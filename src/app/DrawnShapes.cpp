#include "app/DrawnShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// A rectangle ImGui writes as the two triangles (a, b, c) and (a, c, d), corners clockwise from the
// top left, as it does for glyphs and plain filled rectangles.
struct Quad {
    ImVec2 min, max;
    ImVec2 uvMin, uvMax;
    ImU32 colour = 0;
};

std::optional<Quad> QuadAt(const ImDrawList& list, const ImDrawIdx* index, unsigned vertexOffset) {
    const unsigned a = index[0];
    const std::array<unsigned, 6> pattern{a, a + 1, a + 2, a, a + 2, a + 3};
    if (!std::equal(pattern.begin(), pattern.end(), index)) {
        return std::nullopt;
    }
    const ImDrawVert* v = list.VtxBuffer.Data + vertexOffset + a;
    const bool upright = v[0].pos.y == v[1].pos.y && v[1].pos.x == v[2].pos.x && v[2].pos.y == v[3].pos.y &&
                         v[3].pos.x == v[0].pos.x && v[0].pos.x < v[2].pos.x && v[0].pos.y < v[2].pos.y;
    const bool oneColour = v[0].col == v[1].col && v[0].col == v[2].col && v[0].col == v[3].col;
    if (!upright || !oneColour) {
        return std::nullopt;
    }
    return Quad{v[0].pos, v[2].pos, v[0].uv, v[2].uv, v[0].col};
}

// The glyph whose place in the font texture holds the quad's, whole or cut.
const ImFontGlyph* GlyphOf(const Quad& quad, const ImFont& font) {
    for (const ImFontGlyph& glyph : font.Glyphs) {
        if (glyph.Visible && quad.uvMin.x >= glyph.U0 && quad.uvMax.x <= glyph.U1 &&
            quad.uvMin.y >= glyph.V0 && quad.uvMax.y <= glyph.V1) {
            return &glyph;
        }
    }
    return nullptr;
}

// The glyph's ink across, and the height of its line of text when the glyph is whole.
DrawnRect GlyphBox(const Quad& quad, const ImFontGlyph& glyph, const ImFont& font) {
    DrawnRect box{quad.min.x, quad.min.y, quad.max.x, quad.max.y};
    const bool whole = quad.uvMin.x == glyph.U0 && quad.uvMin.y == glyph.V0 && quad.uvMax.x == glyph.U1 &&
                       quad.uvMax.y == glyph.V1;
    if (whole && glyph.Y1 > glyph.Y0) {
        const float scale = (quad.max.y - quad.min.y) / (glyph.Y1 - glyph.Y0);
        box.top = quad.min.y - glyph.Y0 * scale;
        box.bottom = box.top + font.FontSize * scale;
    }
    return box;
}

bool Contains(const Quad& outer, const Quad& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

std::optional<DrawnRect> Clipped(DrawnRect box, const ImVec4& clip) {
    box.left = std::max(box.left, clip.x);
    box.top = std::max(box.top, clip.y);
    box.right = std::min(box.right, clip.z);
    box.bottom = std::min(box.bottom, clip.w);
    if (box.left >= box.right || box.top >= box.bottom) {
        return std::nullopt;
    }
    return box;
}

// A glyph cut by a frame keeps only part of its place in the font texture; one cut by its clip
// rectangle reaches past it.
bool CutShort(const Quad& quad, const ImFontGlyph& glyph, const ImVec4& clip) {
    const bool across =
        quad.uvMin.x > glyph.U0 || quad.uvMax.x < glyph.U1 || quad.min.x < clip.x || quad.max.x > clip.z;
    const bool top = quad.uvMin.y > glyph.V0 && quad.min.y > clip.y;
    const bool bottom = quad.uvMax.y < glyph.V1 && quad.max.y < clip.w;
    return across || top || bottom;
}

std::array<ImU32, 4> GrabColours() {
    const ImGuiStyle& style = ImGui::GetStyle();
    std::array<ImU32, 4> colours{};
    size_t next = 0;
    for (const ImGuiCol colour : {ImGuiCol_SliderGrab, ImGuiCol_SliderGrabActive}) {
        for (const float alpha : {style.Alpha, style.Alpha * style.DisabledAlpha}) {
            ImVec4 shade = style.Colors[colour];
            shade.w *= alpha;
            colours[next++] = ImGui::ColorConvertFloat4ToU32(shade);
        }
    }
    return colours;
}

// Joins the glyphs of one text: the next glyph in drawing order, in the same colour on the same
// line, right of the last one and no further than a letter's height from it. A text drawn over
// another starts left of the last glyph and so makes a run of its own.
class TextRuns {
  public:
    explicit TextRuns(std::vector<DrawnRect>& runs) : runs_(runs) {}

    void add(const DrawnRect& box, ImU32 colour, float gapLimit) {
        if (!runs_.empty() && colour == colour_ && continues(runs_.back(), box, gapLimit)) {
            runs_.back().right = std::max(runs_.back().right, box.right);
            return;
        }
        runs_.push_back(box);
        colour_ = colour;
    }

  private:
    static bool continues(const DrawnRect& run, const DrawnRect& box, float gapLimit) {
        constexpr float kSameLine = 0.5f;
        return std::abs(box.top - run.top) < kSameLine && std::abs(box.bottom - run.bottom) < kSameLine &&
               box.left >= run.right && box.left - run.right <= gapLimit;
    }

    std::vector<DrawnRect>& runs_;
    ImU32 colour_ = 0;
};

} // namespace

DrawnShapes ReadDrawnShapes(const ImGuiWindow& window, const ImFont& font) {
    const ImDrawList& list = *window.DrawList;
    DrawnShapes shapes;
    TextRuns runs(shapes.texts);
    const std::array<ImU32, 4> grabColours = GrabColours();
    const ImVec2 white = font.ContainerAtlas->TexUvWhitePixel;
    std::optional<Quad> lastPlain;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
        for (unsigned i = 0; i + 6 <= command.ElemCount;) {
            const std::optional<Quad> quad = QuadAt(list, indices + i, command.VtxOffset);
            if (!quad) {
                i += 3; // one triangle of some other shape
                continue;
            }
            i += 6;
            const bool plain = quad->uvMin.x == white.x && quad->uvMin.y == white.y &&
                               quad->uvMax.x == white.x && quad->uvMax.y == white.y;
            if (plain &&
                std::find(grabColours.begin(), grabColours.end(), quad->colour) != grabColours.end()) {
                // A slider draws its frame, then the grab inside it: the grab can go anywhere in the frame.
                const Quad& reach = lastPlain && Contains(*lastPlain, *quad) ? *lastPlain : *quad;
                if (auto grab =
                        Clipped({reach.min.x, reach.min.y, reach.max.x, reach.max.y}, command.ClipRect)) {
                    shapes.grabs.push_back(*grab);
                }
            } else if (plain) {
                lastPlain = quad;
            } else if (const ImFontGlyph* glyph = plain ? nullptr : GlyphOf(*quad, font)) {
                const DrawnRect box = GlyphBox(*quad, *glyph, font);
                if (auto visible = Clipped(box, command.ClipRect)) {
                    runs.add(*visible, quad->colour, box.bottom - box.top);
                    if (CutShort(*quad, *glyph, command.ClipRect)) {
                        shapes.cuts.push_back(*visible);
                    }
                }
            }
        }
    }
    if (window.DC.CursorMaxPos.x > window.WorkRect.Max.x) {
        shapes.cuts.push_back({window.WorkRect.Max.x, window.DC.CursorStartPos.y, window.DC.CursorMaxPos.x,
                               window.DC.CursorMaxPos.y});
    }
    return shapes;
}

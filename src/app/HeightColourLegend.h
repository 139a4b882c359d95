#pragma once
// The height-colour mode's legend: the colour ramp of the fragment shader's heightColour, read from
// the shader source itself so the legend always shows what is drawn, with the heights each colour
// stands for in map units and, times the height scale, in scene units.
#include <array>
#include <optional>
#include <string>
#include <vector>

struct RampStop {
    std::array<float, 3> colour;
    float from; // the colour starts to blend in at this map height
    float to;   // and is reached here
};

class HeightColourLegend {
  public:
    // The base colour then every blended stop, or nothing when the source holds no ramp.
    static std::optional<std::vector<RampStop>> rampFromShader(const std::string& source);

    explicit HeightColourLegend(std::vector<RampStop> ramp) : ramp_(std::move(ramp)) {}
    // Draws into the current ImGui frame at the lower-left corner of a view of the given height.
    void draw(float viewHeight, float heightScale) const;

  private:
    std::vector<RampStop> ramp_;
};

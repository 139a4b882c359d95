// Writes the four built-in source pictures, 16-bit greyscale PNGs named after their popup titles:
//   make_pictures <output folder>
#include "Noise.h"
#include "PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using HeightFunction = std::function<float(float u, float v)>;

struct Picture {
    const char* name;
    int size;
    HeightFunction height; // u, v in [0, 1): column and row over the side; row 0 is the top row
    float low, high;       // the samples are stretched onto this range
};

struct Point {
    float u, v;
};

// Samples at pixel centres.
std::vector<float> Render(int size, const HeightFunction& height) {
    std::vector<float> samples(static_cast<size_t>(size) * size);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            samples[static_cast<size_t>(i) * size + j] = height((j + 0.5f) / size, (i + 0.5f) / size);
        }
    }
    return samples;
}

// Stretches the samples linearly onto [low, high].
void Normalise(std::vector<float>& samples, float low, float high) {
    auto [minimum, maximum] = std::minmax_element(samples.begin(), samples.end());
    float from = *minimum;
    float range = std::max(*maximum - from, 1e-6f);
    for (float& s : samples) {
        s = low + (high - low) * (s - from) / range;
    }
}

Point Warp(float u, float v, float amount, uint32_t seed) {
    FractalParameters p{3, 4, 0.5f, seed};
    return {u + amount * FractalNoise(u, v, p), v + amount * FractalNoise(u + 0.37f, v + 0.71f, p)};
}

float DistanceToSegment(Point p, Point a, Point b) {
    float abU = b.u - a.u, abV = b.v - a.v;
    float t =
        std::clamp(((p.u - a.u) * abU + (p.v - a.v) * abV) / (abU * abU + abV * abV + 1e-12f), 0.0f, 1.0f);
    float du = p.u - (a.u + t * abU), dv = p.v - (a.v + t * abV);
    return std::sqrt(du * du + dv * dv);
}

float DistanceToPath(Point p, const std::vector<Point>& path) {
    float best = 1e9f;
    for (size_t k = 1; k < path.size(); ++k) {
        best = std::min(best, DistanceToSegment(p, path[k - 1], path[k]));
    }
    return best;
}

// A meandering river course from `from` to `to`, swinging sideways with noise.
std::vector<Point> RiverPath(Point from, Point to, float swing, uint32_t seed) {
    std::vector<Point> path;
    const int segments = 96;
    float du = to.u - from.u, dv = to.v - from.v;
    float length = std::sqrt(du * du + dv * dv);
    for (int k = 0; k <= segments; ++k) {
        float t = static_cast<float>(k) / segments;
        // Vanishes at both ends so that the course really starts and ends where asked.
        float offset = swing * std::sin(3.14159265f * t) *
                       (std::sin(t * 9.0f + seed) + 0.5f * FractalNoise(t, 0.5f, {4, 3, 0.5f, seed}));
        path.push_back({from.u + t * du - offset * dv / length, from.v + t * dv + offset * du / length});
    }
    return path;
}

// Ridged multifractal ranges over a warped plane: sharp crests, deep smooth valleys.
float Mountains(float u, float v) {
    Point w = Warp(u, v, 0.1f, 11);
    float ridges = RidgedNoise(w.u, w.v, {2, 9, 0.5f, 7});
    float massif = 0.5f + 0.5f * FractalNoise(u, v, {2, 4, 0.5f, 5});
    return std::pow(ridges, 1.6f) * (0.4f + 0.9f * massif);
}

// A volcanic cone with a summit crater and eroded gullies on a hilly island in open sea.
float Island(float u, float v) {
    Point w = Warp(u, v, 0.07f, 21);
    float du = w.u - 0.5f, dv = w.v - 0.52f;
    float d = std::sqrt(du * du + dv * dv);
    const float craterRadius = 0.06f;
    auto cone = [](float r) { return std::pow(std::max(0.0f, 1.0f - r / 0.3f), 1.4f); };
    float volcano = d < craterRadius
                        ? cone(craterRadius) - 0.25f * (1.0f - (d / craterRadius) * (d / craterRadius))
                        : cone(d);
    float coast = d + 0.07f * FractalNoise(u, v, {4, 5, 0.55f, 27});
    float shelf = 0.25f * (1.0f - Smoothstep(0.2f, 0.42f, coast));
    float gullies = 0.15f * (RidgedNoise(u, v, {6, 5, 0.5f, 23}) - 0.45f) * Smoothstep(0.0f, 0.4f, volcano);
    float lowland = 0.08f * FractalNoise(u, v, {6, 5, 0.5f, 29}) * (1.0f - Smoothstep(0.1f, 0.5f, volcano));
    float land = volcano + shelf + gullies + lowland - 0.12f;
    // Land rises from just above sea level; the sea floor falls away gently offshore.
    return land > 0.0f ? 0.12f + 0.85f * land : std::max(0.0f, 0.12f + 0.5f * land);
}

// A plateau cut by a meandering gorge with stepped walls and a side canyon.
float Canyon(float u, float v) {
    static const std::vector<Point> river = RiverPath({0.35f, -0.05f}, {0.62f, 1.05f}, 0.12f, 31);
    static const std::vector<Point> tributary =
        RiverPath({1.05f, 0.25f}, river[river.size() * 45 / 100], 0.06f, 37);
    Point w = Warp(u, v, 0.02f, 39);
    float jitter = 0.03f * FractalNoise(u, v, {6, 5, 0.55f, 41});
    float d = std::min(DistanceToPath(w, river), 1.4f * DistanceToPath(w, tributary)) + jitter;
    float depth = 1.0f - Smoothstep(0.012f, 0.15f, d);
    // Benches with steep risers between them.
    const float steps = 5.0f;
    float step = std::floor(depth * steps);
    float terraced = (step + Smoothstep(0.6f, 1.0f, depth * steps - step)) / steps;
    float mesas = 0.12f * Smoothstep(0.45f, 0.6f, 0.5f + 0.5f * FractalNoise(u, v, {4, 4, 0.5f, 45}));
    float plateau = 0.7f + mesas + 0.06f * FractalNoise(u, v, {3, 7, 0.6f, 43}) - 0.1f * u;
    // The river bed falls steadily downstream, so water fills the whole course.
    float riverBed = 0.1f - 0.04f * v;
    return plateau + (riverBed - plateau) * terraced;
}

// Gentle rolling hills with a few hollows.
float Hills(float u, float v) {
    Point w = Warp(u, v, 0.04f, 51);
    float n = FractalNoise(w.u, w.v, {3, 6, 0.42f, 53});
    return 0.5f + 0.5f * n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <output folder>\n");
        return 2;
    }
    // Entry 0 is the picture the viewer starts with.
    const Picture pictures[] = {
        {"Mountains", 256, Mountains, 0.02f, 1.0f},
        {"Island", 256, Island, 0.02f, 0.97f},
        {"Canyon", 256, Canyon, 0.04f, 0.66f},
        {"Hills", 128, Hills, 0.05f, 0.7f},
    };
    for (const Picture& picture : pictures) {
        std::vector<float> samples = Render(picture.size, picture.height);
        Normalise(samples, picture.low, picture.high);
        std::string path = std::string(argv[1]) + "/" + picture.name + ".png";
        if (!WriteGreyPng16(path, picture.size, picture.size, samples)) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

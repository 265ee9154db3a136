#pragma once

#include <array>
#include <cstdint>

// Perceptual colour comparison for the picture importer: sRGB to CIE L*a*b* (D65) and the CIEDE2000
// colour difference, which ranks how different two colours look far better than a distance in RGB
// (it weighs lightness, chroma and hue as the eye does, and bends the blues right).
struct Lab {
    double L = 0, a = 0, b = 0;
};

Lab LabFromSrgb(uint8_t r, uint8_t g, uint8_t b);
Lab LabFromSrgb(double r, double g, double b);  // components 0..255, fractional

// CIEDE2000 with kL = kC = kH = 1. About 1 is the smallest difference people see; 2.3 is a "just
// noticeable" step; 10 and above reads as another colour.
double DeltaE2000(const Lab& x, const Lab& y);

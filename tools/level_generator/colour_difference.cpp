/*
 * Turns two sRGB colours into one number for how different they look. LabFromSrgb undoes the sRGB
 * curve, mixes the channels into XYZ, divides by the white point and bends the result into L, a
 * and b. DeltaE2000 takes two such values, corrects a, and combines the lightness, chroma and hue
 * differences, each divided by its own weight.
 */
#include "colour_difference.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Linear(double c) {
    c /= 255.0;
    // Near black the curve is a straight line; above it a power. 128 becomes about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LabF(double t) {
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    // The line meets the cube root at e, where both give 6/29.
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double Degrees(double radians) {
    return radians * 180.0 / kPi;
}
double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

}  // namespace

Lab LabFromSrgb(uint8_t r, uint8_t g, uint8_t b) {
    // The casts pick the double overload; without them this would call itself.
    return LabFromSrgb(static_cast<double>(r), static_cast<double>(g), static_cast<double>(b));
}

Lab LabFromSrgb(double r, double g, double b) {
    const double R = Linear(r), G = Linear(g), B = Linear(b);
    // sRGB primaries, D65 white.
    const double X = (0.4124564 * R + 0.3575761 * G + 0.1804375 * B) / 0.95047;
    const double Y = (0.2126729 * R + 0.7151522 * G + 0.0721750 * B) / 1.00000;
    const double Z = (0.0193339 * R + 0.1191920 * G + 0.9503041 * B) / 1.08883;
    const double fx = LabF(X), fy = LabF(Y), fz = LabF(Z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double DeltaE2000(const Lab& x, const Lab& y) {
    const double C1 = std::hypot(x.a, x.b), C2 = std::hypot(y.a, y.b);
    const double Cm = (C1 + C2) / 2.0;
    const double Cm7 = std::pow(Cm, 7.0);
    // Near 0.5 for greys and near 0 for vivid colours, so a is stretched most where chroma is low.
    const double G = 0.5 * (1.0 - std::sqrt(Cm7 / (Cm7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + G) * x.a, a2 = (1.0 + G) * y.a;
    const double c1 = std::hypot(a1, x.b), c2 = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0) return 0.0;
        double h = Degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);

    const double dL = y.L - x.L;
    const double dC = c2 - c1;
    double dh = 0.0;
    if (c1 * c2 != 0.0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 degrees the raw -340 becomes 20.
        if (dh > 180.0) dh -= 360.0;
        if (dh < -180.0) dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(c1 * c2) * std::sin(Radians(dh / 2.0));

    const double Lm = (x.L + y.L) / 2.0;
    const double cm = (c1 + c2) / 2.0;
    // A grey has hue 0, so with one grey the plain sum is the other colour's hue.
    double hm = h1 + h2;
    if (c1 * c2 != 0.0) {
        // Hues 350 and 20 lie more than 180 apart, so their mean is (370 - 360) / 2 = 5, not 185.
        if (std::abs(h1 - h2) <= 180.0)
            hm = (h1 + h2) / 2.0;
        else
            hm = (h1 + h2 < 360.0) ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
    }
    const double T = 1.0 - 0.17 * std::cos(Radians(hm - 30.0)) + 0.24 * std::cos(Radians(2.0 * hm)) +
                     0.32 * std::cos(Radians(3.0 * hm + 6.0)) - 0.20 * std::cos(Radians(4.0 * hm - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((hm - 275.0) / 25.0, 2.0));
    const double cm7 = std::pow(cm, 7.0);
    const double Rc = 2.0 * std::sqrt(cm7 / (cm7 + std::pow(25.0, 7.0)));
    const double Sl = 1.0 + 0.015 * std::pow(Lm - 50.0, 2.0) / std::sqrt(20.0 + std::pow(Lm - 50.0, 2.0));
    const double Sc = 1.0 + 0.045 * cm;
    const double Sh = 1.0 + 0.015 * cm * T;
    const double Rt = -std::sin(Radians(2.0 * dTheta)) * Rc;
    const double l = dL / Sl, c = dC / Sc, h = dH / Sh;
    // The Rt term couples chroma and hue, mostly around hue 275, where dTheta peaks.
    return std::sqrt(l * l + c * c + h * h + Rt * c * h);
}

// Inclusive ranges with a current value, filled by the scenes as tuning values: a random pick
// within the range, clamping and a between test. Both ends always belong to the range.
#pragma once

struct Range_Int {
    int from = 0;
    int to = 0;
    int current = 0;

    Range_Int() = default;
    Range_Int(int from_, int to_) : from(from_), to(to_) {}

    // current = a uniform integer in [from, to] from the shared generator; returns it.
    int Randomize();
    int Clamp(int i) const { return i < from ? from : (i > to ? to : i); }
    bool IsBetween(int i) const { return from <= i && i <= to; }
};

struct Range_Float {
    float from = 0;
    float to = 0;
    float current = 0;

    Range_Float() = default;
    Range_Float(float from_, float to_) : from(from_), to(to_) {}

    // current = a uniform float in [from, to] from the shared generator; returns it.
    float Randomize();
    float Clamp(float f) const { return f < from ? from : (f > to ? to : f); }
    bool IsBetween(float f) const { return from <= f && f <= to; }
};

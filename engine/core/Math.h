// Small value types of the engine: 2- and 3-vectors, colours, rectangles and the 4×4 matrix
// used for transforms. Plain structs, all arithmetic inline.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
// The trigonometric functions take radians while the angles passed to trs are in degrees: 90
// becomes about 1.5708.
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares components exactly, so values that differ only by rounding are unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // A length of 1e-12 or less gives the zero vector instead of a division by almost nothing. (3,
    // 4) has length 5 and becomes (0.6, 0.8).
    Vec2 normalized() const { const float l = length(); return l > 1e-12f ? Vec2{x / l, y / l} : Vec2{}; }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    // t is not clamped: values outside 0..1 extrapolate beyond a or b.
    static constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed where a Vec3 is expected and lands at z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const { const float l = length(); return l > 1e-12f ? *this / l : Vec3{}; }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    static constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    // Multiplies component by component; this is neither a dot nor a cross product.
    static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
};

// Linear colour with components in 0..1.
struct Color {
    // The default is opaque white, the neutral value for operator*: multiplying by it changes
    // nothing.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Alpha is multiplied too, and results are not clamped to 0..1.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // 0xRRGGBB or 0xRRGGBBAA style literal helpers.
    static constexpr Color rgb(uint32_t hex) {
        // Bits above the low 24 are ignored and alpha is always 1: 0xFF8000 gives (1, 0.502, 0,
        // 1).
        return {((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, 1};
    }
    static constexpr Color rgba(uint32_t hex) {
        // Alpha sits in the lowest byte, so all eight digits are needed. A six-digit 0xFF8000
        // would be read as 0x00FF8000: red 0, green 1, blue 0.502, alpha 0.
        return {((hex >> 24) & 0xFF) / 255.0f, ((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f,
                (hex & 0xFF) / 255.0f};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // Hue, saturation, value in 0..1.
    static Color hsv(float h, float s, float v, float a = 1) {
        // Wraps the hue into one turn, so 1.25 becomes 0.25 and -0.25 becomes 0.75.
        h = h - std::floor(h);
        // c is the spread between the strongest and weakest channel, x the middle channel's share,
        // and m the amount added to all three so that the strongest reaches v. With h = 0.25 and s
        // = v = 1: hp = 1.5, c = 1, x = 0.5, m = 0.
        const float c = v * s, hp = h * 6.0f, x = c * (1 - std::fabs(std::fmod(hp, 2.0f) - 1)), m = v - c;
        float r = 0, g = 0, b = 0;
        // Each sixth of the turn has its own strongest and middle channel; the third stays 0. hp =
        // 1.5 falls in the second sixth, giving (0.5, 1, 0).
        if (hp < 1) { r = c; g = x; } else if (hp < 2) { r = x; g = c; } else if (hp < 3) { g = c; b = x; }
        else if (hp < 4) { g = x; b = c; } else if (hp < 5) { r = x; b = c; } else { r = c; b = x; }
        return {r + m, g + m, b + m, a};
    }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    // The left and top-of-range tests differ on purpose: x and y are inside, x + width and y +
    // height are outside. Rectangles that share an edge therefore never both claim a point on it,
    // and one with zero width or height contains nothing.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Unclamped, unlike inverseLerp: lerp(10, 20, 1.5) is 25.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends return 0 rather than dividing by zero. A descending range works as well: a = 10, b =
// 0, v = 2.5 gives -7.5 / -10 = 0.75.
inline float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }

// Column-major 4×4 affine matrix: m[col][row].
struct Mat4 {
    // Each inner brace is a column, not a row; the translation lives in m[3]. The default value is
    // the identity.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 identity() { return {}; }

    // The product applies o first and this matrix second, so a parent's matrix belongs on the left
    // of its child's.
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                r.m[c][row] = m[0][row] * o.m[c][0] + m[1][row] * o.m[c][1] + m[2][row] * o.m[c][2] +
                              m[3][row] * o.m[c][3];
        return r;
    }
    // Treats p as having a fourth component of 1, which is what adds the translation. The bottom
    // row is not read and there is no perspective divide.
    Vec3 transformPoint(Vec3 p) const {
        return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
    }
    // Leaves the translation out, as suits directions and offsets. Scale still applies, so a unit
    // vector may not stay one.
    Vec3 transformVector(Vec3 v) const {
        return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
                m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
    }
    Vec3 translation() const { return {m[3][0], m[3][1], m[3][2]}; }

    // Translation × rotation (Euler degrees, applied Z, then X, then Y) × scale.
    static Mat4 trs(Vec3 t, Vec3 eulerDeg, Vec3 s);
    // Inverse of an affine matrix (the 3×3 part must be invertible).
    Mat4 inverseAffine() const;
};

inline Mat4 Mat4::trs(Vec3 t, Vec3 e, Vec3 s) {
    const float cx = std::cos(e.x * kDegToRad), sx = std::sin(e.x * kDegToRad);
    const float cy = std::cos(e.y * kDegToRad), sy = std::sin(e.y * kDegToRad);
    const float cz = std::cos(e.z * kDegToRad), sz = std::sin(e.z * kDegToRad);
    // R = Ry * Rx * Rz
    const float r00 = cy * cz + sy * sx * sz, r01 = -cy * sz + sy * sx * cz, r02 = sy * cx;
    const float r10 = cx * sz, r11 = cx * cz, r12 = -sx;
    const float r20 = -sy * cz + cy * sx * sz, r21 = sy * sz + cy * sx * cz, r22 = cy * cx;
    Mat4 r;
    // Each rotation column is multiplied by one scale factor, so scaling acts along the object's
    // own axes before the rotation. With t = (5, 0, 0), a Z angle of 90 and scale 2, the point (1,
    // 0, 0) goes to (2, 0, 0), then (0, 2, 0), then (5, 2, 0).
    r.m[0][0] = r00 * s.x; r.m[0][1] = r10 * s.x; r.m[0][2] = r20 * s.x; r.m[0][3] = 0;
    r.m[1][0] = r01 * s.y; r.m[1][1] = r11 * s.y; r.m[1][2] = r21 * s.y; r.m[1][3] = 0;
    r.m[2][0] = r02 * s.z; r.m[2][1] = r12 * s.z; r.m[2][2] = r22 * s.z; r.m[2][3] = 0;
    r.m[3][0] = t.x; r.m[3][1] = t.y; r.m[3][2] = t.z; r.m[3][3] = 1;
    return r;
}

inline Mat4 Mat4::inverseAffine() const {
    // The letters name the 3×3 part row by row, hence the column index runs along each line.
    const float a = m[0][0], b = m[1][0], c = m[2][0];
    const float d = m[0][1], e = m[1][1], f = m[2][1];
    const float g = m[0][2], h = m[1][2], i = m[2][2];
    // Cofactors of the first row; they give the determinant and are reused as the first column of
    // the inverse.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // Keeps the reciprocal finite for a determinant at or near zero; the result is then not a true
    // inverse.
    if (std::fabs(det) < 1e-20f) det = 1e-20f;
    const float inv = 1.0f / det;
    Mat4 r;
    r.m[0][0] = A * inv; r.m[1][0] = -(b * i - c * h) * inv; r.m[2][0] = (b * f - c * e) * inv;
    r.m[0][1] = B * inv; r.m[1][1] = (a * i - c * g) * inv; r.m[2][1] = -(a * f - c * d) * inv;
    r.m[0][2] = C * inv; r.m[1][2] = -(a * h - b * g) * inv; r.m[2][2] = (a * e - b * d) * inv;
    const Vec3 t = translation();
    // Undoing p * M + t means subtracting the inverse applied to t. transformVector reads only the
    // 3×3 part, so r's translation may still be unset here. With scale 2 and translation 4 on x,
    // nt.x is 2 and the inverse maps 6 to 3 - 2 = 1.
    const Vec3 nt = r.transformVector(t);
    r.m[3][0] = -nt.x; r.m[3][1] = -nt.y; r.m[3][2] = -nt.z;
    return r;
}

}  // namespace engine

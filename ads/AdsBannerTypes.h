// The size and position of a banner advert as the game asks for it.
#pragma once

#include <string>

namespace Quillon::Utils {

// A banner's size: width and height (density-independent units) and a description. A size
// made from a description (a preset) has width and height 0 and lets the network choose.
class AdsBannerSize {
public:
    AdsBannerSize(int width, int height) : width(width), height(height), description("CUSTOM") {}
    explicit AdsBannerSize(std::string description) : description(std::move(description)) {}

    int Width() const { return width; }
    int Height() const { return height; }
    const std::string& Description() const { return description; }

    static const AdsBannerSize BANNER;
    static const AdsBannerSize LARGE;
    static const AdsBannerSize RECTANGLE;
    static const AdsBannerSize SMART;

private:
    int width = 0;
    int height = 0;
    std::string description;
};

inline const AdsBannerSize AdsBannerSize::BANNER{"BANNER"};
inline const AdsBannerSize AdsBannerSize::LARGE{"LARGE"};
inline const AdsBannerSize AdsBannerSize::RECTANGLE{"RECTANGLE"};
inline const AdsBannerSize AdsBannerSize::SMART{"SMART"};

enum class AdsBannerPosition { TOP = 1, BOTTOM = 2 };

}  // namespace Quillon::Utils

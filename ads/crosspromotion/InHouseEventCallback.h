// The words the cross-promotion plug-in sends back, each equal to its own name.
#pragma once

namespace Quillon::CrossPromotion::InHouseEventCallback {

// Declares the words as inline constexpr pointers, so the translation units that include them
// share one variable per word. Prefixes sort them into Cpro_, fullads_, videoads_ and bannerads_
// groups; the banner group has show, click and close but no init, end or error. Using == on two
// const char* compares addresses, so match a received word by its text, for example through
// std::string.
inline constexpr const char* Cpro_init_fail = "Cpro_init_fail";
inline constexpr const char* Cpro_loaded = "Cpro_loaded";
inline constexpr const char* Cpro_error = "Cpro_error";
inline constexpr const char* Cpro_Request = "Cpro_Request";
inline constexpr const char* fullads_init = "fullads_init";
inline constexpr const char* fullads_show = "fullads_show";
inline constexpr const char* fullads_click = "fullads_click";
inline constexpr const char* fullads_close = "fullads_close";
inline constexpr const char* fullads_end = "fullads_end";
inline constexpr const char* fullads_error = "fullads_error";
inline constexpr const char* videoads_init = "videoads_init";
inline constexpr const char* videoads_show = "videoads_show";
inline constexpr const char* videoads_click = "videoads_click";
inline constexpr const char* videoads_close = "videoads_close";
inline constexpr const char* videoads_end = "videoads_end";
inline constexpr const char* videoads_error = "videoads_error";
inline constexpr const char* bannerads_show = "bannerads_show";
inline constexpr const char* bannerads_click = "bannerads_click";
inline constexpr const char* bannerads_close = "bannerads_close";

}  // namespace Quillon::CrossPromotion::InHouseEventCallback

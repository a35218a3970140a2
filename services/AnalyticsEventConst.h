// The analytics event names. The game raises the advert events (videoads_*, fullads_*,
// bannerads_*) and the song events (song_start, song_end, song_result, song_fail, song_unlock:
// gameplay/GameAnalytics.cpp); the others are kept for the vocabulary.
#pragma once

namespace Quillon::Utils::AnalyticsEventConst {

inline constexpr const char* song_start = "song_start";
inline constexpr const char* song_end = "song_end";
inline constexpr const char* song_result = "song_result";
inline constexpr const char* song_fail = "song_fail";
// A song unlocked (a video, the roulette, a finish suggestion): ours, beside the vocabulary.
inline constexpr const char* song_unlock = "song_unlock";
inline constexpr const char* tutorial = "tutorial";
inline constexpr const char* tutorial_start = "tutorial_start";
inline constexpr const char* tutorial_finish = "tutorial_finish";
// The one constant whose identifier differs from its text: code that logs ubutton_clickid sends
// "button_click".
inline constexpr const char* ubutton_clickid = "button_click";
inline constexpr const char* share = "share";
inline constexpr const char* item_buy = "item_buy";
inline constexpr const char* currency_income = "currency_income";
inline constexpr const char* item_usage = "item_usage";
inline constexpr const char* status_change = "status_change";
inline constexpr const char* level_up = "level_up";
// These are pointers to characters. LogEvent takes them as string views, but == between two of
// them compares addresses, so compare through std::string_view when the text matters.
inline constexpr const char* videoads_show = "videoads_show";
inline constexpr const char* videoads_finish = "videoads_finish";
inline constexpr const char* videoads_click = "videoads_click";
inline constexpr const char* fullads_show = "fullads_show";
inline constexpr const char* fullads_finish = "fullads_finish";
inline constexpr const char* fullads_click = "fullads_click";
inline constexpr const char* bannerads_show = "bannerads_show";
inline constexpr const char* bannerads_click = "bannerads_click";
// fullads_request_fail and fullads_fail_load are separate events with separate texts, as are
// videoads_finish and videoads_end; swapping one for the other moves counts between events without
// any compile error.
inline constexpr const char* fullads_request = "fullads_request";
inline constexpr const char* fullads_request_finish = "fullads_request_finish";
inline constexpr const char* fullads_request_fail = "fullads_request_fail";
inline constexpr const char* fullads_user_all_show = "fullads_user_all_show";
inline constexpr const char* fullads_enter = "fullads_enter";
inline constexpr const char* fullads_fail_load = "fullads_fail_load";
inline constexpr const char* videoads_enter = "videoads_enter";
inline constexpr const char* videoads_fail_load = "videoads_fail_load";
inline constexpr const char* videoads_end = "videoads_end";

}  // namespace Quillon::Utils::AnalyticsEventConst

/*
 * Turns the settings text into a typed record, checking it in stages: blank text, JSON syntax, the
 * top-level type, then each field. Blank text and JSON null give no record, while other unusable
 * input throws SettingsFormatError, so a caller has to handle both outcomes. Fields are copied by
 * two overloads of one helper, chosen by the type of the destination, which write only when a
 * usable value is present.
 */
#include "services/InitialSettingData.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/store/Json.h"

namespace Quillon::Utils {
namespace {

using Json = nlohmann::json;

void take(const Json& j, const char* key, std::string& field) {
    const auto it = j.find(key);
    // Null counts as absent: with "android_script_pc": null the field stays build_win.bat. An
    // empty text is a value and does replace the default.
    if (it == j.end() || it->is_null()) return;
    // Nothing is converted, so "ios_build_version": 2 throws with "'ios_build_version' must be a
    // text, not number".
    if (!it->is_string())
        throw SettingsFormatError(std::string("'") + key + "' must be a text, not " + it->type_name());
    field = it->get<std::string>();
}

void take(const Json& j, const char* key, bool& field) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // Only JSON true and false pass; 1 or the text "true" throws instead of being read as a
    // switch.
    if (!it->is_boolean())
        throw SettingsFormatError(std::string("'") + key + "' must be true or false, not " + it->type_name());
    field = it->get<bool>();
}

}  // namespace

std::optional<InitialSettingData> InitialSettingData::FromJson(std::string_view text) {
    // all_of holds for an empty range, so zero-length text leaves here as well. The cast is needed
    // because isspace is undefined for negative char values, which bytes above 127 can be.
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    std::string why;
    std::optional<Json> parsed = engine::json::parseBounded(text, engine::json::kDocument_bytes, why);
    // The parser reports failure through an empty result and a reason, turned here into the same
    // exception type the field checks use.
    if (!parsed) throw SettingsFormatError(why);
    const Json j = std::move(*parsed);
    if (j.is_null()) return std::nullopt;
    if (!j.is_object()) throw SettingsFormatError(std::string("the settings are a JSON ") + j.type_name() + ", not an object");

    // The record starts from its defaults and is local, so a throw at any key discards it whole
    // and the caller never sees a half-filled one.
    InitialSettingData d;
    take(j, "android_product_name", d.android_product_name);
    take(j, "android_company_name", d.android_company_name);
    take(j, "android_bundle_id", d.android_bundle_id);
    take(j, "android_build_version", d.android_build_version);
    take(j, "android_scripting_define_symbol", d.android_scripting_define_symbol);
    take(j, "android_path_export_folder", d.android_path_export_folder);
    take(j, "android_path_android_sdk", d.android_path_android_sdk);
    take(j, "android_project_android_name", d.android_project_android_name);
    take(j, "android_script_pc", d.android_script_pc);
    take(j, "android_script_mac", d.android_script_mac);
    take(j, "is_banner_active", d.is_banner_active);
    take(j, "is_intertitial_reward_active", d.is_intertitial_reward_active);
    take(j, "android_name_apk", d.android_name_apk);
    take(j, "ios_product_name", d.ios_product_name);
    take(j, "ios_company_name", d.ios_company_name);
    take(j, "ios_bundle_id", d.ios_bundle_id);
    take(j, "ios_build_version", d.ios_build_version);
    take(j, "ios_scripting_define_symbol", d.ios_scripting_define_symbol);
    take(j, "ios_team_developer_id", d.ios_team_developer_id);
    take(j, "ironsrc_android_key", d.ironsrc_android_key);
    take(j, "ironsrc_ios_key", d.ironsrc_ios_key);
    take(j, "appsflyer_dev_key", d.appsflyer_dev_key);
    take(j, "appsflyer_ios_itune_app_id", d.appsflyer_ios_itune_app_id);
    take(j, "enable_appsflyer", d.enable_appsflyer);
    take(j, "enable_log_analytics", d.enable_log_analytics);
    take(j, "enable_gm_tool", d.enable_gm_tool);
    take(j, "remote_config_url", d.remote_config_url);
    take(j, "analytics_collector_url", d.analytics_collector_url);
    take(j, "ads_creatives_url", d.ads_creatives_url);
    return d;
}

}  // namespace Quillon::Utils

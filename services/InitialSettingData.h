// The build settings: how the outside services are configured for this build. The record
// is read from the JSON text of assets/BuildGame/BuildSetting.json, whose keys are the field
// names; a key left out keeps the default below, an unknown key is ignored.
//
// The service keys (advert app key, attribution developer key) are values of that file and
// nowhere else; they are never written to a log.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Quillon::Utils {

// A settings text that cannot become the record: not JSON, not an object, or a value of the
// wrong type (the message names the key).
class SettingsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InitialSettingData {
    std::string android_product_name;
    std::string android_company_name;
    std::string android_bundle_id;
    std::string android_build_version;
    std::string android_scripting_define_symbol = "BK_ADS;BK_ANALYTICS";
    std::string android_path_export_folder;
    std::string android_path_android_sdk;
    std::string android_project_android_name = "BuildGame";
    std::string android_script_pc = "build_win.bat";
    std::string android_script_mac = "build_mac.bash";
    bool is_banner_active = true;
    bool is_intertitial_reward_active = true;
    std::string android_name_apk;
    std::string ios_product_name;
    std::string ios_company_name;
    std::string ios_bundle_id;
    std::string ios_build_version = "1.0.0";
    std::string ios_scripting_define_symbol = "BK_ADS;BK_ANALYTICS";
    std::string ios_team_developer_id;
    std::string ironsrc_android_key;
    std::string ironsrc_ios_key;
    std::string appsflyer_dev_key;
    std::string appsflyer_ios_itune_app_id;
    bool enable_appsflyer = true;
    bool enable_log_analytics = true;
    bool enable_gm_tool = false;
    // Where the remote configuration is fetched from: http(s)://, file:// or a path (a
    // relative one inside the packaged assets); empty: the packaged BuildGame/RemoteConfig.json.
    std::string remote_config_url;
    // Where the analytics destinations also send their records (NDJSON over HTTP); empty:
    // they are kept on disk only.
    std::string analytics_collector_url;
    // The folder the house adverts' pictures are fetched from, by URL, each under its file name
    // (http(s)://, file://, or a path: a relative one inside the packaged assets); empty: the
    // packaged ads/ folder. The pictures are kept as PNG copies in the writable folder.
    std::string ads_creatives_url;

    // The record of a settings text. Nothing for an empty text (or JSON null); throws
    // SettingsFormatError for anything else that is not a settings object.
    static std::optional<InitialSettingData> FromJson(std::string_view text);
};

}  // namespace Quillon::Utils

// Which analytics destinations an event goes to, chosen per call, and the route each value
// takes (engine analytics, cloud analytics, install attribution; always in that order).
// The social SDK has a name in the vocabulary and receives nothing; ENGINE_FACEBOOK reaches
// no destination at all.
#pragma once

namespace Quillon::Utils {

enum class ANALYTIC_MODULE {
    ALL = 0,
    ENGINE = 1,
    FIREBASE = 2,
    APPSFLYER = 3,
    FACEBOOK = 4,
    ENGINE_FIREBASE = 5,
    ENGINE_APPFLYER = 6,
    ENGINE_FACEBOOK = 7,
    ENGINE_FIREBASE_APPSFLYER = 8,
    ENGINE_APPFLYER_FACEBOOK = 9,
    ENGINE_FACEBOOK_FIREBASE = 10,
    ALL_EXCLUDE_APPSFLYER = 11,
};

struct AnalyticRoute {
    bool engine;
    bool cloud;
    bool attribution;
};

constexpr AnalyticRoute RouteOf(ANALYTIC_MODULE module) {
    switch (module) {
        case ANALYTIC_MODULE::ENGINE: return {true, false, false};
        case ANALYTIC_MODULE::FIREBASE: return {false, true, false};
        case ANALYTIC_MODULE::APPSFLYER: return {false, false, true};
        case ANALYTIC_MODULE::ENGINE_FIREBASE: return {true, true, false};
        case ANALYTIC_MODULE::ENGINE_APPFLYER: return {true, false, true};
        case ANALYTIC_MODULE::ENGINE_FACEBOOK: return {false, false, false};
        case ANALYTIC_MODULE::ENGINE_APPFLYER_FACEBOOK: return {true, false, true};
        case ANALYTIC_MODULE::ENGINE_FACEBOOK_FIREBASE: return {true, true, false};
        case ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER: return {true, true, false};
        case ANALYTIC_MODULE::ALL:
        case ANALYTIC_MODULE::FACEBOOK:
        case ANALYTIC_MODULE::ENGINE_FIREBASE_APPSFLYER:
        default: return {true, true, true};
    }
}

}  // namespace Quillon::Utils

-- Adverts asked, shown, failed and rewarded per kind, and the fill rate (shown / asked)
SELECT
    advert,
    asked,
    shown,
    failed,
    rewarded,
    if(asked = 0, 0, round(shown / asked, 3)) AS fill_rate
FROM
(
    SELECT
        'interstitial' AS advert,
        countIf(name = 'fullads_enter') AS asked,
        countIf(name = 'fullads_show') AS shown,
        countIf(name = 'fullads_fail_load') AS failed,
        toUInt64(0) AS rewarded
    FROM beat_kitchen.events FINAL
    WHERE destination = 'cloud' AND kind = 'event' AND name LIKE 'fullads_%'
    UNION ALL
    -- A video's opened and started notifications each raise videoads_show, in one frame:
    -- counted once.
    SELECT
        'rewarded' AS advert,
        countIf(name = 'videoads_enter') AS asked,
        uniqExactIf(session_id, time_ms, name = 'videoads_show') AS shown,
        countIf(name = 'videoads_fail_load') AS failed,
        countIf(name = 'videoads_finish') AS rewarded
    FROM beat_kitchen.events FINAL
    WHERE destination = 'cloud' AND kind = 'event' AND name LIKE 'videoads_%'
)
ORDER BY advert

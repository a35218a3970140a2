-- The funnel from the first start to the first unlocked song, in players
SELECT
    s.1 AS step,
    s.2 AS players
FROM
(
    SELECT arrayJoin([
        ('1 opened the game', count()),
        ('2 started a song', countIf(first_start > 0)),
        ('3 finished a song', countIf(first_finish > 0)),
        ('4 unlocked a song', countIf(first_unlock > 0)),
        ('5 unlocked after starting', countIf(first_start > 0 AND first_unlock >= first_start))
    ]) AS s
    FROM
    (
        SELECT
            device_id,
            minIf(time_ms, name = 'song_start') AS first_start,
            minIf(time_ms, name = 'song_result') AS first_finish,
            minIf(time_ms, name = 'song_unlock') AS first_unlock
        FROM beat_kitchen.events FINAL
        GROUP BY device_id
    )
)

-- Session length: sessions by whole minutes from their first record to their last
SELECT
    minutes,
    count() AS sessions
FROM
(
    SELECT intDiv(max(time_ms) - min(time_ms), 60000) AS minutes
    FROM beat_kitchen.events FINAL
    GROUP BY session_id
)
GROUP BY minutes
ORDER BY minutes

-- Players (devices) and sessions per day
SELECT
    event_date AS day,
    uniqExact(device_id) AS players,
    uniqExact(session_id) AS sessions
FROM beat_kitchen.events FINAL
GROUP BY day
ORDER BY day

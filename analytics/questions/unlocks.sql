-- Songs unlocked by a video, by the roulette and from a finish suggestion
SELECT
    how,
    count() AS unlocks,
    uniqExact(device_id) AS players,
    uniqExact(song) AS songs
FROM beat_kitchen.events FINAL
WHERE destination = 'cloud' AND kind = 'event' AND name = 'song_unlock'
GROUP BY how
ORDER BY how

-- Songs started, continued, finished and failed, per song and difficulty
SELECT
    song,
    difficulty,
    countIf(name = 'song_start' AND NOT continued) AS started,
    countIf(name = 'song_start' AND continued) AS continues,
    countIf(name = 'song_result') AS finished,
    countIf(name = 'song_fail') AS failed
FROM beat_kitchen.events FINAL
WHERE destination = 'cloud' AND kind = 'event' AND name IN ('song_start', 'song_result', 'song_fail')
GROUP BY song, difficulty
ORDER BY started DESC, song, difficulty

-- The analytics store: every record the game sends, from every destination, in one table.
-- The record's fields are columns as the game sends them; the typed parameters arrive as
-- three parallel arrays (keys, the field each value came from, the values as text), and the
-- parameters the saved questions read are extracted into columns of their own when a row
-- is inserted.
--
-- The game delivers at least once: after a lost answer or a kill it sends a batch again.
-- A ReplacingMergeTree keeps one row per sorting key, and the sorting key ends with the
-- event id, so repeats collapse when parts merge; read with FINAL (every saved question
-- does) for exactly-once figures before then.

CREATE DATABASE IF NOT EXISTS beat_kitchen;

CREATE TABLE IF NOT EXISTS beat_kitchen.events
(
    event_id     String,
    time_ms      UInt64,
    session_id   String,
    device_id    String,
    destination  String,   -- engine, cloud, attribution, social
    kind         String,   -- event, user_property, ...
    name         String,
    param_keys   Array(String),
    param_types  Array(String),
    param_values Array(String),

    event_time   DateTime MATERIALIZED toDateTime(intDiv(time_ms, 1000)),
    event_date   Date MATERIALIZED toDate(toDateTime(intDiv(time_ms, 1000))),
    -- Songs: song_start, song_end, song_result, song_fail, song_unlock
    song         String MATERIALIZED param_values[indexOf(param_keys, 'song')],
    difficulty   String MATERIALIZED param_values[indexOf(param_keys, 'difficulty')],
    continued    UInt8  MATERIALIZED lower(param_values[indexOf(param_keys, 'continue')]) = 'true',
    score        Int64  MATERIALIZED toInt64OrZero(param_values[indexOf(param_keys, 'score')]),
    coins        Int64  MATERIALIZED toInt64OrZero(param_values[indexOf(param_keys, 'coins')]),
    targets_hit  Int64  MATERIALIZED toInt64OrZero(param_values[indexOf(param_keys, 'targets_hit')]),
    step         Int64  MATERIALIZED toInt64OrZero(param_values[indexOf(param_keys, 'step')]),
    result       String MATERIALIZED param_values[indexOf(param_keys, 'result')],
    reason       String MATERIALIZED param_values[indexOf(param_keys, 'reason')],
    how          String MATERIALIZED param_values[indexOf(param_keys, 'how')],
    -- Adverts
    click_type   String MATERIALIZED param_values[indexOf(param_keys, 'ClickType')],
    reward       String MATERIALIZED param_values[indexOf(param_keys, 'reward')],
    error        String MATERIALIZED param_values[indexOf(param_keys, 'Error')],
    -- User properties
    value        String MATERIALIZED param_values[indexOf(param_keys, 'value')]
)
ENGINE = ReplacingMergeTree()
PARTITION BY toYYYYMM(toDate(toDateTime(intDiv(time_ms, 1000))))
ORDER BY (destination, name, toDate(toDateTime(intDiv(time_ms, 1000))), event_id);

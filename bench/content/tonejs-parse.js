#!/usr/bin/env node
// The @tonejs/midi side of the content benchmarks and checks (npm install in this folder first).
//   node tonejs-parse.js time FILE.mid   ms per parse of FILE (new Midi(bytes)), and of the
//                                        midi-file parser it is built on, after a warm-up
//   node tonejs-parse.js notes FILE.mid  every note as JSON: key, start and length in ticks and
//                                        seconds, with the track it came from
'use strict';
const fs = require('fs');
const { Midi } = require('@tonejs/midi');
const { parseMidi } = require('midi-file');

function time(bytes) {
  const run = (label, fn) => {
    for (let i = 0; i < 10; i++) fn();
    let n = 0;
    const t0 = process.hrtime.bigint();
    while (Number(process.hrtime.bigint() - t0) < 3e9 || n < 10) { fn(); n++; }
    const ms = Number(process.hrtime.bigint() - t0) / 1e6 / n;
    console.log(`${label}: ${ms.toFixed(2)} ms per parse, ${(bytes.length / 1048576 / (ms / 1000)).toFixed(2)} MiB/s (${n} runs)`);
  };
  run('@tonejs/midi new Midi', () => new Midi(bytes));
  run('midi-file parseMidi', () => parseMidi(bytes));
}

function notes(bytes) {
  const midi = new Midi(bytes);
  const out = [];
  midi.tracks.forEach((track, t) => {
    for (const n of track.notes) {
      out.push({ track: t, midi: n.midi, ticks: n.ticks, durationTicks: n.durationTicks, time: n.time, duration: n.duration });
    }
  });
  console.log(JSON.stringify({ ppq: midi.header.ppq, notes: out }));
}

const [mode, file] = process.argv.slice(2);
if (!file || !['time', 'notes'].includes(mode)) {
  console.error('usage: node tonejs-parse.js time|notes FILE.mid');
  process.exit(1);
}
const bytes = fs.readFileSync(file);
(mode === 'time' ? time : notes)(bytes);

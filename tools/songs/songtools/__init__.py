"""The song pipeline's building blocks: MIDI files, note rounding, charting, audio and the sync check."""

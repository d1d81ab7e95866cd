#!/usr/bin/python3
"""Writes the generated MIDI fixtures of the conversion tests with Debian's
python3-mido (run by Debian's interpreter, /usr/bin/python3).

Usage: make_mido_fixtures.py OUT_FOLDER

Every file uses 96 ticks per quarter note: at 1/16 a row is 24 ticks, at 1/8
48 ticks.
"""
import os
import sys

import mido

PPQ = 96


def note(track, channel, key, start, length, velocity=100):
    """Appends absolute-time events; `finish` turns them into deltas."""
    track.append((start, mido.Message("note_on", channel=channel, note=key, velocity=velocity)))
    track.append((start + length, mido.Message("note_off", channel=channel, note=key, velocity=0)))


def finish(events):
    """Absolute (tick, message) pairs, stable by tick, to a mido track."""
    track = mido.MidiTrack()
    now = 0
    for tick, message in sorted(events, key=lambda pair: pair[0]):
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=0))
    return track


def save(folder, name, *tracks, file_type=None):
    midi = mido.MidiFile(type=file_type if file_type is not None else (0 if len(tracks) == 1 else 1),
                         ticks_per_beat=PPQ)
    for events in tracks:
        midi.tracks.append(finish(events))
    midi.save(os.path.join(folder, name))


def tempo(tick, micros):
    return (tick, mido.MetaMessage("set_tempo", tempo=micros))


def cc(tick, channel, number, value):
    return (tick, mido.Message("control_change", channel=channel, control=number, value=value))


def bend(tick, channel, value):
    return (tick, mido.Message("pitchwheel", channel=channel, pitch=value))


def program(tick, channel, number):
    return (tick, mido.Message("program_change", channel=channel, program=number))


def main(folder):
    os.makedirs(folder, exist_ok=True)

    t = [tempo(0, 500000)]
    note(t, 0, 60, 0, 96)
    save(folder, "tempo_default.mid", t)

    t = [tempo(0, 3000000)]
    note(t, 0, 60, 0, 96)
    save(folder, "tempo_slow.mid", t)

    # Last note ends at row 10 (tick 240 at 1/16).
    t = []
    note(t, 0, 60, 0, 120)
    note(t, 0, 64, 120, 120)
    save(folder, "ten_rows.mid", t)

    t = []
    for key in range(60, 66):
        note(t, 0, key, 0, 48)
    save(folder, "six_chord.mid", t)

    # Row 4: a quiet note on the voice's last channel against a loud one on
    # another channel, both two rows long and two keys from the last key.
    t = []
    note(t, 1, 60, 0, 48)
    note(t, 2, 58, 96, 48, velocity=127)
    note(t, 1, 62, 96, 48, velocity=1)
    save(folder, "same_channel_bonus.mid", t)

    # Row 0: kick, then closed hat; row 2: closed hat, then kick.
    t = []
    note(t, 9, 36, 0, 12)
    note(t, 9, 42, 0, 12)
    note(t, 9, 42, 48, 12)
    note(t, 9, 36, 48, 12)
    save(folder, "kick_and_hat.mid", t)

    # A note still sounding when the next one starts on the same voice.
    t = []
    note(t, 0, 60, 0, 96)
    note(t, 0, 62, 48, 96)
    save(folder, "release_mark_removed.mid", t)

    t = [cc(96, 0, 7, 64)]
    note(t, 0, 60, 0, 192)
    save(folder, "mid_note_volume.mid", t)

    t = [bend(24, 0, 100)]
    note(t, 0, 60, 0, 96)
    save(folder, "small_bend.mid", t)

    # Ticks 24 and 25 are both tracker tick 4 at 1/16: row 1, sub-tick 0.
    t = [bend(24, 0, 2000), bend(25, 0, 4000)]
    note(t, 0, 60, 0, 96)
    save(folder, "two_bends_one_subtick.mid", t)

    t = []
    note(t, 9, 36, 0, 24)
    note(t, 9, 38, 48, 24)
    note(t, 0, 60, 0, 48)
    save(folder, "drums_and_tone.mid", t)

    # Percussion sent to a tone voice plays a program of its own.
    t = [program(0, 0, 10)]
    note(t, 0, 72, 0, 48)
    note(t, 9, 42, 0, 24)
    note(t, 9, 44, 48, 24)
    save(folder, "drums_to_tone.mid", t)

    # Every controller the reader handles, the bend range through parameter
    # 0, program changes and drums on MIDI channel 10, over two tracks.
    lead = [tempo(0, 600000), tempo(384, 400000), program(0, 0, 48), cc(0, 0, 0, 0), cc(0, 0, 32, 0),
            cc(0, 0, 7, 100), cc(0, 0, 11, 120), cc(0, 0, 1, 40), cc(0, 0, 10, 30),
            cc(0, 0, 101, 0), cc(0, 0, 100, 0), cc(0, 0, 6, 12), cc(0, 0, 38, 0),
            bend(200, 0, 8191), bend(260, 0, 0), cc(300, 0, 7, 50),
            cc(480, 0, 64, 127), cc(560, 0, 64, 0)]
    for i, key in enumerate([60, 62, 64, 65, 67, 69, 71, 72]):
        note(lead, 0, key, i * 96, 90, velocity=60 + 8 * i)
    bass = [program(0, 1, 33), cc(0, 1, 101, 0), cc(0, 1, 100, 1), cc(0, 1, 6, 3)]
    for i in range(4):
        note(bass, 1, 36 + 5 * i, i * 192, 180)
    drums = [(0, mido.MetaMessage("track_name", name="Drums"))]
    for i in range(8):
        note(drums, 9, [36, 42, 38, 42][i % 4], i * 96, 20)
    save(folder, "controllers.mid", lead, bass, drums)

    t = [program(0, 0, 5), cc(0, 0, 7, 90)]
    note(t, 0, 60, 0, 96)
    note(t, 0, 64, 96, 96)
    save(folder, "format0.mid", t)


if __name__ == "__main__":
    main(sys.argv[1])

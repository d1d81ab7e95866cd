#!/usr/bin/python3
"""Prints what `zorv-music analyse FILE` prints, counted from the output of
Debian's midicsv instead of our reader (sustain applied, as analyse reads).
With several files, each one's lines follow a line "== FILE".

Usage: midicsv_counts.py FILE.mid...
"""
import csv
import subprocess
import sys

CHANNEL_RECORDS = {"Note_on_c", "Note_off_c", "Pitch_bend_c", "Control_c", "Program_c",
                   "Channel_aftertouch_c", "Poly_aftertouch_c"}
NOT_METADATA = CHANNEL_RECORDS | {"Header", "Start_track", "End_track", "End_of_file", "Tempo",
                                  "System_exclusive", "System_exclusive_packet"}


def main(path):
    text = subprocess.run(["midicsv", path], check=True, capture_output=True).stdout.decode("latin-1")
    counts = dict.fromkeys(["tempo", "sustain", "metadata", "bank", "controllers", "channel", "sysex",
                            "volume", "bends", "ranges", "programs"], 0)
    header = None
    notes = 0
    last_tick = 0
    channels = [{"notes": 0, "low": 128, "high": -1, "program": -1, "tracks": 0} for _ in range(16)]
    sounding = {}     # (track, channel, key) -> start tick
    parameter = {}    # (track, channel) -> [high, low]
    for row in csv.reader(text.splitlines(), skipinitialspace=True):
        track, tick, kind = int(row[0]), int(row[1]), row[2]
        last_tick = max(last_tick, tick)
        if kind == "Header":
            header = (int(row[3]), int(row[4]), int(row[5]))
        elif kind == "Tempo":
            counts["tempo"] += 1
        elif kind in ("System_exclusive", "System_exclusive_packet"):
            counts["sysex"] += 1
        elif kind in ("Channel_aftertouch_c", "Poly_aftertouch_c"):
            counts["channel"] += 1
        elif kind not in NOT_METADATA:
            counts["metadata"] += 1
        if kind not in CHANNEL_RECORDS:
            continue
        channel = int(row[3])
        if kind in ("Note_on_c", "Note_off_c"):
            key, velocity = int(row[4]), int(row[5])
            start = sounding.pop((track, channel, key), None)
            if start is not None and tick == start:
                last_tick = max(last_tick, tick + 1)
            if kind == "Note_on_c" and velocity > 0:
                notes += 1
                info = channels[channel]
                info["notes"] += 1
                info["low"] = min(info["low"], key)
                info["high"] = max(info["high"], key)
                if track - 1 < 32:
                    info["tracks"] |= 1 << (track - 1)
                sounding[(track, channel, key)] = tick
        elif kind == "Program_c":
            counts["programs"] += 1
            channels[channel]["program"] = int(row[4])
        elif kind == "Pitch_bend_c":
            counts["bends"] += 1
        elif kind == "Control_c":
            number = int(row[4])
            selection = parameter.setdefault((track, channel), [None, None])
            if number == 64:
                counts["sustain"] += 1
            elif number in (7, 11):
                counts["volume"] += 1
            elif number in (0, 32):
                counts["bank"] += 1
            elif number == 101:
                selection[0] = int(row[5])
            elif number == 100:
                selection[1] = int(row[5])
            elif number in (6, 38):
                if selection == [0, 0]:
                    counts["ranges"] += 1
            elif number != 1:
                counts["controllers"] += 1
    unsupported = counts["controllers"]
    print(f"format {header[0]}\ntracks {header[1]}\ndivision {header[2]}\nnotes {notes}")
    print(f"tempo events {counts['tempo']}\nsustain events {counts['sustain']}")
    print(f"metadata events {counts['metadata']}\nbank selects {counts['bank']}")
    print(f"unsupported controllers {unsupported}\nunsupported channel events {counts['channel']}")
    print(f"sysex events {counts['sysex']}\nvolume events {counts['volume']}\npitch bends {counts['bends']}")
    print(f"pitch bend ranges {counts['ranges']}\nprogram changes {counts['programs']}\nlast tick {last_tick}")
    for index, info in enumerate(channels):
        print(f"channel {index}: notes {info['notes']}, keys {info['low']}..{info['high']}, "
              f"program {info['program']}, tracks 0x{info['tracks']:X}")


if __name__ == "__main__":
    for name in sys.argv[1:]:
        if len(sys.argv) > 2:
            print(f"== {name}")
        main(name)

#!/usr/bin/env bash
# Makes the demo's five sounds with sox and oggenc.
# usage: sounds.sh OUTPUT_DIR
#
# start.ogg        a cheerful music-box loop, all of it above 900 Hz
# warning.ogg      a tense low ostinato, all of it below 250 Hz
# menu.ogg         a calm plucked tune with a bass line
# thunderstorm.ogg rain with two thunder rolls
# oink.ogg         a pig's double grunt, mostly below 700 Hz
#
# The two opening loops live in separate bands on purpose: whoever listens
# to the mixed output can tell the one from the other, and an oink from
# the start music. Everything is 44.1 kHz stereo. sox -R and a fixed
# oggenc serial number make the files the same on every run.
set -euo pipefail
out="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
S=(sox -R)
RATE=(-r 44100 -b 16)

# notes NAME LENGTH SYNTH-ARGS... -- NOTE...: one wav per note, then joined.
notes() {
  local name="$1" length="$2"
  shift 2
  local synth=()
  while [ "$1" != "--" ]; do synth+=("$1"); shift; done
  shift
  local i=100 files=()
  for n in "$@"; do
    if [ "$n" = "-" ]; then
      "${S[@]}" -n "${RATE[@]}" -c 1 "$tmp/$name$i.wav" trim 0 "$length"
    else
      "${S[@]}" -n "${RATE[@]}" -c 1 "$tmp/$name$i.wav" synth "$length" "${synth[0]}" "$n" "${synth[@]:1}"
    fi
    files+=("$tmp/$name$i.wav")
    i=$((i + 1))
  done
  "${S[@]}" "${files[@]}" "$tmp/$name.wav"
}

# start: a music box in C major, two bars of arpeggios, 6 s.
notes box 0.25 sine fade q 0.005 0.25 0.22 -- \
  C6 E6 G6 C7 G6 E6 F6 A6 C7 A6 F6 A6 G6 B6 D7 B6 G6 B6 C7 G6 E6 G6 C6 -
notes sparkle 0.25 pluck fade q 0.002 0.25 0.2 -- \
  - - E7 - - - - - A7 - - - - - G7 - - - - - E7 - C7 -
"${S[@]}" -m "$tmp/box.wav" "$tmp/sparkle.wav" -c 2 "$tmp/start.wav" sinc 900 gain -n -3
oggenc -Q -s 101 -q 2 -o "$out/start.ogg" "$tmp/start.wav"

# warning: a low chromatic ostinato over a drone, A minor, 6 s.
notes ost 0.375 square fade q 0.01 0.375 0.12 -- \
  A1 A1 C2 A1 A#1 A1 E2 D#2 A1 A1 C2 A1 G#1 A1 B1 A#1
"${S[@]}" -n "${RATE[@]}" -c 1 "$tmp/drone.wav" synth 6 sawtooth A0 tremolo 1.5 60 vol 0.6
"${S[@]}" -m "$tmp/ost.wav" "$tmp/drone.wav" -c 2 "$tmp/warning.wav" sinc -250 gain -n -3
oggenc -Q -s 102 -q 1 -o "$out/warning.ogg" "$tmp/warning.wav"

# menu: a calm pentatonic tune with a bass line, 6.4 s.
notes tune 0.4 pluck fade q 0.005 0.4 0.1 -- \
  E4 G4 A4 - C5 A4 G4 E4 D4 E4 G4 - A4 G4 E4 D4
notes bass 1.6 triangle fade q 0.02 1.6 0.4 -- C2 A1 F1 G1
"${S[@]}" -m "$tmp/tune.wav" "$tmp/bass.wav" -c 2 "$tmp/menu.wav" gain -n -3
oggenc -Q -s 103 -q 1 -o "$out/menu.ogg" "$tmp/menu.wav"

# thunderstorm: pink-noise rain and two brown-noise rolls, 8 s.
"${S[@]}" -n "${RATE[@]}" -c 2 "$tmp/rain.wav" synth 8 pinknoise highpass 400 lowpass 5000 tremolo 0.3 20 vol 0.25
"${S[@]}" -n "${RATE[@]}" -c 2 "$tmp/th1.wav" synth 3 brownnoise lowpass 180 tremolo 4 70 fade q 0.03 3 2.2 pad 1 4 vol 0.9
"${S[@]}" -n "${RATE[@]}" -c 2 "$tmp/th2.wav" synth 2.5 brownnoise lowpass 300 tremolo 7 60 fade q 0.02 2.5 1.8 pad 4.8 0.7 vol 0.8
"${S[@]}" -m "$tmp/rain.wav" "$tmp/th1.wav" "$tmp/th2.wav" "$tmp/storm.wav" norm -1
oggenc -Q -s 104 -q 1 -o "$out/thunderstorm.ogg" "$tmp/storm.wav"

# oink: two nasal grunts, 0.8 s.
"${S[@]}" -n "${RATE[@]}" -c 1 "$tmp/grunt.wav" synth 0.28 sawtooth 230:130 tremolo 32 70 \
  vol 0.4 bandpass 420 500h overdrive 6 gain -6 lowpass 900 fade q 0.02 0.28 0.12 norm -3
"${S[@]}" "$tmp/grunt.wav" -c 2 "$tmp/oink.wav" pad 0 0.12 repeat 1
oggenc -Q -s 105 -q 2 -o "$out/oink.ogg" "$tmp/oink.wav"

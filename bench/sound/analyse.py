#!/usr/bin/env python3
"""analyse.py RECORDING [START_SECONDS]: a held tone in a recording of the
device's stream (signed 16-bit mono at 44100 Hz, as SDL's disk driver writes
it), measured as the sound output promises it:
  - every component that the chips' stream (the note's harmonics up to half
    of 31440 Hz) does not hold stays 70 dB below the note, over 2^17 samples
    of the steady tone (from START_SECONDS, or half a second into the note);
  - the steady tone is centred: its mean over whole periods is 0;
  - the note's start and stop leave no lasting step: the mean over a few
    periods comes back within 1 % of the swing, and the silence before and
    after the note is exactly 0.
Exits 1 when a promise is broken. Needs numpy (Debian: python3-numpy)."""
import sys
import numpy as np

RATE = 44100.0
STREAM_NYQUIST = 31440 / 2.0
SIZE = 1 << 17
GUARD_BINS = 6  # the Blackman-Harris window's main lobe is 4 bins each side
LIMIT_DB = -70.0


def spectrum_db(segment):
    n = np.arange(len(segment))
    t = 2 * np.pi * n / (len(segment) - 1)
    window = 0.35875 - 0.48829 * np.cos(t) + 0.14128 * np.cos(2 * t) - 0.01168 * np.cos(3 * t)
    return 10 * np.log10(np.abs(np.fft.rfft(segment * window)) ** 2 + 1e-20)


def note_hz(db, bin_hz):
    k = int(np.argmax(db[10:])) + 10
    a, b, c = db[k - 1], db[k], db[k + 1]
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * bin_hz


def spurs(db, bin_hz, f0):
    freqs = np.arange(len(db)) * bin_hz
    harmonic = np.round(freqs / f0)
    held = (harmonic * f0 <= STREAM_NYQUIST + GUARD_BINS * bin_hz) & (np.abs(freqs - harmonic * f0) <= GUARD_BINS * bin_hz)
    note = db[held].max()
    rest = np.where(held, -1e9, db)
    worst = []
    for i in np.argsort(rest)[::-1]:
        if all(abs(i - j) >= 10 for j in worst):
            worst.append(i)
        if len(worst) == 5:
            break
    return [(freqs[i], rest[i] - note) for i in worst]


def window_means(x, start, stop, period):
    span = int(round(max(1, round(200 / period)) * period))  # whole periods, close to whole samples
    means, pos = [], float(start)
    while pos + span < stop:
        means.append(x[int(round(pos)):int(round(pos)) + span].mean())
        pos += period
    return np.array(means), span


def settle_ms(means, span, period, swing):
    above = np.flatnonzero(np.abs(means) > 0.01 * swing)
    return 0.0 if len(above) == 0 else 1e3 * ((above[-1] + 1) * period + span) / RATE


def main():
    x = np.fromfile(sys.argv[1], dtype='<i2').astype(np.float64)
    sounding = np.flatnonzero(x != 0)
    if len(sounding) == 0:
        sys.exit("analyse: the recording is silent")
    first, last = sounding[0], sounding[-1]
    start = int(float(sys.argv[2]) * RATE) if len(sys.argv) > 2 else first + int(0.5 * RATE)
    if start + SIZE > last:
        sys.exit("analyse: the note is too short for a spectrum of %d samples" % SIZE)
    steady = x[start:start + SIZE]
    db = spectrum_db(steady)
    bin_hz = RATE / SIZE
    f0 = note_hz(db, bin_hz)
    period = RATE / f0
    swing = steady.max() - steady.min()
    ok = True

    print("recorded %.2f s, the note %.3f-%.3f s: %.2f Hz, %d peak to peak" %
          (len(x) / RATE, first / RATE, last / RATE, f0, swing))
    found = spurs(db, bin_hz, f0)
    print("strongest components the chips' stream does not hold, from %.2f s:" % (start / RATE))
    for hz, rel in found:
        print("  %8.1f Hz %7.1f dB" % (hz, rel))
    ok &= found[0][1] < LIMIT_DB

    whole = int(round(period * int(SIZE / period)))
    mean = steady[:whole].mean()
    print("mean over %d whole periods: %.3f (%.4f %% of the swing)" % (int(whole / period), mean, 100 * mean / swing))
    ok &= abs(mean) < 0.001 * swing

    means, span = window_means(x, first, first + 0.2 * RATE, period)
    ok &= settle_ms(means, span, period, swing) < 100
    print("start: largest mean %.0f (%.1f %% of the swing), within 1 %% after %.1f ms" %
          (np.abs(means).max(), 100 * np.abs(means).max() / swing, settle_ms(means, span, period, swing)))
    last_edge = np.flatnonzero(np.abs(x[:last + 1]) > swing / 4)[-1]
    means, span = window_means(x, last_edge - 0.01 * RATE, last_edge + 0.2 * RATE, period)
    print("stop: largest mean %.0f (%.1f %% of the swing), within 1 %% after %.1f ms; exactly 0 %.1f ms after the last edge" %
          (np.abs(means).max(), 100 * np.abs(means).max() / swing, settle_ms(means, span, period, swing),
           1e3 * (last + 1 - last_edge) / RATE))
    ok &= settle_ms(means, span, period, swing) < 100 and np.all(x[:first] == 0) and np.all(x[last + 1:] == 0)
    print("result: %s" % ("as promised" if ok else "NOT as promised"))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

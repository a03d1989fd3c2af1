/*
 * Turns three pieces of music written as text into finished stereo loops. render_tune picks a
 * piece by name; that piece builds a score, whose helpers read the chords and melodies, have an
 * instrument render each note into a mono buffer, and add it to a loop_mix at a wrapping position.
 * The lead is laid into a loop of its own so that the echo touches nothing else, then added to the
 * rest, and the sum is scaled once at the very end. Text that cannot be read, or that does not
 * fill the bars, throws while the piece is being rendered.
 */
#include "tools/sound_synth/music.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

using namespace synth;

std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string t;
    while (in >> t)
        out.push_back(t);
    return out;
}

// Reads a lower-case letter and an optional accidental starting at the given index, and moves the
// index past them so the caller can go on with what follows. Only the second character counts as a
// flat sign, so "bb" is b flat: 11 - 1 = 10.
int pitch_class(const std::string& s, std::size_t& at)
{
    static const int k_classes[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (at >= s.size() || s[at] < 'a' || s[at] > 'g')
        throw std::invalid_argument("not a note: " + s);
    int pc = k_classes[s[at++] - 'a'];
    if (at < s.size() && (s[at] == '#' || s[at] == 'b')) {
        pc += s[at] == '#' ? 1 : -1;
        ++at;
    }
    // Keeps the result in 0..11: "cb" gives -1 and becomes 11, "b#" gives 12 and becomes 0.
    return (pc + 12) % 12;
}

// A loop of stereo samples that every part is added into, wrapping at its end.
class loop_mix {
public:
    explicit loop_mix(std::size_t frames) : m_left(frames, 0.0f), m_right(frames, 0.0f) {}

    void place(const buffer& sound, double start_seconds, float gain, float pan)
    {
        // Pan -1 gives angle 0, all left; 0 gives a quarter of pi, about 0.707 on both sides; 1
        // gives all right. The squares of the two gains always add up to the square of the gain.
        const float angle = (pan + 1.0f) * k_pi / 4.0f;  // equal power, pan -1..1
        const float gl = gain * std::cos(angle), gr = gain * std::sin(angle);
        const std::size_t n = m_left.size();
        const std::size_t start = std::size_t(std::llround(start_seconds * k_rate)) % n;
        for (std::size_t i = 0; i < sound.size(); ++i) {
            // Wrapping every sample, not just the start, is what carries a note's release from the
            // last bar into the first.
            const std::size_t at = (start + i) % n;
            m_left[at] += sound[i] * gl;
            m_right[at] += sound[i] * gr;
        }
    }

    // Adds echoes of the whole loop, bouncing between the sides; they wrap around, so
    // the loop stays seamless.
    void echo(std::size_t delay, float feedback, float wet)
    {
        const std::size_t n = m_left.size();
        std::vector<float> tail_l(n, 0.0f), tail_r(n, 0.0f);
        // Each pass recomputes the tails from the dry loop plus the tails so far. Within a pass,
        // later frames already read echoes written earlier in it, but the first frames read from
        // the end of the loop, which the first pass has not reached yet. The further passes bring
        // those late echoes round to the start.
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t i = 0; i < n; ++i) {
                // The delay is reduced modulo the length before subtracting, so the unsigned sum
                // cannot fall below zero.
                const std::size_t from = (i + n - delay % n) % n;
                // Each side is fed from the other, so a sound on the left returns on the right at
                // the feedback level and then on the left at its square: with 0.4 the echoes run
                // 0.4, 0.16, 0.064.
                tail_l[i] = feedback * (m_right[from] + tail_r[from]);
                tail_r[i] = feedback * (m_left[from] + tail_l[from]);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            m_left[i] += wet * tail_l[i];
            m_right[i] += wet * tail_r[i];
        }
    }

    // The other loop must be at least as long as this one, since its samples are read by this
    // one's indices. The pieces ensure this by creating the lead with frames_total().
    void add(const loop_mix& other, float gain)
    {
        for (std::size_t i = 0; i < m_left.size(); ++i) {
            m_left[i] += other.m_left[i] * gain;
            m_right[i] += other.m_right[i] * gain;
        }
    }

    // Scales both sides by one factor, so that the loudest sample of either reaches the peak and
    // the stereo balance is kept. A silent loop keeps a gain of 1 to avoid dividing by zero.
    std::vector<float> interleaved(float peak) const
    {
        float current = 0.0f;
        for (std::size_t i = 0; i < m_left.size(); ++i)
            current = std::max({current, std::fabs(m_left[i]), std::fabs(m_right[i])});
        const float g = current > 0.0f ? peak / current : 1.0f;
        std::vector<float> out(m_left.size() * 2);
        for (std::size_t i = 0; i < m_left.size(); ++i) {
            out[2 * i] = m_left[i] * g;
            out[2 * i + 1] = m_right[i] * g;
        }
        return out;
    }

private:
    std::vector<float> m_left, m_right;
};

// Instruments: each returns one note, its release included.

buffer pad(float f, float seconds)
{
    oscillator a(wave::k_saw), b(wave::k_saw, 0.33f), c(wave::k_saw, 0.66f);
    lowpass lp1, lp2;
    buffer out(frames(seconds + 0.5f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        const float s = a.step(f * 0.997f) + b.step(f) + c.step(f * 1.003f);
        out[i] = lp2.step(lp1.step(s, 1400.0f), 1400.0f) * gate(t, seconds + 0.5f, 0.3f, 0.6f) / 3.0f;
    }
    return out;
}

// A plucked string (Karplus-Strong): a noise burst circulating in a delay line that
// averages neighbours, so the tone mellows as it fades.
buffer harp(float f, float seconds, std::uint32_t seed)
{
    // The pitch comes from the line's length: one trip takes one period of the note, rounded to
    // whole frames. At least two cells are needed for a cell to have a neighbour other than
    // itself.
    const std::size_t period = std::max<std::size_t>(2, std::size_t(float(k_rate) / f + 0.5f));
    std::vector<float> line(period);
    noise n(seed);
    lowpass soft;
    // The burst is dulled before it enters the line, which takes the harshness off the pluck.
    for (float& s : line)
        s = soft.step(n.next(), 5000.0f);
    buffer out(frames(seconds + 1.2f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t k = i % period;
        const float next = line[(k + 1) % period];
        out[i] = line[k];
        // The cell is replaced only after it has been output, by the mean of itself and its
        // neighbour times 0.996. That factor makes even the slowest-fading part of the tone die
        // away.
        line[k] = 0.996f * 0.5f * (line[k] + next);
    }
    // The length is fixed in advance and the burst starts abruptly, so both ends could click
    // without this.
    soften_edges(out, 0.01f);
    return out;
}

// A sine whose phase is modulated by another at twice its frequency. The depth starts at 1.2 and
// falls to about 0.44 after 0.3 seconds, so the note starts bright and ends close to a pure sine.
buffer bell_lead(float f, float seconds)
{
    buffer out(frames(seconds + 0.8f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        const float depth = 1.2f * std::exp(-t / 0.3f);
        const float tone = std::sin(2.0f * k_pi * f * t + depth * std::sin(2.0f * k_pi * 2.0f * f * t));
        out[i] = tone * attack_decay(t, 0.01f, 0.9f) * gate(t, seconds + 0.8f, 0.01f, 0.8f);
    }
    return out;
}

buffer square_lead(float f, float seconds)
{
    oscillator pulse(wave::k_square), vibrato(wave::k_sine), sub(wave::k_triangle);
    lowpass lp;
    buffer out(frames(seconds + 0.1f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        // Short notes stay steady; longer ones gain a vibrato of 0.6%, about 2.6 Hz either way at
        // 440 Hz. Its oscillator is first stepped here, so it starts its cycle when the vibrato
        // sets in.
        const float wobble = t > 0.15f ? 1.0f + 0.006f * vibrato.step(5.5f) : 1.0f;
        const float s = 0.6f * pulse.step(f * wobble) + 0.6f * sub.step(f * wobble);
        out[i] = lp.step(s, 2800.0f) * gate(t, seconds + 0.1f, 0.01f, 0.1f);
    }
    return out;
}

// The filter's cutoff follows an envelope above a floor of 900 Hz, so the two detuned saws flare
// at the attack and then grow duller while the note is held.
buffer brass_lead(float f, float seconds)
{
    oscillator a(wave::k_saw), b(wave::k_saw, 0.4f);
    lowpass lp;
    buffer out(frames(seconds + 0.15f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        const float cutoff = 900.0f + 2600.0f * attack_decay(t, 0.05f, 0.35f);
        out[i] = lp.step(a.step(f) + b.step(f * 1.005f), cutoff) * gate(t, seconds + 0.15f, 0.03f, 0.15f) * 0.5f;
    }
    return out;
}

// Only the saw passes through the closing filter. The sine goes round it and keeps the fundamental
// strong after the pluck has died down.
buffer bass(float f, float seconds)
{
    oscillator saw(wave::k_saw), sub(wave::k_sine);
    lowpass lp;
    buffer out(frames(seconds + 0.05f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        const float cutoff = 250.0f + 1200.0f * attack_decay(t, 0.005f, 0.12f);
        out[i] = (lp.step(saw.step(f), cutoff) * 0.7f + sub.step(f) * 0.6f) * gate(t, seconds + 0.05f, 0.005f, 0.05f);
    }
    return out;
}

// The pitch drops to the given frequency with a time constant of 25 ms: with 48 it starts at 158
// Hz and is near 88 Hz after 25 ms. The fast drop is heard as the beater's knock.
buffer kick(float low)
{
    oscillator o(wave::k_sine);
    buffer out(frames(0.4f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        out[i] = o.step(low + 110.0f * std::exp(-t / 0.025f)) * attack_decay(t, 0.002f, 0.12f);
    }
    return out;
}

// Noise confined to roughly 900 to 7000 Hz makes the rattle, and a 190 Hz triangle with half its
// decay time makes the strike of the skin.
buffer snare(std::uint32_t seed)
{
    noise n(seed);
    oscillator tone(wave::k_triangle);
    lowpass lp;
    highpass hp;
    buffer out(frames(0.25f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        out[i] = hp.step(lp.step(n.next(), 7000.0f), 900.0f) * attack_decay(t, 0.001f, 0.06f) +
                 0.5f * tone.step(190.0f) * attack_decay(t, 0.001f, 0.03f);
    }
    return out;
}

// Two high-passes in series cut the low noise more steeply than one would. The buffer lasts six
// decay times, so 0.02 gives 0.12 seconds.
buffer hat(float decay, std::uint32_t seed)
{
    noise n(seed);
    highpass hp1, hp2;
    buffer out(frames(decay * 6.0f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(k_rate);
        out[i] = hp2.step(hp1.step(n.next(), 7000.0f), 7000.0f) * attack_decay(t, 0.001f, decay);
    }
    return out;
}

// The chord tones of a symbol from the given octave up: root, third, fifth.
std::vector<int> triad(const written_chord& c, int octave)
{
    // Octaves are numbered as in parse_note, with a4 = 69. "D" at octave 3 gives 12 * 4 + 2 = 50,
    // so the triad is 50, 54, 57.
    const int root = 12 * (octave + 1) + c.m_root;
    return {root, root + (c.m_minor ? 3 : 4), root + 7};
}

// A piece being written: its loop, its beat length, and helpers that lay its parts
// into the loop.
class score {
public:
    explicit score(const tune& t)
        : m_tune(t), m_beat(60.0 / t.m_bpm), m_mix(loop_frames(t))
    {
    }

    // One chord symbol per bar.
    std::vector<written_chord> chords(const std::string& symbols) const
    {
        std::vector<written_chord> out;
        for (const std::string& s : tokens(symbols))
            out.push_back(parse_chord(s));
        // Without this check a missing symbol would leave a silent bar and a surplus one would
        // wrap over the start of the loop.
        if (int(out.size()) != m_tune.m_bars)
            throw std::logic_error(m_tune.m_name + ": the chords do not fill the loop");
        return out;
    }

    // A melody in the note notation; it must fill the loop exactly.
    template <typename I>
    void melody(const std::string& notes, float gain, float pan, I instrument, loop_mix& into)
    {
        // The position is kept in beats and turned into frames afresh for each note, so rounding
        // never adds up along the melody. A rest only moves the position on.
        double beat = 0.0;
        for (const std::string& token : tokens(notes)) {
            const written_note n = parse_note(token);
            if (n.m_midi >= 0)
                into.place(instrument(note_frequency(float(n.m_midi)), float(n.m_beats * m_beat)), beat * m_beat,
                           gain, pan);
            beat += n.m_beats;
        }
        // The check comes after the notes have been laid, so a melody that throws has already
        // altered the loop passed in; the exception abandons the whole piece.
        if (std::fabs(beat - 4.0 * m_tune.m_bars) > 1e-6)
            throw std::logic_error(m_tune.m_name + ": a melody lasts " + std::to_string(beat) + " beats, not " +
                                   std::to_string(4 * m_tune.m_bars));
    }

    template <typename I>
    void held_chords(const std::vector<written_chord>& chords, int octave, float gain, I instrument)
    {
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            const auto notes = triad(chords[bar], octave);
            for (std::size_t k = 0; k < notes.size(); ++k)
                m_mix.place(instrument(note_frequency(float(notes[k])), float(4.0 * m_beat)), bar * 4.0 * m_beat, gain,
                            float(k) * 0.5f - 0.5f);
        }
    }

    // Broken chords: pattern indexes the chord tones over two octaves, one entry per
    // step of the given length in beats.
    void arpeggio(const std::vector<written_chord>& chords, int octave, const std::vector<int>& pattern, double step,
                  float gain)
    {
        // Each pluck gets its own seed, so repeated notes do not sound identical, while counting
        // from a fixed value makes every run give the same result.
        std::uint32_t seed = 1;
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            std::vector<int> notes = triad(chords[bar], octave);
            for (int n : triad(chords[bar], octave + 1))
                notes.push_back(n);
            const int steps = int(4.0 / step + 0.5);
            for (int i = 0; i < steps; ++i) {
                // The pattern restarts in every bar and repeats within it if there are more steps
                // than entries. Am at octave 4 has the tones 69, 72, 76, 81, 84, 88, so the
                // pattern 0 2 4 2 plays 69, 76, 84, 76.
                const int midi = notes[std::size_t(pattern[std::size_t(i) % pattern.size()]) % notes.size()];
                const double at = (bar * 4.0 + i * step) * m_beat;
                m_mix.place(harp(note_frequency(float(midi)), float(step * m_beat), ++seed), at, gain,
                            i % 2 == 0 ? -0.35f : 0.35f);
            }
        }
    }

    // Hits and length are in beats, jumps in semitones above the bar's root. The jumps are cycled
    // over the hits and must not be empty. With hits 0, 1.5, 2, 3 and jumps 0, 7, 0, 12, a C at
    // octave 2 plays 36, 43, 36, 48.
    void bass_line(const std::vector<written_chord>& chords, int octave, const std::vector<double>& hits,
                   const std::vector<int>& jumps, double length, float gain)
    {
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            const int root = triad(chords[bar], octave)[0];
            for (std::size_t i = 0; i < hits.size(); ++i)
                m_mix.place(bass(note_frequency(float(root + jumps[i % jumps.size()])), float(length * m_beat)),
                            (bar * 4.0 + hits[i]) * m_beat, gain, 0.0f);
        }
    }

    // Drum hits at the given beats of every bar.
    void drum(const buffer& hit, const std::vector<double>& beats, float gain, float pan)
    {
        for (int bar = 0; bar < m_tune.m_bars; ++bar) {
            for (double b : beats)
                m_mix.place(hit, (bar * 4.0 + b) * m_beat, gain, pan);
        }
    }

    std::size_t beats_in_frames(double beats) const { return std::size_t(std::llround(beats * m_beat * k_rate)); }
    loop_mix& mix() { return m_mix; }
    std::size_t frames_total() const { return loop_frames(m_tune); }

private:
    tune m_tune;
    double m_beat;
    loop_mix m_mix;
};

// At 90 beats a minute the echo's 0.75 beats last half a second. The lead must have its echo
// before it is added, and everything must be in the mix before interleaved sets the level.
std::vector<float> menu(const tune& t)
{
    score s(t);
    const auto chords = s.chords("D Bm G A D F#m G A Bm G Em A");
    s.held_chords(chords, 3, 0.22f, pad);
    s.arpeggio(chords, 4, {0, 1, 2, 3, 4, 3, 2, 1}, 0.5, 0.3f);
    s.bass_line(chords, 2, {0.0, 2.0}, {0}, 1.9, 0.35f);
    loop_mix lead(s.frames_total());
    s.melody("f#5:1.5 e5:0.5 d5:1 a4:1   b4:1.5 c#5:0.5 d5:2   g5:1.5 f#5:0.5 e5:1 d5:1   e5:3 r:1 "
             "a5:1.5 f#5:0.5 d5:1 f#5:1   c#6:1.5 a5:0.5 f#5:2   b5:1 a5:1 g5:1 b5:1   a5:3 r:1 "
             "f#5:1 d5:1 b4:1 d5:1   g5:1.5 f#5:0.5 e5:1 d5:1   e5:1 g5:1 b5:1 a5:1   a5:2 c#5:1 e5:1",
             0.42f, 0.1f, bell_lead, lead);
    lead.echo(s.beats_in_frames(0.75), 0.4f, 0.45f);
    s.mix().add(lead, 1.0f);
    return s.mix().interleaved(0.8f);
}

std::vector<float> game_theme(const tune& t)
{
    score s(t);
    const auto chords = s.chords("Am F C G Am F C G Dm Am E Am Dm F G E");
    s.held_chords(chords, 3, 0.1f, pad);
    s.arpeggio(chords, 4, {0, 2, 4, 2, 1, 3, 5, 3}, 0.25, 0.12f);
    // Eighth notes leap between the root and its octave; the seventh hit takes the fifth instead,
    // which breaks up the repetition before the next bar.
    s.bass_line(chords, 1, {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}, {0, 12, 0, 12, 0, 12, 7, 12}, 0.4, 0.3f);
    s.drum(kick(48.0f), {0.0, 1.0, 2.0, 3.0}, 0.7f, 0.0f);
    s.drum(snare(7), {1.0, 3.0}, 0.4f, 0.1f);
    s.drum(hat(0.02f, 9), {0.5, 1.5, 2.5, 3.5}, 0.18f, -0.3f);
    // A longer hat on the last sixteenth leads into the next bar.
    s.drum(hat(0.08f, 10), {3.75}, 0.12f, 0.3f);
    loop_mix lead(s.frames_total());
    s.melody("a4:0.5 c5:0.5 e5:0.5 a5:1 g5:0.5 e5:1   f5:0.5 e5:0.5 c5:1 a4:0.5 c5:0.5 f5:1 "
             "e5:0.5 g5:0.5 c6:1 b5:0.5 g5:0.5 e5:1   d5:1 g5:1 b5:1.5 r:0.5 "
             "a5:0.5 g5:0.5 e5:0.5 c5:0.5 e5:1 a4:1   c5:0.5 f5:0.5 a5:1 g5:0.5 f5:0.5 e5:1 "
             "g5:0.5 e5:0.5 c5:0.5 e5:0.5 g5:1 c6:1   b5:2 a5:0.5 g5:0.5 d5:1 "
             "d5:0.5 f5:0.5 a5:1 d6:1 c6:0.5 a5:0.5   e5:0.5 a5:0.5 c6:1 b5:0.5 a5:0.5 e5:1 "
             "g#5:1 b5:1 e6:1.5 d6:0.5   c6:1 b5:0.5 a5:0.5 e5:2 "
             "f5:0.5 a5:0.5 d6:1 c6:0.5 a5:0.5 f5:1   a5:1 c6:1 f5:1 a5:1 "
             "g5:0.5 b5:0.5 d6:1 b5:0.5 g5:0.5 d5:1   e5:1 g#5:1 b5:1 g#5:0.5 e5:0.5",
             0.3f, -0.1f, square_lead, lead);
    lead.echo(s.beats_in_frames(0.75), 0.3f, 0.35f);
    s.mix().add(lead, 1.0f);
    return s.mix().interleaved(0.8f);
}

std::vector<float> win_theme(const tune& t)
{
    score s(t);
    const auto chords = s.chords("C G Am F C F G C F G Am G");
    s.held_chords(chords, 3, 0.18f, pad);
    s.arpeggio(chords, 5, {0, 1, 2, 1}, 0.5, 0.14f);
    s.bass_line(chords, 2, {0.0, 1.5, 2.0, 3.0}, {0, 7, 0, 12}, 0.9, 0.3f);
    s.drum(kick(55.0f), {0.0, 2.0}, 0.6f, 0.0f);
    s.drum(snare(5), {1.0, 3.0, 3.5}, 0.25f, 0.1f);
    loop_mix lead(s.frames_total());
    s.melody("c5:0.5 c5:0.5 c5:0.5 e5:0.5 g5:2   g5:0.75 f5:0.25 e5:1 d5:1 b4:1 "
             "c5:0.5 e5:0.5 a5:1.5 g5:0.5 e5:1   f5:1.5 e5:0.5 d5:1 c5:1 "
             "e5:0.5 e5:0.5 e5:0.5 g5:0.5 c6:2   a5:0.75 g5:0.25 f5:1 a5:1 c6:1 "
             "b5:1.5 a5:0.5 g5:1 d5:1   c6:2 g5:1 e5:1 "
             "f5:0.5 a5:0.5 c6:1 a5:1 f5:1   g5:0.5 b5:0.5 d6:1 b5:1 g5:1 "
             "a5:1 c6:1 e6:1.5 d6:0.5   d6:1 b5:1 g5:1 d5:0.5 g4:0.5",
             0.4f, 0.0f, brass_lead, lead);
    // A second voice goes into the same lead loop and shares its echo. It is checked against the
    // full 48 beats too, so its silences have to be written out as rests.
    s.melody("r:8 e6:2 d6:2 c6:4 r:8 g6:2 f6:2 e6:4 r:8 c7:4 b6:4", 0.18f, 0.4f, bell_lead, lead);
    lead.echo(s.beats_in_frames(1.0), 0.3f, 0.3f);
    s.mix().add(lead, 1.0f);
    return s.mix().interleaved(0.8f);
}

}  // namespace

// A piece added here also needs a branch in render_tune, which matches on the name.
const std::vector<tune>& tunes()
{
    // Tempos at which a beat is a whole number of frames.
    static const std::vector<tune> list = {{"menu", 90, 12}, {"game_theme", 126, 16}, {"win_theme", 105, 12}};
    return list;
}

std::size_t loop_frames(const tune& t)
{
    // The leading 4.0 keeps the whole calculation in floating point. For "menu" it is 4 * 12 * 60
    // / 90 = 32 seconds of frames.
    return std::size_t(std::llround(4.0 * t.m_bars * 60.0 / t.m_bpm * k_rate));
}

std::vector<float> render_tune(const tune& t)
{
    if (t.m_name == "menu")
        return menu(t);
    if (t.m_name == "game_theme")
        return game_theme(t);
    if (t.m_name == "win_theme")
        return win_theme(t);
    throw std::invalid_argument("no such tune: " + t.m_name);
}

// Splits at the first colon, then reads the length and the name separately. "c#5:1.5" has pitch
// class 1 and octave 5, which gives 12 * 6 + 1 = 73 for 1.5 beats.
written_note parse_note(const std::string& token)
{
    const auto colon = token.find(':');
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("a note is NAME:BEATS, not " + token);
    const std::string name = token.substr(0, colon);
    std::size_t used = 0;
    float beats = 0.0f;
    try {
        beats = std::stof(token.substr(colon + 1), &used);
    } catch (const std::exception&) {
        throw std::invalid_argument("bad length in " + token);
    }
    // std::stof stops quietly at the first character it cannot use, so "1.5x" is caught by
    // comparing the characters used, 3, with those present, 4. The negated comparison also turns
    // away a NaN.
    if (used != token.size() - colon - 1 || !(beats > 0.0f))
        throw std::invalid_argument("bad length in " + token);
    if (name == "r")
        return {-1, beats};
    std::size_t at = 0;
    const int pc = pitch_class(name, at);
    // Exactly one character may remain after the pitch, so both "c" and "c10" are refused.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
        throw std::invalid_argument("a note needs one octave digit: " + token);
    return {12 * (name[at] - '0' + 1) + pc, beats};
}

// Only the first letter is lowered for pitch_class, so the capital that marks a chord stays
// compulsory. "Bbm" becomes "bbm": root 10, with "m" left over for minor.
written_chord parse_chord(const std::string& symbol)
{
    if (symbol.empty() || symbol[0] < 'A' || symbol[0] > 'G')
        throw std::invalid_argument("not a chord: " + symbol);
    std::string lower = symbol;
    lower[0] = char(lower[0] - 'A' + 'a');
    std::size_t at = 0;
    const int root = pitch_class(lower, at);
    const std::string rest = lower.substr(at);
    if (rest != "" && rest != "m")
        throw std::invalid_argument("not a chord: " + symbol);
    return {root, rest == "m"};
}

/*
 * Builds each sound effect from a few layers of tones and noise. A recipe renders its first layer,
 * mixes others into it at a start frame and a gain, and passes the sum through finish, which sets
 * the level. Gains inside a recipe therefore set only the balance between its layers, while the
 * peak given to finish sets how loud the effect is beside the others. Noise sources have fixed
 * seeds, so each run gives the same sounds. sound_effects pairs every recipe with its file name,
 * and nothing is rendered until a recipe is called.
 */
#include "tools/sound_synth/sound_effects.h"

#include <cmath>

namespace {

using namespace synth;

// f (t) for every frame of a sound of the given length.
template <typename F>
buffer render(float seconds, F f)
{
    // The function is called once per frame, in order. The recipes rely on this, since their
    // oscillators, filters and noise sources move on by one sample at each call.
    buffer b(frames(seconds));
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = f(float(i) / float(k_rate));
    return b;
}

// The edges are softened after the level is set, so the fades apply to the final samples. The
// buffer is taken by value, and the caller's own copy is left as it was.
buffer finish(buffer b, float peak)
{
    normalise(b, peak);
    soften_edges(b, 0.002f);
    return b;
}

// An FM bell: a carrier with a modulator at 3.5 times its frequency whose depth fades
// faster than the tone.
buffer bell(float frequency, float seconds, float decay)
{
    return render(seconds, [=](float t) {
        const float depth = 2.5f * std::exp(-t / (decay * 0.4f));
        return std::sin(2.0f * k_pi * frequency * t + depth * std::sin(2.0f * k_pi * 3.5f * frequency * t)) *
               attack_decay(t, 0.003f, decay);
    });
}

// A plucked tone of two detuned triangles.
buffer pluck(float frequency, float seconds, float decay)
{
    // The oscillators keep their phase between calls, so the lambda captures them by reference;
    // render has finished with it before they go out of scope.
    oscillator a(wave::k_triangle), b(wave::k_triangle, 0.25f);
    return render(seconds, [&](float t) {
        return (a.step(frequency) + 0.5f * b.step(frequency * 2.003f)) * attack_decay(t, 0.004f, decay);
    });
}

// A low thump: a sine falling in pitch.
buffer thump(float from, float to, float seconds, float decay)
{
    oscillator o(wave::k_sine);
    return render(seconds, [&](float t) {
        // The drop has a time constant of 30 ms: from 160 to 90 Hz it has reached about 116 Hz
        // after that time.
        return o.step(to + (from - to) * std::exp(-t / 0.03f)) * attack_decay(t, 0.002f, decay);
    });
}

// Noise through a low-pass whose cutoff moves from one value to another.
buffer noise_burst(float seconds, float cutoff_from, float cutoff_to, float decay, std::uint32_t seed)
{
    noise n(seed);
    lowpass lp1, lp2;
    return render(seconds, [&](float t) {
        // The cutoff moves by equal ratios, which the ear hears as an even sweep: from 4000 to 400
        // it stands at about 1265 halfway, not 2200. Both cutoffs must be above zero.
        const float cutoff = cutoff_from * std::pow(cutoff_to / cutoff_from, t / seconds);
        return lp2.step(lp1.step(n.next(), cutoff), cutoff) * attack_decay(t, 0.002f, decay);
    });
}

// Short high sine grains at scattered pitches and times.
buffer grains(float seconds, int count, float low, float high, float grain_decay, std::uint32_t seed)
{
    buffer out(frames(seconds));
    noise n(seed);
    for (int i = 0; i < count; ++i) {
        // Grains start within the first 70% of the sound, which leaves the late ones time to fade.
        // The draws for time, pitch and level come from one source, so changing their order
        // changes the sound.
        const float at = (n.next() * 0.5f + 0.5f) * seconds * 0.7f;
        const float f = low + (high - low) * (n.next() * 0.5f + 0.5f);
        mix(out, render(grain_decay * 6.0f, [=](float t) { return std::sin(2.0f * k_pi * f * t) *
                                                                    attack_decay(t, 0.001f, grain_decay); }),
            frames(at), 0.5f + 0.5f * std::fabs(n.next()));
    }
    // A late grain can run past the end: with 0.3 seconds and a decay of 0.02, one may start at
    // 0.21 and last 0.12. The overhang is cut to keep the promised length.
    out.resize(frames(seconds));
    return out;
}

buffer notes(std::initializer_list<float> midi, float spacing, float length, float decay, bool bells)
{
    // Starts empty and relies on mix to lengthen it. Four notes 0.09 apart and 0.35 long give 3 *
    // 0.09 + 0.35 = 0.62 seconds.
    buffer out;
    std::size_t k = 0;
    for (float m : midi) {
        const float f = note_frequency(m);
        mix(out, bells ? bell(f, length, decay) : pluck(f, length, decay), frames(spacing * float(k)), 1.0f);
        ++k;
    }
    return out;
}

// The tone falls from 520 to 380 Hz within a few hundredths of a second, and 10 ms of noise on top
// gives the contact its click.
buffer ball_bounce_bat()
{
    oscillator body(wave::k_sine), overtone(wave::k_triangle);
    buffer b = render(0.18f, [&](float t) {
        const float f = 380.0f + 140.0f * std::exp(-t / 0.02f);
        return (body.step(f) + 0.3f * overtone.step(f * 2.0f)) * attack_decay(t, 0.002f, 0.045f);
    });
    mix(b, noise_burst(0.01f, 6000.0f, 2000.0f, 0.003f, 11), 0, 0.4f);
    return finish(b, 0.85f);
}

buffer ball_bounce_border()
{
    oscillator a(wave::k_sine), c(wave::k_sine);
    buffer b = render(0.12f, [&](float t) {
        // The two sines stand at a ratio of about 2.5, not a whole number, so they sound like a
        // knock and not like a note.
        return (a.step(310.0f) + 0.6f * c.step(770.0f)) * attack_decay(t, 0.001f, 0.025f);
    });
    mix(b, noise_burst(0.02f, 3000.0f, 1200.0f, 0.006f, 12), 0, 0.5f);
    return finish(b, 0.7f);
}

buffer ball_lost()
{
    oscillator saw(wave::k_saw), vibrato(wave::k_sine);
    lowpass lp;
    buffer b = render(0.9f, [&](float t) {
        // Over the 0.9 seconds the pitch falls two octaves, from 440 to 110 Hz, with a 2% vibrato,
        // while the cutoff falls from 3000 to 300 so the sound darkens as it sinks.
        const float f = 440.0f * std::pow(0.25f, t / 0.9f) * (1.0f + 0.02f * vibrato.step(6.0f));
        return lp.step(saw.step(f), 3000.0f * std::pow(0.1f, t / 0.9f)) * gate(t, 0.9f, 0.01f, 0.25f);
    });
    return finish(b, 0.8f);
}

buffer ball_gone()
{
    oscillator sq(wave::k_square);
    lowpass lp;
    buffer b = render(0.45f, [&](float t) {
        // A step down and then a slide: 660 Hz, then 440 sinking to 380 at the end. One oscillator
        // plays both, so its phase does not jump at the step.
        const float f = t < 0.15f ? 660.0f : 440.0f - 200.0f * (t - 0.15f);
        return lp.step(sq.step(f), 2500.0f) * gate(t, 0.45f, 0.005f, 0.2f);
    });
    return finish(b, 0.45f);
}

buffer ball_attach()
{
    buffer b = thump(160.0f, 90.0f, 0.25f, 0.05f);
    mix(b, bell(1200.0f, 0.25f, 0.08f), 0, 0.35f);
    return finish(b, 0.75f);
}

buffer ball_new()
{
    return finish(notes({84, 88, 91, 96}, 0.09f, 0.35f, 0.12f, false), 0.7f);
}

buffer lightning()
{
    // Two noise sources, so that drawing crackle levels does not take samples out of the hiss.
    noise n(21), steps(22);
    highpass hp;
    float crackle = 1.0f;
    buffer b = render(1.4f, [&](float t) {
        // Holds a random level between 0.2 and 1 for about 300 frames at a time, which breaks the
        // hiss into crackles.
        if (int(t * float(k_rate)) % 300 == 0)
            crackle = 0.2f + 0.8f * std::fabs(steps.next());
        return hp.step(n.next(), 1500.0f) * crackle * attack_decay(t, 0.001f, 0.12f);
    });
    // Noise filtered this low keeps little of its energy, hence the gain of 2.5 for the rumble.
    mix(b, noise_burst(1.4f, 300.0f, 80.0f, 0.5f, 23), 0, 2.5f);
    mix(b, thump(120.0f, 45.0f, 1.4f, 0.4f), 0, 0.5f);
    return finish(b, 0.89f);
}

buffer mouse_over()
{
    return finish(render(0.05f, [](float t) { return std::sin(2.0f * k_pi * 1800.0f * t) * attack_decay(t, 0.001f, 0.01f); }),
                  0.35f);
}

buffer mouse_click()
{
    buffer b = render(0.08f, [](float t) {
        return std::sin(2.0f * k_pi * 1000.0f * t) * attack_decay(t, 0.0005f, 0.012f) +
               0.6f * std::sin(2.0f * k_pi * 2400.0f * t) * attack_decay(t - 0.02f, 0.0005f, 0.01f);
    });
    mix(b, noise_burst(0.01f, 5000.0f, 3000.0f, 0.002f, 31), 0, 0.3f);
    return finish(b, 0.5f);
}

// A brassy tone: a saw through a low-pass that opens with the attack.
buffer brass(float frequency, float seconds)
{
    oscillator a(wave::k_saw), b(wave::k_saw, 0.3f);
    lowpass lp;
    return render(seconds, [&](float t) {
        const float cutoff = 600.0f + 3000.0f * attack_decay(t, 0.04f, 0.3f);
        return lp.step(a.step(frequency) + b.step(frequency * 1.004f), cutoff) * gate(t, seconds, 0.02f, 0.15f);
    });
}

buffer level_complete()
{
    buffer b;
    const float midi[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i)
        mix(b, brass(note_frequency(midi[i]), 0.16f), frames(0.14f * float(i)), 1.0f);
    for (float m : {72.0f, 76.0f, 79.0f, 84.0f})
        mix(b, brass(note_frequency(m), 1.3f), frames(0.45f), 0.5f);
    mix(b, notes({96, 100, 103}, 0.06f, 0.9f, 0.3f, true), frames(0.45f), 0.25f);
    return finish(b, 0.85f);
}

buffer stats_item()
{
    return finish(notes({83, 88}, 0.06f, 0.2f, 0.06f, false), 0.6f);
}

buffer achievement()
{
    buffer b = notes({84, 88, 91, 96, 100}, 0.08f, 1.1f, 0.35f, true);
    for (float m : {72.0f, 76.0f, 79.0f})
        mix(b, brass(note_frequency(m), 1.2f), frames(0.3f), 0.25f);
    return finish(b, 0.8f);
}

buffer trophy_fly()
{
    noise n(41);
    lowpass lp1, lp2;
    buffer b = render(0.8f, [&](float t) {
        // Half a sine wave serves as the volume, rising from zero and returning to it. Its square
        // moves the cutoff from 400 to 3900 Hz and back, so the rush is brightest in the middle.
        const float s = std::sin(k_pi * t / 0.8f);
        return lp2.step(lp1.step(n.next(), 400.0f + 3500.0f * s * s), 400.0f + 3500.0f * s * s) * s;
    });
    return finish(b, 0.6f);
}

buffer trophy_placed()
{
    buffer b = thump(200.0f, 110.0f, 0.6f, 0.08f);
    mix(b, bell(note_frequency(79), 0.6f, 0.3f), frames(0.01f), 0.5f);
    return finish(b, 0.8f);
}

buffer bonus_pick_up()
{
    return finish(notes({88, 93}, 0.08f, 0.27f, 0.12f, true), 0.75f);
}

buffer bonus_spawn()
{
    return finish(grains(0.3f, 9, 2000.0f, 4200.0f, 0.02f, 51), 0.5f);
}

buffer blob_pick_up()
{
    oscillator o(wave::k_sine);
    buffer b = render(0.18f, [&](float t) {
        // The pitch rises quickly and then levels off: from 300 towards 900 Hz, about 679 after 40
        // ms.
        return o.step(300.0f + 600.0f * (1.0f - std::exp(-t / 0.04f))) * attack_decay(t, 0.003f, 0.05f);
    });
    return finish(b, 0.7f);
}

buffer extra_life()
{
    buffer b;
    // The oscillator and filter outlive the loop, so each note goes on from the phase and filter
    // state of the one before. The first three follow every 0.09 seconds, and the last is held
    // five times as long.
    oscillator sq(wave::k_square);
    lowpass lp;
    const float midi[] = {79, 83, 86, 91};
    for (int i = 0; i < 4; ++i) {
        const float f = note_frequency(midi[i]);
        const float length = i == 3 ? 0.45f : 0.09f;
        mix(b, render(length, [&](float t) { return lp.step(sq.step(f), 3000.0f) * gate(t, length, 0.005f, 0.03f); }),
            frames(0.09f * float(i)), 1.0f);
    }
    return finish(b, 0.5f);
}

buffer next_level()
{
    oscillator saw(wave::k_saw), sine(wave::k_sine);
    lowpass lp;
    buffer b = render(1.0f, [&](float t) {
        // Eight times in one second is three octaves, from 200 to 1600 Hz. The cutoff opens
        // alongside, from 500 to 4500.
        const float f = 200.0f * std::pow(8.0f, t);
        return (lp.step(saw.step(f), 500.0f + 4000.0f * t) * 0.6f + sine.step(f)) * gate(t, 1.0f, 0.05f, 0.3f);
    });
    mix(b, grains(0.5f, 8, 3000.0f, 6000.0f, 0.02f, 61), frames(0.5f), 0.6f);
    return finish(b, 0.75f);
}

buffer minigun_shot()
{
    noise n(71);
    lowpass lp;
    highpass hp;
    // The two filters leave a band from about 600 to 2500 Hz for the crack; the thump below adds
    // the weight.
    buffer b = render(0.09f, [&](float t) { return hp.step(lp.step(n.next(), 2500.0f), 600.0f) * attack_decay(t, 0.001f, 0.02f); });
    mix(b, thump(220.0f, 120.0f, 0.09f, 0.025f), 0, 0.8f);
    return finish(b, 0.7f);
}

buffer rocket_launch()
{
    // The cutoff rises here, from 600 to 3500 Hz, so the roar opens up as it fades. The short
    // bright burst mixed in next marks the ignition.
    buffer b = noise_burst(0.7f, 600.0f, 3500.0f, 0.35f, 81);
    mix(b, noise_burst(0.05f, 8000.0f, 3000.0f, 0.01f, 82), 0, 0.5f);
    mix(b, thump(140.0f, 50.0f, 0.7f, 0.25f), 0, 0.4f);
    return finish(b, 0.8f);
}

buffer laser_shot()
{
    oscillator o(wave::k_sine), m(wave::k_sine);
    buffer b = render(0.28f, [&](float t) {
        const float f = 300.0f + 1500.0f * std::exp(-t / 0.06f);
        // The second sine, at half the swept frequency, bends the pitch by up to 50% either way.
        // Since it follows the sweep, the rough tone keeps its character while falling from 1800
        // towards 300 Hz.
        return o.step(f * (1.0f + 0.5f * m.step(f * 0.5f))) * attack_decay(t, 0.002f, 0.09f);
    });
    return finish(b, 0.65f);
}

buffer brick_default()
{
    buffer b = noise_burst(0.45f, 4000.0f, 400.0f, 0.12f, 91);
    mix(b, thump(140.0f, 70.0f, 0.45f, 0.1f), 0, 0.6f);
    return finish(b, 0.85f);
}

buffer brick_hit()
{
    oscillator o(wave::k_triangle);
    buffer b = render(0.12f, [&](float t) { return o.step(520.0f) * attack_decay(t, 0.001f, 0.02f); });
    mix(b, noise_burst(0.03f, 4000.0f, 1500.0f, 0.008f, 101), 0, 0.6f);
    return finish(b, 0.6f);
}

buffer brick_explode()
{
    buffer b = noise_burst(0.5f, 3000.0f, 500.0f, 0.1f, 111);
    // Scattered mid-range grains, 20 ms after the blast, stand for the falling pieces.
    mix(b, grains(0.5f, 14, 600.0f, 1800.0f, 0.012f, 112), frames(0.02f), 0.5f);
    mix(b, thump(160.0f, 60.0f, 0.5f, 0.08f), 0, 0.6f);
    return finish(b, 0.85f);
}

buffer tough_hit()
{
    oscillator o(wave::k_triangle), p(wave::k_sine);
    buffer b = render(0.15f, [&](float t) { return (o.step(260.0f) + p.step(130.0f)) * attack_decay(t, 0.001f, 0.03f); });
    mix(b, noise_burst(0.03f, 2500.0f, 900.0f, 0.01f, 121), 0, 0.6f);
    return finish(b, 0.7f);
}

// A struck metal plate: partials at the ratios of a free bar, the high ones fading first.
buffer clang(float base, float seconds)
{
    return render(seconds, [=](float t) {
        float s = 0.0f;
        const float ratios[] = {1.0f, 2.756f, 5.404f, 8.933f};
        // Partial i has both its level and its decay time divided by i + 1, so the fourth starts
        // at a quarter of the first's level and fades four times as fast. At a base of 420 Hz it
        // lies near 3752 Hz.
        for (int i = 0; i < 4; ++i)
            s += std::sin(2.0f * k_pi * base * ratios[i] * t) * attack_decay(t, 0.001f, 0.25f / float(i + 1)) /
                 float(i + 1);
        return s;
    });
}

buffer metal_hit()
{
    return finish(clang(420.0f, 0.4f), 0.7f);
}

buffer metal_explode()
{
    buffer b = clang(300.0f, 0.7f);
    mix(b, noise_burst(0.7f, 5000.0f, 600.0f, 0.15f, 131), 0, 1.2f);
    mix(b, thump(150.0f, 60.0f, 0.7f, 0.1f), 0, 0.5f);
    return finish(b, 0.85f);
}

buffer glass_break()
{
    // Thirty high grains make the shards, and the high-passed noise mixed in below supplies the
    // first crash.
    buffer b = grains(0.6f, 30, 2200.0f, 6500.0f, 0.015f, 141);
    noise n(142);
    highpass hp;
    mix(b, render(0.6f, [&](float t) { return hp.step(n.next(), 3000.0f) * attack_decay(t, 0.001f, 0.08f); }), 0,
        0.4f);
    return finish(b, 0.7f);
}

buffer gold_explode()
{
    buffer b = noise_burst(0.8f, 5000.0f, 700.0f, 0.12f, 151);
    // The last bell starts at 0.03 + 3 * 0.05 = 0.18 and ends at 0.78, inside the 0.8 seconds of
    // the burst.
    mix(b, notes({91, 95, 98, 103}, 0.05f, 0.6f, 0.2f, true), frames(0.03f), 0.6f);
    mix(b, thump(150.0f, 70.0f, 0.8f, 0.08f), 0, 0.5f);
    return finish(b, 0.85f);
}

}  // namespace

const std::vector<sound_effect>& sound_effects()
{
    // Names are paths below the output folder without the extension, so "default" lands in the
    // folder itself and the others in its "sound" subfolder. The list is static, so the returned
    // reference stays valid.
    static const std::vector<sound_effect> list = {
        {"sound/ball_bounce_bat", ball_bounce_bat},
        {"sound/ball_bounce_border", ball_bounce_border},
        {"sound/ball_lost", ball_lost},
        {"sound/ball_gone", ball_gone},
        {"sound/ball_attach", ball_attach},
        {"sound/ball_new", ball_new},
        {"sound/lightning", lightning},
        {"sound/mouse_over", mouse_over},
        {"sound/mouse_click", mouse_click},
        {"sound/level_complete", level_complete},
        {"sound/stats_item", stats_item},
        {"sound/achievement", achievement},
        {"sound/trophy_fly", trophy_fly},
        {"sound/trophy_placed", trophy_placed},
        {"sound/bonus_pick_up", bonus_pick_up},
        {"sound/bonus_spawn", bonus_spawn},
        {"sound/blob_pick_up", blob_pick_up},
        {"sound/extra_life", extra_life},
        {"sound/next_level", next_level},
        {"sound/minigun_shot", minigun_shot},
        {"sound/rocket_launch", rocket_launch},
        {"sound/laser_shot", laser_shot},
        {"default", brick_default},
        {"sound/brick_hit", brick_hit},
        {"sound/brick_explode", brick_explode},
        {"sound/tough_hit", tough_hit},
        {"sound/metal_hit", metal_hit},
        {"sound/metal_explode", metal_explode},
        {"sound/glass_break", glass_break},
        {"sound/gold_explode", gold_explode},
    };
    return list;
}

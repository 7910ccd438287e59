// Synthesises the café's background track: a gentle jazz waltz in F major
// (vibraphone, then flute melody; electric-piano chords, upright bass, brushes,
// a little room reverb) and writes it as 44.1 kHz 16-bit stereo WAV.
// Deterministic: a fixed seed drives the small timing and velocity variations.
//
// Usage: music <output.wav>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTempo = 138.0; // quarter notes per minute
// About 0.435 s, which makes a three-beat bar about 1.304 s.
constexpr double kBeat = 60.0 / kTempo;
constexpr double kPi = 3.14159265358979323846;

// Timing, velocity, noise and dither all draw from this one generator, so adding, removing or
// reordering any draw changes everything rendered after it.
std::mt19937 rng(20261221);

double rnd(double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

double midiHz(double m)
{
    // Note 69 is 440 Hz and twelve semitones double the frequency, so 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (m - 69.0) / 12.0);
}

// Closes a note's rendering with a 10 ms ramp so that cutting off its last
// tail never clicks.
double edge(size_t n, size_t total)
{
    // The ramp is 441 samples long: the factor is 1 until 441 samples are left and 1/441 at the
    // last one.
    const double ramp = 0.010 * kRate;
    return std::min(1.0, double(total - n) / ramp);
}

struct Mix
{
    // The other three buffers take their size from l, so l must stay declared first. That equal
    // length is also why add() checks the index against l alone.
    std::vector<float> l, r, sendL, sendR; // dry and reverb send
    explicit Mix(double seconds) : l(size_t(seconds * kRate)), r(l.size()), sendL(l.size()), sendR(l.size()) {}
    void add(size_t i, double v, double pan, double send)
    {
        // Whatever rings past the end of the mix is dropped.
        if (i >= l.size())
            return;
        // Equal-power panning over -1 to 1: the squares of the two gains sum to 1, so loudness
        // holds across the stereo field. The centre gives about 0.707 on each side.
        const double gl = std::cos((pan + 1) * kPi / 4), gr = std::sin((pan + 1) * kPi / 4);
        l[i] += float(v * gl);
        r[i] += float(v * gr);
        sendL[i] += float(v * gl * send);
        sendR[i] += float(v * gr * send);
    }
};

// ---------------------------------------------------------------------------
// Instruments. Each renders one note at `start` seconds into the mix.

void bass(Mix &mix, double start, double dur, int midi, double vel)
{
    const double f = midiHz(midi);
    // Rendering goes on past the note's length to leave room for its release.
    const double len = dur + 0.25;
    const size_t s0 = size_t(start * kRate);
    double phase = 0;
    const size_t total = size_t(len * kRate);
    for (size_t n = 0; n < total; ++n) {
        const double t = double(n) / kRate;
        // A quick attack multiplied by a slow decay. The release factor below starts at exactly 1
        // when t reaches dur, so the envelope has no jump there.
        double env = (1 - std::exp(-t / 0.004)) * std::exp(-t / 0.9);
        if (t > dur)
            env *= std::exp(-(t - dur) / 0.06);
        phase += 2 * kPi * f / kRate;
        // Round fundamental, a touch of second and third harmonic that fade
        // faster, like a plucked upright.
        const double v = std::sin(phase) + 0.35 * std::exp(-t / 0.25) * std::sin(2 * phase) +
                         0.12 * std::exp(-t / 0.12) * std::sin(3 * phase);
        env *= edge(n, total);
        mix.add(s0 + n, 0.28 * vel * env * v, 0.0, 0.08);
    }
}

void epiano(Mix &mix, double start, double dur, int midi, double vel, double pan)
{
    const double f = midiHz(midi);
    const double len = dur + 0.6;
    const size_t s0 = size_t(start * kRate);
    double pc = 0, pm = 0, pt = 0;
    const size_t total = size_t(len * kRate);
    for (size_t n = 0; n < total; ++n) {
        const double t = double(n) / kRate;
        double env = (1 - std::exp(-t / 0.003)) * std::exp(-t / 1.4);
        if (t > dur)
            env *= std::exp(-(t - dur) / 0.18);
        pc += 2 * kPi * f / kRate;
        // The modulator runs at the carrier's own frequency, which keeps the overtones harmonic.
        pm += 2 * kPi * f / kRate;
        pt += 2 * kPi * f * 14.0 / kRate;
        // Two-operator FM with a decaying index, plus a short bell "tine".
        const double index = 0.25 + 1.1 * vel * std::exp(-t / 0.35);
        const double v = std::sin(pc + index * std::sin(pm)) + 0.06 * std::exp(-t / 0.05) * std::sin(pt);
        env *= edge(n, total);
        mix.add(s0 + n, 0.075 * vel * env * v, pan, 0.25);
    }
}

void vibes(Mix &mix, double start, double dur, int midi, double vel, double pan, double level = 1.0)
{
    const double f = midiHz(midi);
    const double len = dur + 1.0;
    const size_t s0 = size_t(start * kRate);
    double p1 = 0, p2 = 0, p3 = 0;
    const size_t total = size_t(len * kRate);
    for (size_t n = 0; n < total; ++n) {
        const double t = double(n) / kRate;
        double env = (1 - std::exp(-t / 0.002)) * std::exp(-t / 2.2);
        if (t > dur)
            env *= std::exp(-(t - dur) / 0.35);
        p1 += 2 * kPi * f / kRate;
        // The upper partials are not whole multiples of the fundamental and fade faster, so the
        // strike sounds metallic and the tail nearly pure.
        p2 += 2 * kPi * f * 3.98 / kRate;
        p3 += 2 * kPi * f * 9.95 / kRate;
        // Uses time in the piece rather than in the note, so overlapping notes pulse together. The
        // gain moves between 0.82 and 1.
        const double tremolo = 1.0 - 0.18 * (0.5 + 0.5 * std::sin(2 * kPi * 5.2 * (start + t)));
        const double v =
            std::sin(p1) + 0.28 * std::exp(-t / 0.4) * std::sin(p2) + 0.10 * std::exp(-t / 0.08) * std::sin(p3);
        env *= edge(n, total);
        mix.add(s0 + n, 0.16 * level * vel * env * tremolo * v, pan, 0.35);
    }
}

void flute(Mix &mix, double start, double dur, int midi, double vel, double pan)
{
    const double f = midiHz(midi);
    const double len = dur + 0.25;
    const size_t s0 = size_t(start * kRate);
    double phase = 0, noiseLp = 0;
    std::normal_distribution<double> noise(0, 1);
    const size_t total = size_t(len * kRate);
    for (size_t n = 0; n < total; ++n) {
        const double t = double(n) / kRate;
        double env = (1 - std::exp(-t / 0.05)) * (0.85 + 0.15 * std::exp(-t / 0.3));
        if (t > dur)
            env *= std::exp(-(t - dur) / 0.08);
        // Vibrato is absent for the first 0.25 s and reaches its full depth of 0.45 percent at
        // 0.65 s, so short notes stay almost straight. It changes the phase increment, which bends
        // the pitch without breaks in the wave.
        const double vib = 1 + 0.0045 * std::min(1.0, std::max(0.0, (t - 0.25) / 0.4)) * std::sin(2 * kPi * 5.0 * t);
        phase += 2 * kPi * f * vib / kRate;
        // A one-pole low-pass softens the noise; its share then falls from 0.30 to 0.05, leaving
        // most of the breath at the note's start.
        noiseLp += 0.15 * (noise(rng) - noiseLp);
        const double breath = noiseLp * (0.05 + 0.25 * std::exp(-t / 0.06));
        const double v = std::sin(phase) + 0.22 * std::sin(2 * phase) + 0.07 * std::sin(3 * phase) + breath;
        env *= edge(n, total);
        mix.add(s0 + n, 0.12 * vel * env * v, pan, 0.4);
    }
}

// Brushes: filtered noise, a longer swish on the downbeat, taps after it.
void brush(Mix &mix, double start, double length, double level, double pan)
{
    const size_t s0 = size_t(start * kRate);
    double lp = 0, prev = 0;
    std::normal_distribution<double> noise(0, 1);
    const size_t total = size_t((length + 0.05) * kRate);
    for (size_t n = 0; n < total; ++n) {
        const double t = double(n) / kRate;
        // The decay scales with the length, so a long swish and a short tap have the same shape.
        const double env = (1 - std::exp(-t / 0.008)) * std::exp(-t / (length * 0.35)) * edge(n, total);
        const double x = noise(rng);
        lp += 0.35 * (x - lp);       // gentle low-pass
        const double hp = lp - prev; // and a high-pass: a soft, airy band
        prev = lp;
        mix.add(s0 + n, 0.07 * level * env * hp, pan, 0.15);
    }
}

// ---------------------------------------------------------------------------
// Reverb: a small Freeverb-style room (parallel damped combs, serial allpasses).

struct Comb
{
    // A ring buffer whose size is the delay in samples. It must not be empty, since the position
    // wraps by a modulo of the size.
    std::vector<float> buf;
    size_t pos = 0;
    float store = 0;
    explicit Comb(size_t n) : buf(n) {}
    float process(float in, float feedback, float damp)
    {
        // The old sample is read before its slot is overwritten, which gives the full delay.
        const float out = buf[pos];
        // A low-pass inside the feedback path: at damp 0.35, 65 percent of the output is mixed
        // with 35 percent of the previous state, so high tones die away sooner than low ones on
        // each trip round.
        store = out * (1 - damp) + store * damp;
        buf[pos] = in + store * feedback;
        pos = (pos + 1) % buf.size();
        return out;
    }
};

struct Allpass
{
    std::vector<float> buf;
    size_t pos = 0;
    explicit Allpass(size_t n) : buf(n) {}
    float process(float in)
    {
        const float b = buf[pos];
        // The input passes at once with its sign turned, and the delayed part follows. This
        // spreads the echoes in time with little colouring.
        const float out = -in + b;
        buf[pos] = in + b * 0.5f;
        pos = (pos + 1) % buf.size();
        return out;
    }
};

void reverb(const std::vector<float> &in, std::vector<float> &out, int spread)
{
    // The differing delays, about 25 to 37 ms for the combs, keep the echoes from falling together
    // into one audible pitch. The spread lengthens each of them, so left and right get different
    // tails.
    const int combLen[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int apLen[] = {556, 441, 341, 225};
    std::vector<Comb> combs;
    for (int n : combLen)
        combs.emplace_back(size_t(n + spread));
    std::vector<Allpass> aps;
    for (int n : apLen)
        aps.emplace_back(size_t(n + spread));
    for (size_t i = 0; i < in.size(); ++i) {
        // Scaled down because the outputs of eight resonating combs are added together.
        const float x = in[i] * 0.015f;
        float acc = 0;
        for (Comb &c : combs)
            acc += c.process(x, 0.80f, 0.35f);
        for (Allpass &a : aps)
            acc = a.process(acc);
        // Added to what is there, so out can already hold the dry signal.
        out[i] += acc;
    }
}

// ---------------------------------------------------------------------------
// The score.

struct Chord
{
    int root;               // bass root, MIDI
    std::vector<int> voice; // electric-piano voicing, MIDI
};

// Bars point to these objects and renderBars compares the pointers, so a repeated chord is
// recognised only if both bars name the same object.
const Chord Fmaj7{41, {57, 60, 64, 67}};
const Chord F7{41, {57, 60, 63, 67}};
const Chord Gm7{43, {58, 62, 65, 69}};
const Chord C7{36, {58, 62, 64, 69}};
const Chord Am7{45, {55, 60, 64, 67}};
const Chord D7{38, {54, 60, 64, 69}};
const Chord Bbmaj7{46, {57, 62, 65, 69}};
const Chord Bbm6{46, {58, 61, 65, 67}};
const Chord Em7b5{40, {55, 58, 62, 64}};
const Chord A7{45, {55, 61, 64, 67}};
const Chord Dm7{38, {57, 60, 62, 65}};
const Chord G7{43, {53, 59, 62, 65}};

// One bar of 3 beats: the chord of beat 1 and, if the harmony moves inside the
// bar, the chord from beat 2 on.
struct Bar
{
    const Chord *first;
    // Null when one chord holds for the whole bar.
    const Chord *second = nullptr;
};

struct Note
{
    // A rest makes no sound but still moves the melody on.
    int midi; // 0 = rest
    double beats;
};

// MIDI helpers for writing melodies.
enum : int {
    // An unscoped enum, so the names convert to the int that Note stores. Two names may share a
    // pitch, as Cs5 and Db5 do.
    E4 = 64,
    F4 = 65,
    Fs4 = 66,
    G4 = 67,
    A4 = 69,
    Bb4 = 70,
    B4 = 71,
    C5 = 72,
    Cs5 = 73,
    Db5 = 73,
    D5 = 74,
    Eb5 = 75,
    E5 = 76,
    F5 = 77,
    Fs5 = 78,
    G5 = 79,
    A5 = 81
};

const std::vector<Bar> kIntro = {{&Fmaj7}, {&Dm7}, {&Gm7}, {&C7}};
const std::vector<Bar> kA = {{&Fmaj7}, {&Fmaj7}, {&Gm7},    {&C7},   {&Am7}, {&D7}, {&Gm7},      {&C7},
                             {&Fmaj7}, {&F7},    {&Bbmaj7}, {&Bbm6}, {&Am7}, {&D7}, {&Gm7, &C7}, {&Fmaj7}};
const std::vector<Bar> kB = {{&Bbmaj7}, {&Bbmaj7}, {&Am7},   {&Am7}, {&Gm7}, {&C7}, {&Fmaj7}, {&D7},
                             {&Gm7},    {&Gm7},    {&Em7b5}, {&A7},  {&Dm7}, {&G7}, {&Gm7},   {&C7}};
// The last two bars belong to one held chord, which renderBars starts at the first of them.
const std::vector<Bar> kCoda = {{&Bbmaj7}, {&Bbm6}, {&Am7}, {&D7}, {&Gm7}, {&C7}, {&Fmaj7}, {&Fmaj7}, {&Fmaj7}};

// A melody must fill its bars exactly, as nothing checks it: these notes add up to 48 beats for
// the 16 bars of kA. A wrong total would shift the tune against the chords and into the next
// section.
const std::vector<Note> kMelodyA = {{C5, 2},  {A4, 1},  {E5, 3}, {D5, 1}, {Bb4, 1}, {G4, 1},   {E4, 1},   {G4, 1},
                                    {Bb4, 1}, {C5, 2},  {E5, 1}, {D5, 1}, {C5, 1},  {A4, 1},   {Bb4, 2},  {D5, 1},
                                    {C5, 3},  {A4, 1},  {C5, 1}, {F5, 1}, {Eb5, 3}, {D5, 1.5}, {C5, 0.5}, {Bb4, 1},
                                    {Db5, 2}, {Bb4, 1}, {C5, 1}, {A4, 1}, {E5, 1},  {D5, 1},   {Fs4, 1},  {A4, 1},
                                    {Bb4, 1}, {G4, 1},  {E4, 1}, {F4, 3}};
const std::vector<Note> kMelodyB = {
    {F5, 2}, {D5, 1}, {A4, 3}, {E5, 2}, {C5, 1},  {G4, 3},  {F5, 1}, {D5, 1}, {Bb4, 1}, {E5, 1.5}, {D5, 0.5}, {C5, 1},
    {A4, 2}, {C5, 1}, {A4, 1}, {C5, 1}, {Fs5, 1}, {G5, 2},  {F5, 1}, {D5, 3}, {E5, 1},  {G5, 1},   {Bb4, 1},  {Cs5, 3},
    {D5, 1}, {F5, 1}, {A5, 1}, {B4, 2}, {D5, 1},  {Bb4, 1}, {D5, 1}, {F5, 1}, {E5, 1},  {D5, 1},   {C5, 1}};
const std::vector<Note> kMelodyCoda = {{D5, 1}, {F5, 1}, {A5, 1},  {F5, 1},   {Db5, 2},  {C5, 2},
                                       {E5, 1}, {D5, 1}, {C5, 1},  {A4, 1},   {Bb4, 2},  {D5, 1},
                                       {E5, 1}, {D5, 1}, {Bb4, 1}, {C5, 1.5}, {A4, 1.5}, {F4, 6}};

enum class Lead { None, Vibes, Flute };

struct Section
{
    // The ending is recognised by the address of kCoda, so a copy of that list would be played as
    // ordinary bars.
    const std::vector<Bar> *bars;
    const std::vector<Note> *melody;
    Lead lead;
    bool brushes;
};

void renderBars(Mix &mix, double start, const Section &s)
{
    const std::vector<Bar> &bars = *s.bars;
    const Chord *previous = nullptr;
    for (size_t b = 0; b < bars.size(); ++b) {
        // Computed from the bar number, so the small timing variations never add up.
        const double t0 = start + b * 3 * kBeat;
        const Bar &bar = bars[b];
        // True for the final two bars. In the nine-bar coda, bar index 7 plays six beats and index
        // 8 adds nothing.
        const bool last = s.bars == &kCoda && b + 2 >= bars.size();
        if (last) {
            // Final tonic: one long, rolled chord and a low F that rings out.
            if (b + 2 == bars.size()) {
                bass(mix, t0, 6 * kBeat, bar.first->root, 0.9);
                // The voices enter 0.06 s apart, and the top note follows at 0.3 s.
                int k = 0;
                for (int m : bar.first->voice)
                    epiano(mix, t0 + 0.06 * k++, 6 * kBeat, m, 0.55, -0.3);
                epiano(mix, t0 + 0.3, 6 * kBeat, 72, 0.45, -0.3);
            }
            continue;
        }
        // Bass: root on beat one; a repeated chord walks to its fifth.
        int root = bar.first->root;
        // The fifth is taken above unless that passes note 50: F at 41 goes up to 48, while B flat
        // at 46 would reach 53 and so drops to 41.
        if (bar.first == previous)
            root = root + 7 > 50 ? root - 5 : root + 7;
        // The root is cut to one beat when a second chord brings its own bass note on beat two.
        bass(mix, t0 + rnd(-0.004, 0.004), (bar.second ? 1 : 1.9) * kBeat, root, rnd(0.85, 1.0));
        // The piano enters on beat two, when a second chord has already taken over.
        const Chord *upper = bar.second ? bar.second : bar.first;
        if (bar.second)
            bass(mix, t0 + kBeat + rnd(-0.004, 0.004), 1.9 * kBeat, bar.second->root, rnd(0.75, 0.9));
        // Electric piano: "pah-pah" on beats two and three.
        for (int beat = 1; beat <= 2; ++beat) {
            const double tb = t0 + beat * kBeat;
            const double vel = beat == 1 ? rnd(0.55, 0.65) : rnd(0.42, 0.52);
            int k = 0;
            for (int m : upper->voice)
                epiano(mix, tb + 0.008 * k++ + rnd(-0.003, 0.003), 0.55 * kBeat, m, vel, -0.35);
        }
        if (s.brushes) {
            brush(mix, t0, 1.6 * kBeat, 1.0, 0.3);
            brush(mix, t0 + kBeat, 0.5 * kBeat, 0.6, 0.35);
            brush(mix, t0 + 2 * kBeat, 0.5 * kBeat, 0.7, 0.35);
        }
        // The chord that ends this bar is the one the next bar is compared with.
        previous = bar.second ? bar.second : bar.first;
    }
    if (!s.melody)
        return;
    double t = start;
    for (const Note &n : *s.melody) {
        const double dur = n.beats * kBeat;
        if (n.midi) {
            // The variation goes into the start of this note alone; t advances by the exact
            // length, so the tune stays with the bars.
            const double at = t + rnd(-0.006, 0.006);
            const double vel = rnd(0.8, 0.95);
            if (s.lead == Lead::Vibes) {
                vibes(mix, at, dur * 0.95, n.midi, vel, 0.3);
            } else if (s.lead == Lead::Flute) {
                flute(mix, at, dur * 0.92, n.midi, vel, 0.25);
                // The vibraphone doubles the flute an octave lower at about a third of its level.
                vibes(mix, at, dur * 0.9, n.midi - 12, vel, 0.45, 0.35);
            }
        }
        t += dur;
    }
}

void writeWav(const std::string &path, const std::vector<float> &l, const std::vector<float> &r)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // Numbers are written in the machine's own byte order, which has to be little-endian to match
    // a RIFF file.
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    // Each frame is two channels of two bytes.
    const uint32_t data = uint32_t(l.size() * 4);
    std::fwrite("RIFF", 1, 4, f);
    // The size field excludes itself and the tag before it: 4 bytes of WAVE, 24 of format chunk
    // and 8 of data header make 36.
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // A 16-byte format chunk: PCM, two channels, the sample rate, bytes per second, bytes per
    // frame and bits per sample.
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
    std::vector<int16_t> pcm(l.size() * 2);
    // Two uniform draws add up to triangular noise of at most one step either way, which hides
    // rounding distortion. Clamping comes after it, so a loud sample cannot wrap round in 16 bits.
    std::uniform_real_distribution<double> dither(-0.5, 0.5);
    for (size_t i = 0; i < l.size(); ++i) {
        pcm[2 * i] = int16_t(std::lround(std::clamp(l[i] * 32767.0 + dither(rng) + dither(rng), -32768.0, 32767.0)));
        pcm[2 * i + 1] =
            int16_t(std::lround(std::clamp(r[i] * 32767.0 + dither(rng) + dither(rng), -32768.0, 32767.0)));
    }
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    std::fclose(f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    // The sections add up to 77 bars, or about 100.4 s of music.
    const std::vector<Section> form = {
        {&kIntro, nullptr, Lead::None, false}, {&kA, &kMelodyA, Lead::Vibes, true},
        {&kB, &kMelodyB, Lead::Vibes, true},   {&kA, &kMelodyA, Lead::Flute, true},
        {&kB, &kMelodyB, Lead::Flute, true},   {&kCoda, &kMelodyCoda, Lead::Flute, true},
    };
    size_t bars = 0;
    for (const Section &s : form)
        bars += s.bars->size();
    const double music = bars * 3 * kBeat;
    const double total = music + 1.5; // let the last chord and the room ring
    Mix mix(total);
    // It also keeps the first notes' timing variation from giving a negative start, which could
    // not be converted to a sample index.
    double t = 0.25; // a breath of silence before the first note
    for (const Section &s : form) {
        renderBars(mix, t, s);
        t += s.bars->size() * 3 * kBeat;
    }
    // Runs once all notes are in the sends and before the fade, so the room's tail fades with the
    // rest.
    reverb(mix.sendL, mix.l, 0);
    reverb(mix.sendR, mix.r, 23);

    // Fade out over the last seconds, then normalise to -1 dBFS.
    const double fade = 6.0;
    const size_t n = mix.l.size();
    for (size_t i = 0; i < n; ++i) {
        const double tt = double(i) / kRate;
        double g = 1.0;
        // Three seconds before the end the gain is 0.5 to the power 1.3, about 0.41.
        if (tt > total - fade)
            g = std::pow(std::max(0.0, (total - tt) / fade), 1.3);
        if (tt < 0.01)
            g *= tt / 0.01;
        mix.l[i] *= float(g);
        mix.r[i] *= float(g);
    }
    // Measured after the reverb and fade, and over both channels together, so one gain keeps the
    // stereo balance.
    float peak = 0;
    for (size_t i = 0; i < n; ++i)
        peak = std::max({peak, std::fabs(mix.l[i]), std::fabs(mix.r[i])});
    // The target is about 0.891, so a peak of 0.5 gives a gain of about 1.78. A silent mix keeps
    // gain 1 instead of dividing by zero.
    const float gain = peak > 0 ? float(std::pow(10.0, -1.0 / 20) / peak) : 1.0f;
    for (size_t i = 0; i < n; ++i) {
        mix.l[i] *= gain;
        mix.r[i] *= gain;
    }
    writeWav(argv[1], mix.l, mix.r);
    std::printf("%s: %.1f s, %zu bars at %.0f bpm, peak gain %.2f\n", argv[1], total, bars, kTempo, gain);
    return 0;
}

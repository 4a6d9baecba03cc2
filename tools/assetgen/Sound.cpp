// Sound effects synthesised from small recipes, and voices spoken by espeak-ng.
//
// A sound recipe (content/sounds/*.txt) mixes tones; '#' starts a comment.
//
//   seed N          seed of the noise generator (default 1)
//   peak DB         the loudest sample after normalising, in dBFS (default -3)
//   loudness DB     the sound's RMS over its whole length, in dBFS; the peak then only caps it
//   rest SECONDS    a gap before the next chained tone
//   tone wave=sine|square|triangle|saw|noise from=HZ [to=HZ] dur=SECONDS [at=SECONDS]
//        [attack=SECONDS] [decay=SECONDS] [vol=0..1] [duty=0..1]
//        [vibrato=RATE:SEMITONES] [arp=SEMITONES,...@RATE]
//
// A tone without at= starts where the previous tone ended. The pitch glides exponentially
// from "from" to "to"; for noise the pitch is how often a new random level is drawn. The
// envelope rises over attack and fades out over the last decay seconds.
//
// A voice recipe (content/voices/*.txt) is "key value" lines: text (the words, UTF-8), voice
// (an espeak-ng voice such as ja+f3), pitch (0..99), speed (words per minute), longest
// (seconds; a longer take is spoken faster), peak and loudness (dBFS, as for effects).
#include "Builders.h"
#include "Wavfile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// Handed to posix_spawnp, so espeak-ng runs with this program's own environment.
extern char** environ;

namespace {

constexpr int EffectRate = 44100;
constexpr int VoiceRate = 22050;
constexpr double Pi = 3.14159265358979323846;

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // Overflow shows only in errno, which strtod leaves alone on success. Words such as "inf" and
    // "nan" parse without an error, hence the isfinite test.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

std::string StripComment(const std::string& line)
{
    // Without a '#', find answers npos and substr keeps the whole line. The cut falls at any '#',
    // even inside a voice's text.
    std::string text = line.substr(0, line.find('#'));
    // The '\r' is left at the end of a line by files with CRLF line ends.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// No loudness asked: normalised by the peak alone.
const double NoLoudness = 1;

// Scaled to the loudness asked for (RMS, full scale 32768), or to the peak when that is lower.
std::vector<int16_t> ToPcm(const std::vector<double>& mix, double peakDb, double loudnessDb)
{
    // The scale of the input does not matter, as the gain is measured from it: effects arrive
    // around 1 and voices around 32768.
    double peak = 0, power = 0;
    for (double v : mix) {
        peak = std::max(peak, std::fabs(v));
        power += v * v;
    }
    std::vector<int16_t> pcm(mix.size());
    // Silence stays silence. Leaving here also avoids dividing by a peak of 0, or by the size of
    // an empty mix.
    if (peak == 0)
        return pcm;
    // At -3 dBFS the loudest sample lands at about 0.708 * 32767 = 23197.
    double gain = std::pow(10.0, peakDb / 20) * 32767 / peak;
    // NoLoudness is 1, outside the -60..0 a recipe may ask for, so it cannot be mistaken for a
    // request. For a sine of peak 1 and RMS 0.707, a loudness of -20 gives a gain of 3277 / 0.707
    // = 4634, below the 23197 of a -3 peak, so loudness decides.
    if (loudnessDb != NoLoudness)
        gain = std::min(gain, std::pow(10.0, loudnessDb / 20) * 32768 / std::sqrt(power / mix.size()));
    for (size_t i = 0; i < mix.size(); i++) {
        long v = std::lround(mix[i] * gain);
        pcm[i] = static_cast<int16_t>(std::max(-32767L, std::min(32767L, v)));
    }
    return pcm;
}

// ---- Effects ----

enum class EWave { Sine, Square, Triangle, Saw, Noise };

struct TTone {
    EWave Wave = EWave::Sine;
    // Hertz for From and To, seconds for At and Duration. ParseTone fills in To and At when the
    // recipe leaves them out.
    double From = 0, To = 0, At = 0, Duration = 0;
    // Without attack= a tone still rises over 2 ms, about 88 samples.
    double Attack = 0.002, Decay = 0, Volume = 1, Duty = 0.5;
    // Rate in cycles per second, depth in semitones to either side; a depth of 0 switches vibrato
    // off.
    double VibratoRate = 0, VibratoDepth = 0;
    // Semitones above From's pitch, played in turn at ArpeggioRate steps per second; empty means
    // no arpeggio.
    std::vector<double> Arpeggio;
    double ArpeggioRate = 0;
};

struct TRecipe {
    uint32_t Seed = 1;
    double PeakDb = -3;
    double LoudnessDb = NoLoudness;
    std::vector<TTone> Tones;
};

// The tone's own words, checked; answers what is wrong with them.
std::string ParseTone(std::istringstream& words, double& cursor, TTone& tone)
{
    // A missing key cannot be told from the fields, since their defaults are values too, so each
    // key that matters later has a flag.
    bool haveWave = false, haveFrom = false, haveTo = false, haveDuration = false, haveAt = false;
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return "'" + word + "' is not key=value";
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        if (key == "wave") {
            static const std::pair<const char*, EWave> waves[] = {{"sine", EWave::Sine}, {"square", EWave::Square},
                {"triangle", EWave::Triangle}, {"saw", EWave::Saw}, {"noise", EWave::Noise}};
            for (const auto& wave : waves)
                if (value == wave.first) {
                    tone.Wave = wave.second;
                    haveWave = true;
                }
            if (!haveWave)
                return "unknown wave '" + value + "'";
        } else if (key == "vibrato") {
            const size_t colon = value.find(':');
            if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), tone.VibratoRate) ||
                !ParseNumber(value.substr(colon + 1), tone.VibratoDepth) || tone.VibratoRate < 0)
                return "vibrato must be RATE:SEMITONES";
        } else if (key == "arp") {
            const size_t at = value.find('@');
            if (at == std::string::npos || !ParseNumber(value.substr(at + 1), tone.ArpeggioRate) ||
                tone.ArpeggioRate <= 0)
                return "arp must be SEMITONES,...@RATE";
            std::istringstream steps(value.substr(0, at));
            std::string step;
            // "0,4,7@12" yields the steps 0, 4 and 7, changing 12 times a second.
            while (std::getline(steps, step, ',')) {
                double semitones;
                if (!ParseNumber(step, semitones))
                    return "arp step '" + step + "' is not a number";
                tone.Arpeggio.push_back(semitones);
            }
            if (tone.Arpeggio.empty())
                return "arp needs at least one step";
        } else {
            static const char* const numbers[] = {"from", "to", "dur", "at", "attack", "decay", "vol", "duty"};
            // The name is checked before the value, so a misspelt key is reported as unknown, not
            // as a bad number. A key added to this list also needs its own branch below, or the
            // last else would store it as duty.
            if (std::find(std::begin(numbers), std::end(numbers), key) == std::end(numbers))
                return "unknown key '" + key + "'";
            double number;
            if (!ParseNumber(value, number))
                return key + " '" + value + "' is not a number";
            if (key == "from")
                tone.From = number, haveFrom = true;
            else if (key == "to")
                tone.To = number, haveTo = true;
            else if (key == "dur")
                tone.Duration = number, haveDuration = true;
            else if (key == "at")
                tone.At = number, haveAt = true;
            else if (key == "attack")
                tone.Attack = number;
            else if (key == "decay")
                tone.Decay = number;
            else if (key == "vol")
                tone.Volume = number;
            else
                tone.Duty = number;
        }
    }
    if (!haveWave || !haveFrom || !haveDuration)
        return "a tone needs wave=, from= and dur=";
    if (!haveTo)
        tone.To = tone.From;
    // Done before the range checks, so a chained start pushed past 10 seconds by earlier tones and
    // rests is refused as well.
    if (!haveAt)
        tone.At = cursor;
    // Render divides by From and raises To / From to a power, which needs both above 0, for noise
    // as well.
    if (tone.From <= 0 || tone.To <= 0)
        return "frequencies must be above 0";
    // Start and length of at most 10 seconds each keep the mix within 20 seconds, or 882000
    // samples.
    if (tone.Duration <= 0 || tone.Duration > 10 || tone.At < 0 || tone.At > 10)
        return "dur and at must lie within 10 seconds";
    // The margin absorbs rounding: 0.1 + 0.2 comes out slightly above 0.3 in a double. The default
    // attack counts too, so a tone shorter than 2 ms must set its own.
    if (tone.Attack < 0 || tone.Decay < 0 || tone.Attack + tone.Decay > tone.Duration + 1e-9)
        return "attack and decay must fit in the tone";
    // Both limits of duty are left out because Render's square wave would be flat there, and
    // silent once its mean is removed.
    if (tone.Volume < 0 || tone.Volume > 1 || tone.Duty <= 0 || tone.Duty >= 1)
        return "vol must lie in 0..1 and duty between 0 and 1";
    // The cursor follows the tone written last, even one with at=, and not the latest end so far:
    // after at=0.2 dur=0.1 the next chained tone starts at 0.3, whatever else is still sounding.
    cursor = tone.At + tone.Duration;
    return std::string();
}

std::string ParseRecipe(const std::string& name, const std::string& text, TRecipe& recipe)
{
    std::istringstream lines(text);
    std::string line;
    // Seconds at which the next tone without at= begins; ParseTone and rest both move it.
    double cursor = 0;
    for (int number = 1; std::getline(lines, line); number++) {
        std::istringstream words(StripComment(line));
        std::string keyword, problem;
        if (!(words >> keyword))
            continue;
        double value = 0;
        std::string argument, extra;
        if (keyword == "tone") {
            TTone tone;
            problem = ParseTone(words, cursor, tone);
            if (problem.empty())
                recipe.Tones.push_back(tone);
        } else if (keyword != "seed" && keyword != "peak" && keyword != "loudness" && keyword != "rest") {
            problem = "unknown keyword '" + keyword + "'";
        } else if (!(words >> argument) || (words >> extra) || !ParseNumber(argument, value)) {
            // Past this test the keyword is known and has exactly one finite number, so the
            // branches that follow check only its range.
            problem = keyword + " needs one number";
        } else if (keyword == "seed") {
            // A seed of 0 would leave TXorshift stuck at 0, and the upper bound is the largest
            // 32-bit value.
            if (value < 1 || value > 4294967295.0 || value != std::floor(value))
                problem = "seed must be a whole number from 1";
            recipe.Seed = static_cast<uint32_t>(value);
        } else if (keyword == "peak") {
            if (value < -40 || value > 0)
                problem = "peak must lie in -40..0 dBFS";
            recipe.PeakDb = value;
        } else if (keyword == "loudness") {
            if (value < -60 || value > 0)
                problem = "loudness must lie in -60..0 dBFS";
            recipe.LoudnessDb = value;
        } else {
            if (value < 0 || value > 10)
                problem = "rest must lie within 10 seconds";
            // Rests in a row add up. One after the last tone adds no silence to the file, as
            // Render takes the length from the tones alone.
            cursor += value;
        }
        if (!problem.empty())
            return name + ":" + std::to_string(number) + ": " + problem;
    }
    if (recipe.Tones.empty())
        return name + ": has no tone";
    return std::string();
}

// Our own generator: the same noise on every machine and every build.
struct TXorshift {
    // Must not be 0: shifts and XORs of 0 give 0 again, and the noise would be one constant level.
    uint32_t State;
    double Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        // A nonzero 32-bit state divided by 2^31, less 1, lies strictly between -1 and 1.
        return State / 2147483648.0 - 1;
    }
};

std::vector<double> Render(const TRecipe& recipe)
{
    long length = 0;
    // Start and duration are rounded one by one, just as in the mixing loop, so first + i stays
    // inside the mix. Rounding their sum instead could come out one sample short.
    for (const TTone& tone : recipe.Tones)
        length = std::max(length, std::lround(tone.At * EffectRate) + std::lround(tone.Duration * EffectRate));
    std::vector<double> mix(static_cast<size_t>(length), 0.0);
    // One generator serves the tones in recipe order, and each tone draws at least once whatever
    // its wave. Adding or moving a tone therefore changes the noise of those after it.
    TXorshift noise{recipe.Seed};
    for (const TTone& tone : recipe.Tones) {
        const long first = std::lround(tone.At * EffectRate), count = std::lround(tone.Duration * EffectRate);
        double phase = 0, level = noise.Next();
        for (long i = 0; i < count; i++) {
            const double t = static_cast<double>(i) / EffectRate;
            // Equal times give equal ratios: from=400 to=1600 passes 800 halfway, as 400 * 4^0.5.
            double frequency = tone.From * std::pow(tone.To / tone.From, static_cast<double>(i) / count);
            if (!tone.Arpeggio.empty()) {
                // With steps 0,4,7 at 10 per second, t = 0.25 picks step 2, which is 7 semitones,
                // and t = 0.35 is back at step 0.
                const size_t step = static_cast<size_t>(t * tone.ArpeggioRate) % tone.Arpeggio.size();
                frequency *= std::pow(2.0, tone.Arpeggio[step] / 12);
            }
            if (tone.VibratoDepth != 0)
                frequency *= std::pow(2.0, tone.VibratoDepth / 12 * std::sin(2 * Pi * tone.VibratoRate * t));
            // The phase, in cycles, is summed sample by sample and not computed from t, so a glide
            // or an arpeggio step changes the speed of the wave without a jump in it.
            phase += frequency / EffectRate;
            // Must be read before the next line folds the phase back into 0..1. Noise uses it to
            // draw a new level once per cycle, about every 44 samples at 1000 Hz.
            const bool wrapped = phase >= 1;
            phase -= std::floor(phase);

            double value = 0;
            switch (tone.Wave) {
            case EWave::Sine: value = std::sin(2 * Pi * phase); break;
            case EWave::Square: // kept free of DC, which would thump at the edges and eat headroom
                // The mean of the raw wave, 2 * Duty - 1, is subtracted and the result scaled back
                // to a peak of 1. With a duty of 0.25 the levels are 1 and -1/3, which average to
                // 0.
                value = ((phase < tone.Duty ? 1 : -1) - (2 * tone.Duty - 1)) / (1 + std::fabs(2 * tone.Duty - 1));
                break;
            case EWave::Triangle: value = 4 * std::fabs(phase - 0.5) - 1; break;
            case EWave::Saw: value = 2 * phase - 1; break;
            case EWave::Noise:
                if (wrapped)
                    level = noise.Next();
                value = level;
                break;
            }
            // Starts at 0 and reaches 1 after Attack seconds; an attack of 0 must skip the
            // division.
            double envelope = tone.Attack > 0 ? std::min(1.0, t / tone.Attack) : 1;
            const double left = static_cast<double>(count - i) / EffectRate;
            // Squared, so the fade drops quickly and then tails off: halfway through the decay the
            // level is a quarter.
            if (tone.Decay > 0 && left < tone.Decay)
                envelope *= (left / tone.Decay) * (left / tone.Decay);
            // Overlapping tones add up and may go beyond 1, as ToPcm scales the finished mix.
            mix[static_cast<size_t>(first + i)] += tone.Volume * envelope * value;
        }
    }
    return mix;
}

// ---- Voices ----

struct TVoice {
    std::string Text, Voice = "en";
    int Pitch = 50, Speed = 175;
    // A Longest of 0 means no limit; the recipe itself cannot ask for 0.
    double Longest = 0, PeakDb = -3, LoudnessDb = NoLoudness;
};

std::string ParseVoice(const std::string& name, const std::string& text, TVoice& voice)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        std::string content = StripComment(line);
        const size_t start = content.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        // The key ends at the first blank and the rest of the line is the value, so a text may
        // contain spaces. For a key on its own, space is npos and the value stays empty, which is
        // reported as missing or as no number.
        const size_t space = content.find_first_of(" \t", start);
        const std::string key = content.substr(start, space - start);
        const size_t valueAt = space == std::string::npos ? std::string::npos : content.find_first_not_of(" \t", space);
        const std::string value = valueAt == std::string::npos ? std::string() : content.substr(valueAt);
        std::string problem;
        double amount = 0;
        if (key == "text" || key == "voice") {
            if (value.empty())
                problem = key + " needs a value";
            (key == "text" ? voice.Text : voice.Voice) = value;
        } else if (key != "pitch" && key != "speed" && key != "longest" && key != "peak" && key != "loudness") {
            problem = "unknown key '" + key + "'";
        } else if (!ParseNumber(value, amount)) {
            problem = key + " needs a number";
        } else if (key == "pitch") {
            if (amount < 0 || amount > 99)
                problem = "pitch must lie in 0..99";
            // The fraction is dropped here and for speed: 50.7 becomes 50.
            voice.Pitch = static_cast<int>(amount);
        } else if (key == "speed") {
            if (amount < 80 || amount > 450)
                problem = "speed must lie in 80..450";
            voice.Speed = static_cast<int>(amount);
        } else if (key == "longest") {
            if (amount <= 0 || amount > 30)
                problem = "longest must lie within 30 seconds";
            voice.Longest = amount;
        } else if (key == "loudness") {
            if (amount < -60 || amount > 0)
                problem = "loudness must lie in -60..0 dBFS";
            voice.LoudnessDb = amount;
        } else {
            if (amount < -40 || amount > 0)
                problem = "peak must lie in -40..0 dBFS";
            voice.PeakDb = amount;
        }
        if (!problem.empty())
            return name + ":" + std::to_string(number) + ": " + problem;
    }
    if (voice.Text.empty())
        return name + ": has no text";
    return std::string();
}

// Runs espeak-ng without a shell: the words go in a file, never on a command line.
std::string Speak(const TVoice& voice, int speed, const std::string& folder, TWave& wave)
{
    const std::string textPath = folder + "/words.txt", wavePath = folder + "/speech.wav";
    // The unnamed stream closes at the end of this statement, so the words are on disk before
    // espeak-ng starts.
    std::ofstream(textPath, std::ios::binary) << voice.Text << "\n";
    // Takes share one folder. Without this, a run that wrote nothing could pass off the take
    // before it as its own.
    std::remove(wavePath.c_str());
    // -b 1 declares the text as UTF-8 and -z drops the pause after the last sentence.
    std::vector<std::string> args = {"espeak-ng", "-b", "1", "-z", "-v", voice.Voice, "-p",
        std::to_string(voice.Pitch), "-s", std::to_string(speed), "-w", wavePath, "-f", textPath};
    // These pointers lead into the strings of args, which must stay unchanged until the program
    // has been started. The list ends with a null pointer, as exec-style calls require.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What espeak-ng prints to standard output is dropped; its standard error still reaches the
    // user.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // Searches PATH and answers the error number itself, not through errno, so strerror is given
    // failed.
    const int failed = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return std::string("espeak-ng cannot be run (is the package espeak-ng installed?): ") + std::strerror(failed);
    int status = 0;
    // A signal can interrupt the wait, which is then resumed. The speech file is complete only
    // once the program has ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "espeak-ng failed on voice '" + voice.Voice + "'";
    std::string error;
    if (!ReadWave(wavePath, wave, error))
        return "espeak-ng wrote no usable speech: " + error;
    return std::string();
}

// Mono at VoiceRate, by averaging channels and interpolating linearly.
std::vector<double> ToVoiceRate(const TWave& wave)
{
    // Samples are interleaved, so a frame is one sample from each channel.
    const size_t frames = wave.Samples.size() / wave.Channels;
    std::vector<double> mono(frames);
    for (size_t f = 0; f < frames; f++) {
        double sum = 0;
        for (int c = 0; c < wave.Channels; c++)
            sum += wave.Samples[f * wave.Channels + c];
        mono[f] = sum / wave.Channels;
    }
    // Interpolation needs two neighbours, and frames - 2 further down would wrap around with
    // fewer.
    if (wave.SampleRate == VoiceRate || frames < 2)
        return mono;
    // Counts the output samples that fall on or before the last input frame: 161 frames at 16000
    // Hz give 160 * 22050 / 16000 = 220.5, so 221 samples.
    const size_t count = static_cast<size_t>(static_cast<double>(frames - 1) * VoiceRate / wave.SampleRate) + 1;
    std::vector<double> out(count);
    for (size_t i = 0; i < count; i++) {
        const double at = static_cast<double>(i) * wave.SampleRate / VoiceRate;
        // Kept at frames - 2 so that k + 1 exists; a position exactly on the last frame then has x
        // = 1 and takes that frame whole.
        const size_t k = std::min(static_cast<size_t>(at), frames - 2);
        const double x = at - k;
        out[i] = mono[k] * (1 - x) + mono[k + 1] * x;
    }
    return out;
}

// Drops the silence espeak-ng leaves around the words, keeping a breath of it and fading the
// cut edges so they do not click.
std::vector<double> Trim(const std::vector<double>& speech)
{
    const double threshold = 32768 * 0.01; // -40 dBFS
    // The part kept is first up to but not including last.
    size_t first = 0, last = speech.size();
    while (first < speech.size() && std::fabs(speech[first]) < threshold)
        first++;
    while (last > first && std::fabs(speech[last - 1]) < threshold)
        last--;
    // Nothing reached the threshold. BuildVoice takes the empty result as a take without speech.
    if (first == last)
        return std::vector<double>();
    // Keeps 110 samples, 5 ms, before the words and 441, 20 ms, after them. The min stops the
    // unsigned first from going below 0.
    first -= std::min(first, static_cast<size_t>(VoiceRate / 200));
    last = std::min(speech.size(), last + VoiceRate / 50);
    std::vector<double> out(speech.begin() + first, speech.begin() + last);
    // At most half the sound, so that the two fades never overlap in a very short one.
    const size_t fade = std::min(out.size() / 2, static_cast<size_t>(VoiceRate / 200));
    for (size_t i = 0; i < fade; i++) {
        // The factor is 0 at i = 0, so the first and the last sample are exactly 0.
        out[i] *= static_cast<double>(i) / fade;
        out[out.size() - 1 - i] *= static_cast<double>(i) / fade;
    }
    return out;
}

} // namespace

std::string BuildSound(const TBuildContext& context, const TManifestEntry& entry)
{
    const std::string path = context.ContentDir + "/" + entry.Source;
    std::string text;
    if (!ReadWholeFile(path, text))
        return path + ": cannot be read";
    TRecipe recipe;
    std::string error = ParseRecipe(path, text, recipe);
    if (!error.empty())
        return error;
    // The peak and loudness are applied to the finished mix, so a tone's vol counts only relative
    // to the other tones.
    return WriteWave(context.OutPath, EffectRate, ToPcm(Render(recipe), recipe.PeakDb, recipe.LoudnessDb));
}

std::string BuildVoice(const TBuildContext& context, const TManifestEntry& entry)
{
    const std::string path = context.ContentDir + "/" + entry.Source;
    std::string text;
    if (!ReadWholeFile(path, text))
        return path + ": cannot be read";
    TVoice voice;
    std::string error = ParseVoice(path, text, voice);
    if (!error.empty())
        return error;

    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the X's in place with a name not yet in use, so folder is the real path
    // from then on.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/assetgen-voice-XXXXXX";
    if (!mkdtemp(&folder[0]))
        return "cannot make a temporary folder: " + std::string(std::strerror(errno));

    // A take too long is spoken again faster: that keeps the pitch, unlike resampling.
    std::vector<double> speech;
    int speed = voice.Speed;
    // At most four takes; speech holds the last one when the loop ends, even if it is still too
    // long.
    for (int take = 0; take < 4 && error.empty(); take++) {
        TWave wave;
        error = Speak(voice, speed, folder, wave);
        if (!error.empty())
            break;
        speech = Trim(ToVoiceRate(wave));
        // Measured after Trim, so silence around the words does not count towards the limit.
        const double seconds = static_cast<double>(speech.size()) / VoiceRate;
        if (voice.Longest <= 0 || seconds <= voice.Longest)
            break;
        // Speeds up by the overrun plus 5 percent, since speech does not shorten exactly with the
        // rate: 3 seconds against a limit of 2 takes 175 to 276 words per minute. 450 is also the
        // most ParseVoice accepts.
        speed = std::min(450, static_cast<int>(std::ceil(speed * seconds / voice.Longest * 1.05)));
    }
    // Comes before the error is answered, so a failed run leaves nothing behind either. The files
    // go first, as rmdir removes only an empty folder.
    std::remove((folder + "/words.txt").c_str());
    std::remove((folder + "/speech.wav").c_str());
    rmdir(folder.c_str());
    if (!error.empty())
        return error;
    if (speech.empty())
        return path + ": espeak-ng spoke only silence";

    // The limit in samples; it is 0 when the recipe sets none, so the test below asks for Longest
    // as well.
    const size_t longest = static_cast<size_t>(voice.Longest * VoiceRate);
    if (voice.Longest > 0 && speech.size() > longest) {
        // Even the fastest take runs over: cut it, fading the last 20 ms.
        speech.resize(longest);
        // 441 samples, or the whole sound if that is shorter. Counting back from the end, the last
        // sample gets the factor 0.
        const size_t fade = std::min(longest, static_cast<size_t>(VoiceRate / 50));
        for (size_t i = 0; i < fade; i++)
            speech[longest - 1 - i] *= static_cast<double>(i) / fade;
    }
    // Scaled after the cut, so a peak or a loud word that was cut off has no say in the gain.
    return WriteWave(context.OutPath, VoiceRate, ToPcm(speech, voice.PeakDb, voice.LoudnessDb));
}

// Turns content/ into the data tree the game reads, rebuilding only the outputs whose manifest
// line, source or generator changed.
//
//   assetgen --content DIR --game DIR --resources DIR --stamps DIR
//   assetgen --icon SVG --size N --png FILE     (the desktop's icon, for the install step)
#include "Builders.h"
#include "Manifest.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using TBuilder = std::string (*)(const TBuildContext&, const TManifestEntry&);

// The kind word of a manifest entry picks its builder here; main stops with exit code 1 on a kind
// that has no row in this table.
const std::map<std::string, TBuilder> Builders = {
    {"picture", BuildPicture}, {"drawn", BuildDrawn}, {"font", BuildFont}, {"sound", BuildSound},
    {"voice", BuildVoice}, {"text", BuildText}, {"sng", BuildSng}, {"song", BuildSong},
};

// FNV-1a over 64 bits. Passing an earlier result as hash continues it, so hashing "b" onto the
// hash of "a" equals hashing "ab"; main uses this to chain several inputs into one stamp.
uint64_t Fnv1a(const std::string& bytes, uint64_t hash = 1469598103934665603ull)
{
    // The unsigned type matters: a signed byte from 0x80 up would sign-extend and flip the upper
    // bits of the hash as well.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Makes each parent folder of a file, outermost first: "out/res/a.bmp" gives "out", then
// "out/res". The part after the last slash is the file itself and is not made. The search starts
// at 1 so that the leading slash of an absolute path does not yield an empty name.
bool MakeFolders(const std::string& filePath)
{
    for (size_t slash = filePath.find('/', 1); slash != std::string::npos; slash = filePath.find('/', slash + 1)) {
        std::string folder = filePath.substr(0, slash);
        // mkdir also fails when the folder is already there, which is the normal case on later
        // runs.
        if (mkdir(folder.c_str(), 0755) != 0 && !Exists(folder))
            return false;
    }
    return true;
}

// Keeps leading zeros, so the text is 16 digits long (255 becomes 00000000000000ff) and fills the
// buffer with its terminator.
std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// Exit codes are 0 for success, 1 for a failed entry or icon and 2 for missing folders. The run
// ends at the first failing entry, but entries built before it keep their stamps and are skipped
// next time.
int main(int argc, char** argv)
{
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    if (args.count("--icon")) {
        const std::string error = RenderIcon(args["--icon"], std::atoi(args["--size"].c_str()), args["--png"]);
        if (!error.empty())
            std::fprintf(stderr, "assetgen: %s: %s\n", args["--icon"].c_str(), error.c_str());
        return error.empty() ? 0 : 1;
    }
    const std::string content = args["--content"], game = args["--game"];
    const std::string resources = args["--resources"], stamps = args["--stamps"];
    if (content.empty() || game.empty() || resources.empty() || stamps.empty()) {
        std::fprintf(stderr, "usage: assetgen --content DIR --game DIR --resources DIR --stamps DIR\n");
        return 2;
    }

    const std::string manifest = content + "/manifest.txt";
    std::vector<TManifestEntry> entries;
    std::string error;
    if (!ReadManifest(manifest, entries, error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }

    // A changed generator may write different bytes: its own image is part of every stamp.
    std::string self;
    ReadWholeFile("/proc/self/exe", self);
    const uint64_t generator = Fnv1a(self);

    int built = 0;
    for (const TManifestEntry& entry : ExpandSeries(entries)) {
        auto builder = Builders.find(entry.Kind);
        const std::string where = manifest + ":" + std::to_string(entry.Line);
        if (builder == Builders.end()) {
            std::fprintf(stderr, "assetgen: %s: unknown kind '%s'\n", where.c_str(), entry.Kind.c_str());
            return 1;
        }
        // "res/a.bmp" becomes a.bmp under the resources folder; other outputs keep their whole
        // path under the game folder. The stamp path keeps the "res/" prefix, so equal names in
        // the two trees do not share a stamp.
        const bool resource = entry.Output.compare(0, 4, "res/") == 0;
        TBuildContext context;
        context.ContentDir = content;
        context.OutPath = resource ? resources + "/" + entry.Output.substr(4) : game + "/" + entry.Output;

        uint64_t hash = Fnv1a(entry.Text, generator);
        if (entry.Source != "-") {
            std::string source;
            // For the three exempt kinds the source need not be a readable file. The string then
            // stays empty and leaves the hash as it was, so only the manifest text and the
            // generator count.
            if (!ReadWholeFile(content + "/" + entry.Source, source) && entry.Kind != "drawn" && entry.Kind != "voice" &&
                entry.Kind != "font") {
                std::fprintf(stderr, "assetgen: %s: source %s cannot be read\n", where.c_str(), entry.Source.c_str());
                return 1;
            }
            hash = Fnv1a(source, hash);
        }
        const std::string stampPath = stamps + "/" + entry.Output + ".stamp";
        std::string stamp;
        // Deleting either the output or its stamp is enough to force a rebuild.
        if (Exists(context.OutPath) && ReadWholeFile(stampPath, stamp) && stamp == Hex(hash))
            continue;

        if (!MakeFolders(context.OutPath) || !MakeFolders(stampPath)) {
            std::fprintf(stderr, "assetgen: %s: cannot make the folder of %s\n", where.c_str(), context.OutPath.c_str());
            return 1;
        }
        // The old stamp goes before the builder runs and the new one comes only after success, so
        // an interrupted build leaves no stamp that vouches for a half-written output.
        std::remove(stampPath.c_str());
        error = builder->second(context, entry);
        if (!error.empty()) {
            std::remove(context.OutPath.c_str());
            std::fprintf(stderr, "assetgen: %s: %s\n", where.c_str(), error.c_str());
            return 1;
        }
        // No newline is added, because the next run compares the whole stamp file with Hex(hash).
        std::ofstream(stampPath) << Hex(hash);
        built++;
    }
    if (built > 0)
        std::printf("assetgen: %d file%s written\n", built, built == 1 ? "" : "s");
    return 0;
}

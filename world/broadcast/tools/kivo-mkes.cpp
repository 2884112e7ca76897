// kivo-mkes TABLE OUT-FOLDER [SLUG...]
// Makes the elementary streams of the services in the table (all, or those named): <slug>.m2v for
// a television service's picture and <slug>.mp2 for every service's sound.

#include "world/broadcast/StreamTable.h"
#include "world/broadcast/TestPatternEncoder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Written beside its place and put there whole, so a failed run leaves no half-written stream.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    // The temporary file sits in the same folder as the target, so the rename below never has to
    // cross file systems, and an earlier stream of the same name stays whole until the new one is
    // complete.
    std::filesystem::path part = path;
    part += ".new";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        // The stream is checked only after close, so a failure while flushing the last bytes
        // counts too, and the half-written temporary is removed.
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            error = part.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code failure;
    // std::filesystem::rename replaces a file that already exists at the path.
    std::filesystem::rename(part, path, failure);
    if (failure) {
        // failure is reused as the cleanup's error sink, and the reported message does not depend
        // on whether the remove worked.
        std::filesystem::remove(part, failure);
        error = path.string() + ": cannot be put in place";
        return false;
    }
    return true;
}

bool make_streams(kivo::TestPatternEncoder& encoder, const kivo::ServiceStream& service, const std::filesystem::path& folder,
    std::string& error)
{
    // The picture comes before the sound, so a failed picture stops before any sound is made. The
    // encoder's own message reaches the caller through error.
    if (service.has_video) {
        auto video = encoder.video(service, error);
        if (!video || !write_file(folder / (service.slug + ".m2v"), *video, error))
            return false;
    }
    auto audio = encoder.audio(service, error);
    // write_file runs only when the encoder gave bytes, so a failed encode writes nothing and
    // keeps its message.
    return audio && write_file(folder / (service.slug + ".mp2"), *audio, error);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kivo-mkes TABLE OUT-FOLDER [SLUG...]\n");
        return 2;
    }
    std::string error;
    auto table = kivo::read_stream_table(argv[1], error);
    if (!table) {
        std::fprintf(stderr, "kivo-mkes: %s\n", error.c_str());
        return 1;
    }
    // Every slug named on the command line is checked before anything is written, so one misspelt
    // slug makes no files at all.
    std::vector<std::string> wanted(argv + 3, argv + argc);
    for (auto& slug : wanted) {
        if (std::none_of(table->begin(), table->end(), [&](auto& service) { return service.slug == slug; })) {
            std::fprintf(stderr, "kivo-mkes: no service \"%s\" in %s\n", slug.c_str(), argv[1]);
            return 1;
        }
    }

    std::filesystem::path folder = argv[2];
    std::error_code failure;
    // A folder that already exists is not an error for create_directories.
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        std::fprintf(stderr, "kivo-mkes: %s: %s\n", argv[2], failure.message().c_str());
        return 1;
    }
    kivo::FontEngine fonts(kivo::FontEngine::installed_files());
    kivo::TestPatternEncoder encoder(fonts);
    for (auto& service : *table) {
        // An empty list of slugs means every service in the table.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), service.slug) == wanted.end())
            continue;
        // The first failing service ends the run with status 1, and the streams already written
        // for earlier services stay in place.
        if (!make_streams(encoder, service, folder, error)) {
            std::fprintf(stderr, "kivo-mkes: %s: %s\n", service.slug.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}

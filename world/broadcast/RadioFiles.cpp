/*
 * Saves bytes or copies a file by first filling a sibling path that ends in ".new" and then
 * renaming it over the target, so the target is either the old file or the complete new one. Both
 * functions return a reason only on failure. files_named_by_description walks a JSON description
 * and collects the strings in it that name regular files in the description's own folder.
 */
#include "world/broadcast/RadioFiles.h"

#include "world/broadcast/Radio.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <set>

namespace kivo {

std::optional<std::string> write_file_in_one_step(const std::filesystem::path& path, const std::string& bytes)
{
    auto temporary = path;
    temporary += ".new";
    bool written = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        // The stream state is read after close, so a failure while flushing buffered bytes also
        // counts as a failed write.
        written = static_cast<bool>(file);
    }
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        // Cleanup reuses `error`, but the returned reason does not include it, so a failed removal
        // is not reported on its own.
        std::filesystem::remove(temporary, error);
        return "cannot write " + path.filename().string();
    }
    return std::nullopt;
}

std::optional<std::string> copy_file_in_one_step(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Copied file to file, not through memory: a recording may be hundreds of megabytes.
    auto temporary = to;
    temporary += ".new";
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error))
        return "cannot read " + from.string();
    // overwrite_existing lets a ".new" file left behind by an earlier failed attempt be replaced,
    // where it would otherwise make the copy fail.
    std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::rename(temporary, to, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "cannot write " + to.filename().string() + " (" + error.message() + ")";
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> files_named_by_description(const std::filesystem::path& description)
{
    std::ifstream in(description, std::ios::binary);
    // Parsing without exceptions turns an unreadable or malformed file into a discarded value, and
    // that yields an empty list.
    auto json = nlohmann::json::parse(in, nullptr, false);
    std::set<std::filesystem::path> files;
    if (json.is_discarded())
        return {};
    auto folder = description.parent_path();
    // An explicit stack walks nested arrays and objects without recursion. Iterating an object
    // gives its values, so keys are never taken as file names.
    std::vector<const nlohmann::json*> pending { &json };
    while (!pending.empty()) {
        const auto* value = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            const auto& text = value->get_ref<const std::string&>();
            std::error_code error;
            if (Radio::is_plain_file_name(text) && std::filesystem::is_regular_file(folder / text, error))
                files.insert(folder / text);
        } else if (value->is_structured()) {
            for (const auto& item : *value)
                pending.push_back(&item);
        }
    }
    // A description that names its own file would otherwise list itself.
    files.erase(description);
    return { files.begin(), files.end() };
}

} // namespace kivo

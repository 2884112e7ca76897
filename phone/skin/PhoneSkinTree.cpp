#include "phone/skin/PhoneSkinTree.h"

#include "platform/gdi/BmpFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "platform/storage/CodePages.h"
#include "platform/storage/FileSystem.h"

#include <set>

namespace kivo {

namespace {

constexpr UINT tree_code_page = 950;

class TreeWriter {
public:
    TreeWriter(Device& device, std::string* error)
        : m_files(device.component<FileSystem>())
        , m_error(error)
    {
    }

    // Writes a file unless it is there already; the folders on the way are made first.
    bool put(const std::u16string& path, std::string_view bytes)
    {
        DWORD attributes = 0;
        if (m_files.attributes_of(path, attributes) == ERROR_SUCCESS)
            return true;
        for (size_t at = path.find(u'\\', 1); at != std::u16string::npos; at = path.find(u'\\', at + 1)) {
            // A folder made or found earlier in this install is there still; those there already
            // answer an error that does not matter.
            std::u16string folder = path.substr(0, at);
            if (m_folders.contains(folder))
                continue;
            DWORD made = m_files.create_directory(folder);
            if (made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS)
                m_folders.insert(std::move(folder));
        }
        std::u16string part = path + u".part";
        DWORD code = ERROR_SUCCESS;
        bool existed = false;
        {
            auto file = m_files.open(part, { false, true, false }, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, code, existed);
            if (!file)
                return fail(part, code);
            DWORD done = 0;
            code = m_files.write(*file, bytes.data(), static_cast<DWORD>(bytes.size()), done);
            if (code == ERROR_SUCCESS && done != bytes.size())
                code = ERROR_DISK_FULL;
        }
        if (code == ERROR_SUCCESS)
            code = m_files.move(part, path);
        if (code != ERROR_SUCCESS) {
            m_files.remove_file(part);
            return fail(path, code);
        }
        return true;
    }

    bool fail(const std::u16string& path, DWORD code)
    {
        if (m_error)
            *m_error = "cannot write " + to_utf8(path) + " (error " + std::to_string(code) + ")";
        return false;
    }

private:
    FileSystem& m_files;
    std::string* m_error;
    std::set<std::u16string> m_folders;
};

// The skin's pictures as BMP files, in the order of the table, painted once for the process.
// What they show depends on nothing of a device but its fonts, and every device's fonts are the
// same installed faces, so the first device's painting serves them all.
const std::vector<std::vector<uint8_t>>& painted_pictures(FontEngine& fonts)
{
    static const std::vector<std::vector<uint8_t>> files = [&fonts] {
        std::vector<std::vector<uint8_t>> painted;
        for (const auto& picture : phone_skin_pictures()) {
            auto bitmap = Bitmap::create_compatible(picture.width, picture.height);
            BitmapCanvas canvas(*bitmap, fonts);
            picture.paint(canvas);
            painted.push_back(encode_bmp(*bitmap));
        }
        return painted;
    }();
    return files;
}

} // namespace

bool put_phone_file(Device& device, const std::u16string& path, std::string_view bytes, std::string* error)
{
    return TreeWriter(device, error).put(path, bytes);
}

bool install_phone_skin(Device& device, std::string* error)
{
    TreeWriter writer(device, error);
    auto& code_pages = device.component<CodePages>();
    for (const auto& text : phone_tree_texts()) {
        std::u16string path = std::u16string(phone_link_folder) + text.path;
        auto narrow = code_pages.to_narrow(tree_code_page, to_utf16(text.utf8));
        if (!narrow || narrow->replaced)
            return writer.fail(path, ERROR_INVALID_DATA);
        if (!writer.put(path, narrow->text))
            return false;
    }
    const auto& pictures = phone_skin_pictures();
    const auto& files = painted_pictures(device.component<Gdi>().fonts());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto& bytes = files[i];
        if (!writer.put(std::u16string(phone_skin_folder) + pictures[i].path,
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            return false;
    }
    return true;
}

} // namespace kivo

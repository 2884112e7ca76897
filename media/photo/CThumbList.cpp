/*
 * Builds the browser's list of a folder's entries and makes their thumbnails, with one critical
 * section guarding the list. Scan lists the folder outside the lock and swaps the finished list
 * in. MakeThumb takes a camera's stored thumbnail, or else the cached BMP; SaveThumb decodes the
 * whole picture and also writes the thumbnail to the cache. Both read the entry's text under the
 * lock, do the slow imaging work without it, then hand the result to settle. Entries share
 * reference-counted thumbnails, and the imaging factory made by the constructor lives in the
 * process's thumbnail cache.
 */
#include "media/photo/CThumbList.h"

#include "media/photo/CPhotoImage.h"
#include "media/photo/CThumbCache.h"
#include "media/photo/ReleaseInterface.h"
#include "platform/include/SectionLock.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

constexpr const WCHAR* picture_extensions[] = { u"JPG", u"BMP", u"PNG", u"GIF", u"JPEG", u"JPE", u"JP", u"JFIF" };

// Below the card's top the folder's first backslash after its first character is not its last.
bool below_top(const CString& folder)
{
    // For example, "\SD\" has its first later backslash at 3, its last character, so it is the
    // top; "\SD\A\" also has it at 3, but its length is 6, so it is below the top.
    int first = folder.Find(u'\\', 1);
    return first >= 0 && first != folder.GetLength() - 1;
}

// The class of the platform's encoder for "image/bmp", or nothing.
bool find_bmp_encoder(IImagingFactory* factory, CLSID& encoder)
{
    UINT count = 0;
    ImageCodecInfo* codecs = nullptr;
    bool found = false;
    // The factory allocates the codec table and it is freed with CoTaskMemFree once searched,
    // whether or not the encoder was found.
    if (SUCCEEDED(factory->GetInstalledEncoders(&count, &codecs)) && codecs) {
        for (UINT i = 0; i < count && !found; ++i) {
            if (codecs[i].MimeType && std::u16string_view(codecs[i].MimeType) == u"image/bmp") {
                encoder = codecs[i].Clsid;
                found = true;
            }
        }
        CoTaskMemFree(codecs);
    }
    if (!found)
        NKDbgPrintfW(u"GetCodecCLSID failed");
    return found;
}

// Writes a thumbnail into the picture's cache file, under a new line of the index when it has none.
void cache_thumb(IImagingFactory* factory, const CString& path, IImage* thumb)
{
    CLSID encoder_class {};
    if (!find_bmp_encoder(factory, encoder_class))
        return;
    CThumbCache& cache = CThumbCache::Get();
    // After AddPath the path has a line, so Lookup for writing names that line's file and makes
    // the folder.
    cache.AddPath(path);
    CString file;
    cache.Lookup(path, file, true);
    IImageEncoder* encoder = nullptr;
    HRESULT result = factory->CreateImageEncoderToFile(&encoder_class, file, &encoder);
    if (FAILED(result)) {
        NKDbgPrintfW(u"CreateImageEncoderToFile failed, hr: 0x%08x", static_cast<unsigned>(result));
        return;
    }
    IImageSink* sink = nullptr;
    if (SUCCEEDED(encoder->GetEncodeSink(&sink)))
        thumb->PushIntoSink(sink);
    release_interface(sink);
    release_interface(encoder);
}

} // namespace

// The copy shares the thumbnail and adds its own reference, so each entry's destructor releases
// exactly one.
ThumbEntry::ThumbEntry(const ThumbEntry& other)
    : m_pThumb(other.m_pThumb)
    , m_nState(other.m_nState)
    , m_nKind(other.m_nKind)
    , m_strText(other.m_strText)
{
    if (m_pThumb)
        m_pThumb->AddRef();
}

ThumbEntry& ThumbEntry::operator=(const ThumbEntry& other)
{
    // The new reference is taken before the old one is released, so assigning an entry to itself
    // cannot drop the thumbnail's last reference.
    if (other.m_pThumb)
        other.m_pThumb->AddRef();
    release_interface(m_pThumb);
    m_pThumb = other.m_pThumb;
    m_nState = other.m_nState;
    m_nKind = other.m_nKind;
    m_strText = other.m_strText;
    return *this;
}

ThumbEntry::~ThumbEntry()
{
    release_interface(m_pThumb);
}

CThumbList::CThumbList(CWnd*)
{
    InitializeCriticalSection(&m_csList);
    HRESULT result = CoInitializeEx(nullptr, 0);
    if (FAILED(result))
        NKDbgPrintfW(u"CoInitializeEx failed, hr: 0x%08x", static_cast<unsigned>(result));
    // The factory is made into the cache's own field, so MakeThumb and SaveThumb reach it through
    // the cache; null after a failure makes both skip decoding.
    IImagingFactory*& factory = CThumbCache::Get().m_pImgFactory;
    result = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
        reinterpret_cast<void**>(&factory));
    if (FAILED(result)) {
        NKDbgPrintfW(u"CoCreateInstance failed, hr: 0x%08x", static_cast<unsigned>(result));
        factory = nullptr;
    }
}

CThumbList::~CThumbList()
{
    // A kill arriving while the list goes makes the lock's wait fail instead of throwing out of here.
    kivo::DeferredTermination deferred;
    release_entries();
    release_interface(CThumbCache::Get().m_pImgFactory);
    CoUninitialize();
    DeleteCriticalSection(&m_csList);
}

void CThumbList::release_entries()
{
    SectionLock lock(m_csList);
    // The entries go last first, each releasing its thumbnail, while the lock is held.
    while (!m_Entries.empty())
        m_Entries.pop_back();
}

bool CThumbList::IsPictureName(const CString& name)
{
    int dot = name.ReverseFind(u'.');
    // A name with no dot, or ending in one, has no extension.
    if (dot < 0 || dot == name.GetLength() - 1)
        return false;
    CString extension = name.Mid(dot + 1);
    return std::any_of(std::begin(picture_extensions), std::end(picture_extensions),
        [&](LPCWSTR known) { return extension.CompareNoCase(known) == 0; });
}

void CThumbList::Scan(const CString& folder)
{
    std::vector<ThumbEntry> entries;
    size_t folders_at = 0;
    // The parent entry leads the list, and folders_at makes the subfolders go in after it.
    if (below_top(folder)) {
        ThumbEntry parent;
        parent.m_nKind = ThumbEntry::kind_folder;
        parent.m_nState = ThumbEntry::state_none;
        parent.m_strText = ThumbEntry::parent_entry;
        entries.push_back(parent);
        folders_at = 1;
    }
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(folder + u"*.*", &found);
    // An empty folder finds no file; one that cannot be listed (the card gone) lists nothing.
    if (search == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_NO_MORE_FILES)
        entries.clear();
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CString name = found.cFileName;
            ThumbEntry entry;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Skips "." and "..", and any other name of at most two characters beginning with
                // a dot.
                if (name.GetLength() <= 2 && name[0] == u'.')
                    continue;
                entry.m_nKind = ThumbEntry::kind_folder;
                entry.m_nState = ThumbEntry::state_none;
                // The angle brackets mark a folder; MakeThumb and SaveThumb pass over any text
                // beginning with '<'.
                entry.m_strText = u"<" + name + u">";
                // Folders go before the pictures, each new one before those found earlier.
                entries.insert(entries.begin() + static_cast<ptrdiff_t>(folders_at), entry);
            } else if (IsPictureName(name)) {
                // A picture's text is its full path, so the folder must end in a backslash, as the
                // "*.*" pattern above also needs.
                entry.m_strText = folder + name;
                entries.push_back(entry);
            }
        } while (FindNextFile(search, &found));
        FindClose(search);
    }
    // Only the swap is done under the lock, so readers see either the former list or the new one
    // whole.
    SectionLock lock(m_csList);
    m_Entries.swap(entries);
    // The former entries, and their thumbnails, go as `entries` does, last first.
    while (!entries.empty())
        entries.pop_back();
}

int CThumbList::GetCount() const
{
    SectionLock lock(m_csList);
    return static_cast<int>(m_Entries.size());
}

CString CThumbList::GetName(int index) const
{
    SectionLock lock(m_csList);
    if (index < 0 || index >= static_cast<int>(m_Entries.size()))
        return CString();
    return m_Entries[static_cast<size_t>(index)].m_strText;
}

bool CThumbList::GetEntry(int index, ThumbEntry& entry) const
{
    SectionLock lock(m_csList);
    if (index < 0 || index >= static_cast<int>(m_Entries.size()))
        return false;
    // The copy adds a reference, so the caller's thumbnail stays valid after a rescan releases the
    // list's.
    entry = m_Entries[static_cast<size_t>(index)];
    return true;
}

bool CThumbList::HasThumb(int index) const
{
    SectionLock lock(m_csList);
    return index >= 0 && index < static_cast<int>(m_Entries.size()) && m_Entries[static_cast<size_t>(index)].m_pThumb;
}

CString CThumbList::text_without_thumb(int index) const
{
    SectionLock lock(m_csList);
    // Empty for an index outside the list or an entry that already has a thumbnail; callers then
    // do nothing.
    if (index < 0 || index >= static_cast<int>(m_Entries.size()) || m_Entries[static_cast<size_t>(index)].m_pThumb)
        return CString();
    return m_Entries[static_cast<size_t>(index)].m_strText;
}

void CThumbList::settle(int index, const CString& text, IImage* thumb, int state)
{
    SectionLock lock(m_csList);
    // A Scan during the work may have replaced the list; the thumbnail then belongs to no entry
    // and its reference is dropped.
    if (index >= static_cast<int>(m_Entries.size()) || m_Entries[static_cast<size_t>(index)].m_strText != text) {
        release_interface(thumb);
        return;
    }
    ThumbEntry& entry = m_Entries[static_cast<size_t>(index)];
    // The entry takes over the caller's reference, replacing any thumbnail made meanwhile.
    release_interface(entry.m_pThumb);
    entry.m_pThumb = thumb;
    entry.m_nState = state;
}

void CThumbList::MakeThumb(int index)
{
    CString path = text_without_thumb(index);
    // Folders and empty results leave the entry's state untouched.
    if (path.IsEmpty() || path[0] == u'<')
        return;
    IImagingFactory* factory = CThumbCache::Get().m_pImgFactory;
    IImage* thumb = nullptr;
    IStream* stream = nullptr;
    if (factory && SUCCEEDED(CreateStreamOnFile(path, &stream))) {
        // First the thumbnail a camera stores in the picture, which costs no decoding of it.
        IImageDecoder* decoder = nullptr;
        // A decoder whose GetThumbnail fails leaves thumb null, so the cache is tried next.
        if (SUCCEEDED(factory->CreateImageDecoder(stream, DecoderInitFlagBuiltIn1st, &decoder))
            && FAILED(decoder->GetThumbnail(thumb_size, thumb_size, &thumb)))
            thumb = nullptr;
        CString cached;
        // Lookup for reading empties the index line of a cache file that has gone, so the next
        // SaveThumb writes the thumbnail anew.
        if (!thumb && CThumbCache::Get().Lookup(path, cached, false) && FAILED(factory->CreateImageFromFile(cached, &thumb)))
            thumb = nullptr;
        release_interface(decoder);
        release_interface(stream);
    }
    // The entry is marked tried even without a thumbnail.
    settle(index, path, thumb, ThumbEntry::state_tried);
}

void CThumbList::SaveThumb(int index)
{
    CString path = text_without_thumb(index);
    if (path.IsEmpty())
        return;
    IImagingFactory* factory = CThumbCache::Get().m_pImgFactory;
    IImage* thumb = nullptr;
    if (path[0] != u'<' && factory) {
        IImage* image = nullptr;
        // Decoding the whole picture and scaling it to thumb_size is the slow path that the cache
        // saves on later runs.
        if (SUCCEEDED(factory->CreateImageFromFile(path, &image)) && FAILED(image->GetThumbnail(thumb_size, thumb_size, &thumb)))
            thumb = nullptr;
        release_interface(image);
    }
    if (!thumb) {
        // A folder, or a picture that cannot be decoded, goes back to no state and no thumbnail.
        settle(index, path, nullptr, ThumbEntry::state_none);
        return;
    }
    // cache_thumb does not release the thumbnail, so its reference is still there for settle.
    cache_thumb(factory, path, thumb);
    settle(index, path, thumb, ThumbEntry::state_tried);
}

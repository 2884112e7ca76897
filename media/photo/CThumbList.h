#pragma once

#include "platform/include/platform.h"

#include <vector>

// One entry of a folder's list. It holds its own reference to its thumbnail, so a copy handed to
// the interface thread stays drawable while the list moves on.
struct ThumbEntry {
    enum State {
        state_untried = 0,
        state_tried = 1, // the thumbnail may be present
        state_none = 3,  // none could be made; folder entries start so
    };
    enum Kind {
        kind_folder = 0, // a folder or the parent entry
        kind_picture = 1,
    };

    ThumbEntry() = default;
    ThumbEntry(const ThumbEntry&);
    ThumbEntry& operator=(const ThumbEntry&);
    ~ThumbEntry();

    bool IsFolder() const { return m_strText.GetLength() > 0 && m_strText[0] == u'<'; }

    // The text of the parent folder's entry.
    static constexpr const WCHAR* parent_entry = u"<..>";

    IImage* m_pThumb = nullptr;
    int m_nState = state_untried;
    int m_nKind = kind_picture;
    // A picture's full path, a folder's "<name>", the parent's "<..>".
    CString m_strText;
};

// The entries of one folder of the card: "<..>" below the card's top, then the folders, then the
// pictures, each picture with the 50 x 50 thumbnail made for it. The thumbnail thread lists and
// makes thumbnails while the interface thread reads the entries, so every operation holds the
// list's critical section; the slow work (reading and decoding) runs outside it.
class CThumbList {
public:
    static constexpr UINT thumb_size = 50;

    // Starts COM for the calling (interface) thread and makes the program's imaging factory. The
    // owner is the browser whose folder the list holds.
    explicit CThumbList(CWnd* owner);
    // Releases the thumbnails and the imaging factory and ends COM.
    virtual ~CThumbList();
    CThumbList(const CThumbList&) = delete;
    CThumbList& operator=(const CThumbList&) = delete;

    // Lists a folder (its path ends with a backslash): the parent entry when it lies below the
    // card's top, its folders in the reverse order of the listing, then its pictures in order. A
    // folder that cannot be listed gives no entry at all.
    void Scan(const CString& folder);
    int GetCount() const;
    // An entry's text, empty for an index out of range.
    CString GetName(int index) const;
    // A copy of an entry; false for an index out of range.
    bool GetEntry(int index, ThumbEntry& entry) const;
    bool HasThumb(int index) const;
    // The quick thumbnail: the one stored in the picture, else the cached one. The entry is tried
    // afterwards, with or without one.
    void MakeThumb(int index);
    // The slow thumbnail: the whole picture decoded, then cached on flash. An entry of which none
    // can be made is marked so.
    void SaveThumb(int index);

    // Whether a file's name has one of the picture extensions, in any letter case.
    static bool IsPictureName(const CString& name);

private:
    // The entry's text when it has no thumbnail yet, else empty.
    CString text_without_thumb(int index) const;
    // Gives the entry, if it is still the same one, its thumbnail (taking over the reference) and state.
    void settle(int index, const CString& text, IImage* thumb, int state);
    void release_entries();

    std::vector<ThumbEntry> m_Entries;
    mutable CRITICAL_SECTION m_csList {};
};

#pragma once

#include "platform/include/platform.h"

#include <string>
#include <string_view>
#include <vector>

// The photo viewer's thumbnails that are slow to make, kept on flash between runs: the folder
// "nand\_Thumbnails\" holds the index "map.txt" (one picture path a line, UTF-16LE, each line
// ended by carriage return and line feed) and, for line i, the 50 x 50 BMP file named i. Lines are
// never removed, so a line's number, and the name of its file, never changes; a line whose file
// has gone is emptied and matches no path.
//
// One cache serves the whole program: it is loaded before the program's start-up and saved after
// its end (Get() gives the running process's). While the program runs only the thumbnail thread
// uses it.
class CThumbCache {
public:
    static constexpr const WCHAR* folder = u"nand\\_Thumbnails\\";
    static constexpr const WCHAR* index_name = u"map.txt";

    // The running process's cache.
    static CThumbCache& Get();

    // Replaces the lines with those of "map.txt": each carriage return ends a line, the character
    // after it is passed over, and text after the last one is dropped. A missing, empty or
    // unreadable file leaves no lines.
    void Load();
    // The same from the index's bytes.
    void LoadIndex(std::string_view bytes);
    // Writes every line anew, through a file beside "map.txt" that takes its place once written.
    // When the flash fills up, the lines that were written replace the former file only if they
    // are more than it held. False when the index could not be written whole.
    bool Save();
    // Appends the path as a new line unless a line equal to it (case counts) exists.
    void AddPath(const CString& path);
    // The cache file of the first line equal to the path. For writing, the folder is made when
    // missing; for reading, a line whose file is gone is emptied and answers false.
    bool Lookup(const CString& path, CString& cache_file, bool for_writing);

    const std::vector<CString>& GetLines() const { return m_Lines; }
    // A line as the index holds it: its characters, then carriage return and line feed, UTF-16LE.
    static std::string StoredLine(const CString& line);

    // The program's imaging factory, made and released by the folder list.
    IImagingFactory* m_pImgFactory = nullptr;

private:
    std::vector<CString> m_Lines;
    // How many lines the file on flash holds: those loaded, or written last.
    size_t m_nStoredLines = 0;
};

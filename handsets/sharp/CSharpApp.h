#pragma once

// The plug-in's application object: one in each process that loads it, holding everything the
// plug-in keeps about the connected phone and the link to it. The link flags are read by a liveness
// check on another manager thread while a transfer runs, so each is atomic and changes only from
// 0 to 1 (set) or from 1 to 0 (cleared); everything else assumes one caller at a time.

#include "handsets/sharp/CObexFileCollector.h"
#include "handsets/sharp/CObexGetCollector.h"
#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/include/platform.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

class CSharpApp : public CWinApp {
public:
    CSharpApp();
    ~CSharpApp() override;
    CSharpApp(const CSharpApp&) = delete;
    CSharpApp& operator=(const CSharpApp&) = delete;

    // The calling process's object, made when the process loaded the plug-in; Find gives none
    // once the process let it go.
    static CSharpApp& Get();
    static CSharpApp* Find();

    static bool SetFlag(std::atomic<int>& flag);
    static bool ClearFlag(std::atomic<int>& flag);

    bool HasCapability(int id) const;
    // Fills the capability list from the model, unless it is filled already.
    void FillCapabilities(std::string_view model);

    // The link to the phone: AT commands by default, OBEX once switched.
    DriverResult SwitchToObex();
    DriverResult ConnectObexSession();
    DriverResult SwitchToAt();
    // GET of an object by name (a listing: by Type alone, with an empty name) into the GET
    // collector, then empty GETs for the rest; 22 once the phone's final reply came, else the
    // failure.
    DriverResult GetObject(std::u16string_view name, std::string_view type, std::span<const BYTE> parameters);
    // The phonebook's and the calendar's downloads: GetObject's request with a longer wait for the
    // phone, short pauses around each further part and progress (size so far, -1) after it. 22 once
    // the final reply came; 38 when progress said stop (nothing more is asked); 26 when the object
    // outgrew its room; 1 when the phone twice stopped giving parts without ending the object; else
    // the failure. The data is in m_get.
    DriverResult GetVObject(std::u16string_view name, std::string_view type, std::span<const BYTE> parameters, ProgressCallbackFn progress);
    // The put loop: the object in parts of at most the packet size, the first carrying Name, Type
    // (when given), Length and the first block (when given), every part the second block (when
    // given). After each part but the last, progress (bytes sent, -1); 0 aborts the put (38). 22
    // once the last part was taken, else the failure (a handset's refusal text gives its code).
    // m_objectId holds the object's name until the reply names the object, then its id; `sent`
    // follows the bytes sent.
    DriverResult PutObject(std::u16string_view name, std::string_view type, const BYTE* data, int size, std::span<const BYTE> firstBlock,
        std::span<const BYTE> secondBlock, ProgressCallbackFn progress, int* sent = nullptr);
    // Deletes an object by a put without a body: Name, Type and the block; 1 or the failure.
    DriverResult DeleteObject(std::u16string_view name, std::string_view type, std::span<const BYTE> block);
    // Sends ABORT (no headers) and reads its answer plainly.
    DriverResult AbortRequest(int timeout);
    // One OBEX request whose reply is read by the handler.
    DriverResult SendObex(const BYTE* headers, int length, int type, int timeout, ReplyHandlerFn handler);
    // Reads the device-information object and decodes the model it names into `model`
    // (ZOL_MODEL_BYTES); 1, or the failure.
    DriverResult ReadDeviceInformation(char* model);

    std::vector<int> m_capabilities;
    std::atomic<int> m_bXlnkDone { 0 };
    std::atomic<int> m_bTransfer { 0 };
    std::atomic<int> m_bModelKnown { 0 };
    std::atomic<int> m_bObexSession { 0 };
    std::atomic<int> m_bObexLink { 0 };
    int m_nLog = 0;
    int m_nReserved = 0;
    PhoneInfoRecord* m_pPhone = nullptr;
    SendFrameFn m_pfnSend = nullptr;
    StatusCallbackFn m_pfnStatus = nullptr;
    WCHAR m_szPhonebookCache[MAX_PATH] = {};
    WCHAR m_szCalendarCache[MAX_PATH] = {};
    WCHAR m_szToDoCache[MAX_PATH] = {};
    BYTE m_connectionId[4] = {};
    int m_nObexPacketSize = 800;
    // Listings and the device-information object.
    CObexGetCollector m_get { 1024 * 1024 };
    // Files: what a download collects, the folder OBEX_SetFolderPath chose, the last listing (its
    // first entry an empty placeholder) and its level.
    CObexFileCollector m_file;
    FileEntry m_currentFolder {};
    std::vector<FileEntry> m_fileList;
    int m_nListingLevel = 0;
    // The object the last put made: its name, then the id its reply gave (8-bit text).
    std::string m_objectId;
    // CheckConnectStatus asks the IMEI and the activity status in turn, the IMEI first.
    bool m_bProbeImei = true;

    // Phonebook and calendar. The clock is read before calendar work: dates move by its zone
    // (quarters of an hour). The caches' entries are handed out one by one after a download.
    PhoneDateTime m_clock {};
    int m_nLastMemory = 0;
    PhonebookStatus* m_pMemoryStatus = nullptr;
    int m_nCharset = 0;
    std::vector<int> m_phonebookOffsets;
    int m_nCalendarCount = 0;
    int m_nCalendarIndex = 0;

private:
    DriverResult SendAt(std::string_view command, std::string_view word, int timeout);
    // The request of a GET (a Name when given, the Type, the block when given), then empty GETs
    // until the final reply; pauses around each further GET and progress after it. 1 when the
    // phone went on without data for several parts.
    DriverResult GetOnce(std::u16string_view name, std::string_view type, std::span<const BYTE> parameters, int timeout, DWORD pause,
        ProgressCallbackFn progress);
};

// The object name as Unicode text (high byte first) with its zero unit.
std::vector<BYTE> SharpUnicodeName(std::u16string_view name);

// The one OBEX reply table of the module's requests.
const ReplyTable& SharpObexReplyTable();

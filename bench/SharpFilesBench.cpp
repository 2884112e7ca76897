// The Sharp module's download of a 4 MiB file from a handset that answers each GET with a full
// 794-byte Body, against the floor of as many GET round trips whose replies carry an empty Body,
// through the same link and the same reply reading. The file's buffer is made once for the size
// the listing gave or the first reply announced, and grows by doubling when neither did, so the
// download should take at most three times its floor, not a copy of all data so far per packet.
#include "bench/BenchDevice.h"
#include "handsets/sharp/CSharpApp.h"
#include "handsets/sharp/Sharp.h"
#include "handsets/sharp/SharpModels.h"
#include "kitbase/Kitbase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t file_size = 4u << 20;
constexpr size_t part_size = 794;
constexpr size_t round_trips = (file_size + part_size - 1) / part_size + 1;

// The handset's side of the link: a GET answered with the next part of the file (Continue), or,
// with the file sent, an empty End-of-Body (Success); in floor mode every GET gets an empty Body.
struct Handset {
    size_t left = 0;
    bool floor = false;
    // The first reply announces the file's size in a Length header, as the handsets do.
    bool announce = false;
    std::vector<BYTE> reply = std::vector<BYTE>(part_size + 8, 0x5A);
} g_handset;

int send(const BYTE*, int, int frameType, int, int, int, const ReplyTable*, ReplyHandlerFn handler)
{
    if (frameType != FRAME_GET_FINAL || !handler)
        return DRV_OK;
    size_t part = g_handset.floor ? 0 : std::min(g_handset.left, part_size);
    bool last = !g_handset.floor && g_handset.left == 0;
    size_t at = 0;
    if (g_handset.announce && g_handset.left == file_size) {
        const BYTE length[] = { 0xC3, static_cast<BYTE>(file_size >> 24), static_cast<BYTE>(file_size >> 16), static_cast<BYTE>(file_size >> 8),
            static_cast<BYTE>(file_size) };
        std::memcpy(g_handset.reply.data(), length, sizeof(length));
        at = sizeof(length);
    }
    g_handset.left -= part;
    g_handset.reply[at] = last ? 0x49 : 0x48;
    g_handset.reply[at + 1] = static_cast<BYTE>((part + 3) >> 8);
    g_handset.reply[at + 2] = static_cast<BYTE>(part + 3);
    ReplyMessage message {};
    message.length = static_cast<int32_t>(at + part + 3);
    message.frameType = frameType;
    message.type = last ? 0xA0 : 0x90;
    message.buffer = kivo::issue_block_token(g_handset.reply.data(), at + part + 3);
    int result = handler(message);
    kivo::revoke_block_token(message.buffer);
    return result;
}

int take_file_reply(ReplyMessage reply)
{
    return CSharpApp::Get().m_file.Take(reply.type, ReplyBytes(reply));
}

class Module {
public:
    Module()
    {
        m_module = LoadLibrary(u"Sharp.dll");
        SetConnectparameter(0, &m_phone, nullptr, send, 0, nullptr);
        CSharpApp& app = CSharpApp::Get();
        app.m_capabilities = SharpCapabilitiesOf("GXT300");
        // The link as a transfer leaves it: in OBEX mode, connected.
        CSharpApp::SetFlag(app.m_bObexLink);
        CSharpApp::SetFlag(app.m_bXlnkDone);
        CSharpApp::SetFlag(app.m_bObexSession);
    }
    ~Module() { FreeLibrary(m_module); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

private:
    HMODULE m_module = nullptr;
    PhoneInfoRecord m_phone {};
};

void BM_GetFilePartOf4MiB(benchmark::State& state)
{
    auto device = kivo::make_bench_device();
    Module module;
    for (auto _ : state) {
        g_handset = {};
        g_handset.left = file_size;
        g_handset.announce = state.range(0) == 1;
        FileEntryEx file {};
        auto* name = reinterpret_cast<BYTE*>(file.file.name);
        name[1] = 'f';
        auto* id = reinterpret_cast<BYTE*>(file.file.id);
        id[1] = '7';
        file.file.fileType = 2;
        // 2: the size the listing gave; 1: none listed (-1), the first reply's Length; 0: neither,
        // and the buffer grows as the parts come.
        file.file.size = state.range(0) == 2 ? static_cast<int32_t>(file_size) : -1;
        if (OBEX_GetFilePart(&file, nullptr) != DRV_OK || file.file.length != static_cast<int>(file_size))
            state.SkipWithError("the download failed");
        auto block = kivo::block_of_token(file.file.data);
        HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file.mapping));
        FreeMemory(block.data(), &mapping, file.mappingName);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
}
BENCHMARK(BM_GetFilePartOf4MiB)->ArgName("size")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_EmptyGetRoundTripsFloor(benchmark::State& state)
{
    auto device = kivo::make_bench_device();
    Module module;
    CSharpApp& app = CSharpApp::Get();
    for (auto _ : state) {
        g_handset = {};
        g_handset.floor = true;
        app.m_file.Reset();
        for (size_t i = 0; i < round_trips; ++i) {
            if (app.SendObex(nullptr, 0, FRAME_GET_FINAL, 20, take_file_reply) != DRV_OK)
                state.SkipWithError("a round trip failed");
        }
    }
}
BENCHMARK(BM_EmptyGetRoundTripsFloor)->Unit(benchmark::kMillisecond);

} // namespace

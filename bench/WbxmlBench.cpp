// Tagcodec's conversion of a phone's package: a Sync of vCards as the phone sends them, in a 1 MiB
// and a 4 MiB package of the same items, in the same run. The text grows with the package, so the
// 4 MiB package should take at most five times the 1 MiB one.
#include "bench/BenchDevice.h"

#include "libraries/tagcodec/Tagcodec.h"
#include "platform/include/program_services.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put_number(Bytes& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (count > 1)
        out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

// An element with opaque text: its token with the content bit, OPAQUE, the length, the bytes, END.
void put_text(Bytes& out, uint8_t tag, const std::string& text)
{
    out.push_back(tag);
    out.push_back(0xC3);
    put_number(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0x01);
}

// WBXML 1.2, SyncML 1.1, then <SyncML><SyncBody><Sync> with one Add per vCard until the package
// holds the size asked, then <Final/> and the ends.
Bytes make_package(size_t size)
{
    Bytes out = { 0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x6B, 0x6A };
    put_text(out, 0x4B, "1");
    for (int item = 1; out.size() < size; ++item) {
        std::string number = std::to_string(item);
        out.push_back(0x45); // <Add>
        put_text(out, 0x4B, std::to_string(item + 1));
        out.insert(out.end(), { 0x5A, 0x00, 0x01 }); // <Meta>, MetInf page
        put_text(out, 0x53, "text/x-vcard");
        out.insert(out.end(), { 0x00, 0x00, 0x01, 0x54, 0x67 }); // SyncML page, </Meta>, <Item><Source>
        put_text(out, 0x57, number);
        out.push_back(0x01); // </Source>
        put_text(out, 0x4F,
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;Number " + number + "\r\nTEL;CELL:0912" + number + "\r\nTEL;HOME:02" + number
                + "\r\nEMAIL;INTERNET:person" + number + "@example.org\r\nNOTE:met at the conference in spring\r\nEND:VCARD\r\n");
        out.insert(out.end(), { 0x01, 0x01 }); // </Item></Add>
    }
    out.insert(out.end(), { 0x01, 0x12, 0x01, 0x01 }); // </Sync><Final/></SyncBody></SyncML>
    return out;
}

void BM_Wbxml2XmlOfAPackage(benchmark::State& state)
{
    auto device = kivo::make_bench_device();
    Bytes package = make_package(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        uint32_t token = 0;
        int length = 0;
        if (!WBXML2XML(package.data(), &token, static_cast<int>(package.size()), &length)) {
            state.SkipWithError("the package did not convert");
            break;
        }
        auto block = kivo::block_of_token(token);
        kivo::revoke_block_token(token);
        std::free(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * package.size()));
}
BENCHMARK(BM_Wbxml2XmlOfAPackage)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

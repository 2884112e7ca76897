// The SyncML response builder answering a phone's Adds: one package of 400 Adds against 40 packages
// of 10 Adds each, the same items, in the same run. The builder walks each package once, so the one
// large package should take at most 1.5 times the forty small ones.
#include "bench/BenchDevice.h"

#include "syncml/SyncResponseBuilder.h"
#include "syncml/SyncmlEncoder.h"
#include "syncml/orbsync/COrbsyncApp.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::string text(const std::string& name, const std::string& value)
{
    return "<" + name + ">\n" + value + "\n</" + name + ">\n";
}

std::string box(const std::string& name, const std::string& inner)
{
    return "<" + name + ">\n" + inner + "</" + name.substr(0, name.find(' ')) + ">\n";
}

std::string loc(const std::string& name, const std::string& uri)
{
    return box(name, text("LocURI", uri));
}

// A converted package of the phone with one Sync holding the Adds of items first to last.
std::string make_package(int msgId, int first, int last)
{
    std::string adds;
    for (int item = first; item <= last; ++item) {
        std::string number = std::to_string(item);
        adds += box("Add",
            text("CmdID", std::to_string(item + 1)) + box("Meta", text("Type xmlns=\"syncml:metinf\"", "text/x-vcard"))
                + box("Item",
                    loc("Source", number)
                        + text("Data",
                            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;Number " + number + "\r\nTEL;CELL:0912" + number
                                + "\r\nEMAIL;INTERNET:person" + number + "@example.org\r\nEND:VCARD")));
    }
    return box("SyncML",
        box("SyncHdr",
            text("VerDTD", "1.1") + text("VerProto", "SyncML/1.1") + text("SessionID", "1") + text("MsgID", std::to_string(msgId))
                + loc("Target", "PC Suite") + loc("Source", "IMEI:3540")
                + box("Meta", text("MaxMsgSize xmlns=\"syncml:metinf\"", "10000")))
            + box("SyncBody",
                box("Sync", text("CmdID", "1") + loc("Target", "CONTACTS") + loc("Source", "./C/Contacts") + adds) + "<Final>\n</Final>\n"));
}

void answer_all(benchmark::State& state, int packages, int addsPerPackage)
{
    auto device = kivo::make_bench_device();
    COrbsyncApp app;
    std::vector<std::string> texts;
    for (int p = 0; p < packages; ++p)
        texts.push_back(make_package(p + 1, p * addsPerPackage + 1, (p + 1) * addsPerPackage));
    for (auto _ : state) {
        for (const std::string& package : texts) {
            SyncmlEncoder out(app);
            int nextCmdId = 1;
            // A package the builder refused would be timed for nothing.
            if (AnswerPackage(app, out, nextCmdId, package, {}) != DRV_OK) {
                state.SkipWithError("the builder refused the package");
                return;
            }
            benchmark::DoNotOptimize(out.Bytes().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * packages * addsPerPackage);
}

void BM_OnePackageOf400Adds(benchmark::State& state)
{
    answer_all(state, 1, 400);
}

void BM_FortyPackagesOf10Adds(benchmark::State& state)
{
    answer_all(state, 40, 10);
}

} // namespace

BENCHMARK(BM_OnePackageOf400Adds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FortyPackagesOf10Adds)->Unit(benchmark::kMicrosecond);

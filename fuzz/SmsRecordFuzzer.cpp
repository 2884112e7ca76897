// Messages come from the Bluetooth manager and from the SMS file: runs of records of any bytes
// must give dates, an order and texts without reading outside a field. The order must be a strict
// weak order (a sort over a comparison that is not one may read out of range), and the text box's
// conversion must make every line break CR LF and change nothing else.

#include "fuzz/FuzzDevice.h"

#include "phone/core/SmsOrder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void check_order(const std::vector<const SmsRecord*>& messages)
{
    size_t count = std::min<size_t>(messages.size(), 6);
    for (size_t a = 0; a < count; ++a) {
        const SmsRecord& x = *messages[a];
        if (CompareSmsByDate(x, x))
            std::abort();
        for (size_t b = 0; b < count; ++b) {
            const SmsRecord& y = *messages[b];
            bool xy = CompareSmsByDate(x, y);
            if (xy && CompareSmsByDate(y, x))
                std::abort();
            for (size_t c = 0; c < count; ++c) {
                const SmsRecord& z = *messages[c];
                if (xy && CompareSmsByDate(y, z) && !CompareSmsByDate(x, z))
                    std::abort();
                // Neither before the other is an equivalence: it carries over too.
                bool xy_equal = !xy && !CompareSmsByDate(y, x);
                bool yz_equal = !CompareSmsByDate(y, z) && !CompareSmsByDate(z, y);
                if (xy_equal && yz_equal && (CompareSmsByDate(x, z) || CompareSmsByDate(z, x)))
                    std::abort();
            }
        }
    }
}

// Removing the CR of every CR LF gives back the text with each CR LF, lone CR and lone LF as one
// break: the conversion added breaks' halves and nothing else.
void check_conversion(const std::u16string& text)
{
    std::u16string converted = ConvertLineBreaks(text);
    for (size_t i = 0; i < converted.size(); ++i) {
        bool cr = converted[i] == u'\r';
        bool lf = converted[i] == u'\n';
        if ((cr && (i + 1 == converted.size() || converted[i + 1] != u'\n')) || (lf && (i == 0 || converted[i - 1] != u'\r')))
            std::abort();
    }
    std::u16string original_breaks;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        original_breaks += (text[i] == u'\r' || text[i] == u'\n') ? u'\n' : text[i];
    }
    std::u16string converted_breaks;
    for (char16_t unit : converted) {
        if (unit != u'\r')
            converted_breaks += unit;
    }
    if (original_breaks != converted_breaks)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    // Whole records only, each in a block of its own so that a read past one is caught.
    std::vector<std::unique_ptr<SmsRecord>> records;
    for (size_t at = 0; at + sizeof(SmsRecord) <= size && records.size() < 64; at += sizeof(SmsRecord)) {
        records.push_back(std::make_unique<SmsRecord>());
        std::memcpy(records.back().get(), data + at, sizeof(SmsRecord));
    }
    std::vector<const SmsRecord*> messages;
    for (auto& record : records) {
        messages.push_back(record.get());
        ParseSmsDate(*record);
        ReadRecordText(record->number);
        ReadRecordText(record->date);
        check_conversion(ReadRecordText(record->text));
    }
    check_order(messages);
    SortSmsByDate(messages);
    for (size_t i = 1; i < messages.size(); ++i) {
        if (CompareSmsByDate(*messages[i], *messages[i - 1]))
            std::abort();
    }
    // A short input is a text for the box.
    if (size < sizeof(SmsRecord)) {
        std::u16string text(size / 2, u'\0');
        std::memcpy(text.data(), data, text.size() * 2);
        check_conversion(text);
    }
    return 0;
}
